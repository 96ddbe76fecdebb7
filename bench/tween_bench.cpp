// Our tween manager against tweeny on the same 10,000 looping tweens of objects, plus the cost of making
// a tween once the pool is warm.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <tweeny/tweeny.h>

#include "alloc_counter.hpp"
#include "engine/components/image.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Vec3;

constexpr int kTweens = 10000;
constexpr float kFrameSeconds = 0.016f;
constexpr std::int32_t kFrameMs = 16;

enum class Kind { LocalMove, LocalMoveX, LocalRotate, Rotate, Scale, Fill };
constexpr int kKinds = 6;

// The i-th tween of the mix: every kind, ease and loop type, spread so that neighbours differ.
struct Plan {
    Kind What;
    Ease Curve;
    LoopType Loop;
    float Seconds;
    Vec3 To;
};

Plan PlanFor(int i) {
    Plan p;
    p.What = static_cast<Kind>(i % kKinds);
    p.Curve = static_cast<Ease>((i / kKinds) % 5);
    p.Loop = static_cast<LoopType>((i / (kKinds * 5)) % 3);
    p.Seconds = 0.5f + 0.25f * static_cast<float>(i % 7);
    const float f = static_cast<float>(i % 13);
    switch (p.What) {
        case Kind::LocalMove:
            p.To = Vec3(f, 2 * f, -f);
            break;
        case Kind::LocalRotate:
        case Kind::Rotate:
            p.To = Vec3(10 * f, 20 + f, 170);
            break;
        case Kind::LocalMoveX:
        case Kind::Scale:
            p.To = Vec3(1 + f, 0, 0);
            break;
        case Kind::Fill:
            p.To = Vec3(0.1f + f / 20, 0, 0);
            break;
    }
    return p;
}

// An engine holding one object per tween; fill tweens' objects carry an image.
struct World {
    engine::Engine Engine{host::WithNullServices({}), engine::EngineConfig{}};
    std::vector<engine::Object*> Objects;
    std::vector<engine::Image*> Images;

    World() {
        Objects.reserve(kTweens);
        Images.assign(kTweens, nullptr);
        for (int i = 0; i < kTweens; ++i) {
            engine::Object& o = Engine.CreateObject("Tweened");
            if (PlanFor(i).What == Kind::Fill) {
                engine::Image* image = o.AddComponent<engine::Image>();
                image->SetFill(0);
                Images[static_cast<std::size_t>(i)] = image;
            }
            Objects.push_back(&o);
        }
    }
};

void ReportAllocations(benchmark::State& state, std::uint64_t before, const char* name) {
    state.counters[name] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                              benchmark::Counter::kAvgIterations);
}

void BM_TweenManagerStep(benchmark::State& state) {
    World world;
    engine::Time time;
    engine::TweenManager tweens(time);
    for (int i = 0; i < kTweens; ++i) {
        const Plan p = PlanFor(i);
        engine::Object& o = *world.Objects[static_cast<std::size_t>(i)];
        engine::TweenHandle h;
        switch (p.What) {
            case Kind::LocalMove:
                h = tweens.LocalMove(o, p.To, p.Seconds);
                break;
            case Kind::LocalMoveX:
                h = tweens.LocalMoveX(o, p.To.x, p.Seconds);
                break;
            case Kind::LocalRotate:
                h = tweens.LocalRotate(o, p.To, p.Seconds);
                break;
            case Kind::Rotate:
                h = tweens.Rotate(o, p.To, p.Seconds);
                break;
            case Kind::Scale:
                h = tweens.Scale(o, p.To.x, p.Seconds);
                break;
            case Kind::Fill:
                h = tweens.Fill(*world.Images[static_cast<std::size_t>(i)], p.To.x, p.Seconds);
                break;
        }
        h.SetEase(p.Curve).SetLoops(-1, p.Loop);
    }
    time.DeltaTime = time.UnscaledDeltaTime = kFrameSeconds;
    for (int warm = 0; warm < 10; ++warm) {
        ++time.FrameCount;
        tweens.Step();
    }
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        ++time.FrameCount;
        tweens.Step();
    }
    ReportAllocations(state, before, "allocs/frame");
    state.counters["tweens"] = static_cast<double>(tweens.ActiveCount());
}
BENCHMARK(BM_TweenManagerStep);

// A copy of our manager's inline sine and cosine and of its multiplied-out FromEuler, for a run of
// tweeny that converts rotations as cheaply.
void SinCos(float radians, float& s, float& c) {
    const double x = radians;
    const double turns = x * (2 / std::numbers::pi);
    const auto k = static_cast<long long>(turns + (turns >= 0 ? 0.5 : -0.5));
    const auto r = static_cast<float>(x - static_cast<double>(k) * (std::numbers::pi / 2));
    const float z = r * r;
    const float sr = r + r * z * (-1.6666654611e-1f + z * (8.3321608736e-3f + z * -1.9515295891e-4f));
    const float cr =
        1 - 0.5f * z +
        z * z * (4.166664568298827e-2f + z * (-1.388731625493765e-3f + z * 2.443315711809948e-5f));
    const auto quadrant = static_cast<int>(k & 3);
    s = quadrant == 0 ? sr : quadrant == 1 ? cr : quadrant == 2 ? -sr : -cr;
    c = quadrant == 0 ? cr : quadrant == 1 ? -sr : quadrant == 2 ? -cr : sr;
}

engine::Quat EulerToQuat(Vec3 degrees) {
    const Vec3 h = degrees * (std::numbers::pi_v<float> / 360);
    float sx, cx, sy, cy, sz, cz;
    SinCos(h.x, sx, cx);
    SinCos(h.y, sy, cy);
    SinCos(h.z, sz, cz);
    return engine::Quat(cx * cy * cz + sx * sy * sz, sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
                        cx * cy * sz - sx * sy * cz);
}

// tweeny has no flashing curve: the same one as ours, through its custom-easing hook.
float Flash(float p) {
    const float r = 1 - p;
    float s, c;
    SinCos(2 * std::numbers::pi_v<float> * p, s, c);
    return 1 - r * r * std::abs(c);
}

template <class Tw>
Tw& Via(Tw& tw, Ease ease) {
    switch (ease) {
        case Ease::OutQuad:
            return tw.via(tweeny::easing::quadraticOut);
        case Ease::Linear:
            return tw.via(tweeny::easing::linear);
        case Ease::InQuad:
            return tw.via(tweeny::easing::quadraticIn);
        case Ease::InOutQuad:
            return tw.via(tweeny::easing::quadraticInOut);
        case Ease::OutFlash:
            return tw.via([](float p, float a, float b) { return a + (b - a) * Flash(p); });
    }
    return tw;
}

// tweeny has no loops: a leg that ends restarts (Restart), turns round (Yoyo) or restarts from a moved
// base (Incremental), which is the cheapest way to loop with it.
template <class Tw>
bool Loop(Tw& tw, LoopType loop) {
    const float p = tw.progress();
    switch (loop) {
        case LoopType::Restart:
            if (p >= 1) tw.seek(0.0f, true);
            return false;
        case LoopType::Yoyo:
            if (p >= 1 && tw.direction() > 0)
                tw.backward();
            else if (p <= 0 && tw.direction() < 0)
                tw.forward();
            return false;
        case LoopType::Incremental:
            if (p < 1) return false;
            tw.seek(0.0f, true);
            return true;
    }
    return false;
}

struct TweenyScalar {
    tweeny::tween<float> Tw;
    Kind What;
    LoopType Loop;
    engine::Object* Target;
    engine::Image* Picture;
    float Base = 0;
    float Step = 0;
};

struct TweenyVector {
    tweeny::tween<float, float, float> Tw;
    Kind What;
    LoopType Loop;
    engine::Object* Target;
    Vec3 Base{0};
    Vec3 Step{0};
};

// Argument 0: rotations applied through engine::FromEuler, as a game using tweeny would; 1: through a copy
// of our manager's rotation math, so that only the tweening itself differs.
void BM_TweenyStep(benchmark::State& state) {
    const bool sameRotationMath = state.range(0) != 0;
    World world;
    std::vector<TweenyScalar> scalars;
    std::vector<TweenyVector> vectors;
    for (int i = 0; i < kTweens; ++i) {
        const Plan p = PlanFor(i);
        engine::Object& o = *world.Objects[static_cast<std::size_t>(i)];
        const auto ms = static_cast<std::uint16_t>(p.Seconds * 1000);
        if (p.What == Kind::LocalMove || p.What == Kind::LocalRotate || p.What == Kind::Rotate) {
            Vec3 from = p.What == Kind::LocalMove     ? o.LocalPosition()
                        : p.What == Kind::LocalRotate ? o.LocalEulerAngles()
                                                      : o.EulerAngles();
            Vec3 to = p.To;
            if (p.What != Kind::LocalMove) {
                for (int a = 0; a < 3; ++a) to[a] = from[a] + engine::WrapAngle180(p.To[a] - from[a]);
            }
            auto tw = tweeny::from(from.x, from.y, from.z).to(to.x, to.y, to.z).during(ms);
            Via(tw, p.Curve);
            vectors.push_back({tw, p.What, p.Loop, &o, Vec3(0), to - from});
        } else {
            float from = p.What == Kind::LocalMoveX ? o.LocalPosition().x
                         : p.What == Kind::Scale    ? o.LocalScale()
                                                    : world.Images[static_cast<std::size_t>(i)]->Fill();
            auto tw = tweeny::from(from).to(p.To.x).during(ms);
            Via(tw, p.Curve);
            scalars.push_back(
                {tw, p.What, p.Loop, &o, world.Images[static_cast<std::size_t>(i)], 0, p.To.x - from});
        }
    }
    auto frame = [&] {
        for (TweenyVector& t : vectors) {
            const auto& v = t.Tw.step(kFrameMs);
            const Vec3 value = t.Base + Vec3(v[0], v[1], v[2]);
            switch (t.What) {
                case Kind::LocalMove:
                    t.Target->SetLocalPosition(value);
                    break;
                case Kind::LocalRotate:
                    t.Target->SetLocalRotation(sameRotationMath ? EulerToQuat(value)
                                                                : engine::FromEuler(value));
                    break;
                default:
                    t.Target->SetRotation(sameRotationMath ? EulerToQuat(value) : engine::FromEuler(value));
                    break;
            }
            if (Loop(t.Tw, t.Loop)) t.Base += t.Step;
        }
        for (TweenyScalar& t : scalars) {
            const float value = t.Base + t.Tw.step(kFrameMs);
            switch (t.What) {
                case Kind::LocalMoveX: {
                    Vec3 p = t.Target->LocalPosition();
                    p.x = value;
                    t.Target->SetLocalPosition(p);
                    break;
                }
                case Kind::Scale:
                    t.Target->SetLocalScale(value);
                    break;
                default:
                    t.Picture->SetFill(value);
                    break;
            }
            if (Loop(t.Tw, t.Loop)) t.Base += t.Step;
        }
    };
    for (int warm = 0; warm < 10; ++warm) frame();
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) frame();
    ReportAllocations(state, before, "allocs/frame");
    state.counters["tweens"] = static_cast<double>(vectors.size() + scalars.size());
}
BENCHMARK(BM_TweenyStep)->ArgName("sameRotationMath")->Arg(0)->Arg(1);

// Making a tween with its settings and a completion action, then killing it, once the pool is warm.
void BM_TweenManagerCreate(benchmark::State& state) {
    World world;
    engine::Time time;
    engine::TweenManager tweens(time);
    int completed = 0;
    for (int i = 0; i < 256; ++i) tweens.Scale(*world.Objects[static_cast<std::size_t>(i)], 2, 1);
    tweens.KillAll();
    std::size_t next = 0;
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        engine::Object& o = *world.Objects[next];
        next = (next + 1) % 64;
        engine::TweenHandle h = tweens.LocalMove(o, Vec3(1, 2, 3), 1)
                                    .SetEase(Ease::InOutQuad)
                                    .SetLoops(2, LoopType::Yoyo)
                                    .OnComplete([&completed] { ++completed; });
        benchmark::DoNotOptimize(h);
        h.Kill();
    }
    ReportAllocations(state, before, "allocs/tween");
    benchmark::DoNotOptimize(completed);
}
BENCHMARK(BM_TweenManagerCreate);

// The same for tweeny, for comparison: its points and easings live on the heap.
void BM_TweenyCreate(benchmark::State& state) {
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        auto tw = tweeny::from(0.0f, 0.0f, 0.0f)
                      .to(1.0f, 2.0f, 3.0f)
                      .during(1000)
                      .via(tweeny::easing::quadraticInOut);
        benchmark::DoNotOptimize(tw);
    }
    ReportAllocations(state, before, "allocs/tween");
}
BENCHMARK(BM_TweenyCreate);

}  // namespace
