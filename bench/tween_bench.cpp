// Our tween manager on 10,000 looping tweens of objects, paired in the same run with its floor (a
// hand-written loop doing the same writes to the same objects) and with tweeny (given the same rotation
// maths, so that only the tweening differs); plus the cost of making a tween once the pool is warm.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <tweeny/tweeny.h>

#include "alloc_counter.hpp"
#include "engine/components/image.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"
#include "paired_timer.hpp"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Vec3;

// Shared by the world and by each side being timed, so index i means the same object and the same
// plan everywhere. As 10,000 is not a multiple of six, the first four kinds get 1,667 tweens each
// and the last two 1,666.
constexpr int kTweens = 10000;
// The same step in two units, seconds for our clock and the floor, whole milliseconds for tweeny.
// Change both together, or the sides would advance by different amounts per frame. It must also
// stay shorter than the shortest leg, 0.5 s, since the floor ends at most one leg per frame.
constexpr float kFrameSeconds = 0.016f;
constexpr std::int32_t kFrameMs = 16;

// The order matters only through the cast in PlanFor, which turns i % kKinds into a Kind. A new
// kind needs kKinds raised and a case in PlanFor, in both other constructors that switch or branch
// on it, in OurTweens and in both peers' Frame, where tweeny's default branches would otherwise
// take it for Rotate or Fill.
enum class Kind { LocalMove, LocalMoveX, LocalRotate, Rotate, Scale, Fill };
constexpr int kKinds = 6;

// The i-th tween of the mix: every kind, ease and loop type, spread so that neighbours differ.
struct Plan {
    Kind What;
    Ease Curve;
    LoopType Loop;
    float Seconds;
    // Scalar kinds use x alone; LocalMove reads it as a position and the two rotations as Euler
    // angles in degrees.
    Vec3 To;
};

// A pure function of i, so the world and each side can call it separately and agree without
// storing a list. The divisors nest: the kind changes at every step, the ease every 6 and the loop
// type every 30, so all 90 combinations come round in 90 tweens. For i = 100 that gives kind 4
// (Scale), ease value 1, loop value 0, 1 s and, with f = 9, a target of 10.
Plan PlanFor(int i) {
    Plan p;
    p.What = static_cast<Kind>(i % kKinds);
    // The casts count on Ease having the values 0 to 4 and LoopType 0 to 2; the switches further
    // down name five eases and three loop types.
    p.Curve = static_cast<Ease>((i / kKinds) % 5);
    p.Loop = static_cast<LoopType>((i / (kKinds * 5)) % 3);
    // Seven lengths from 0.5 to 2 s, so legs end on different frames instead of all at once.
    // Multiples of a quarter second are exact in a float and in whole milliseconds.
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
    // Declared first, so it is destroyed after the two vectors, which hold plain pointers to
    // objects and components they do not own. Whatever is built on a World keeps such pointers too
    // and must not outlive it.
    engine::Engine Engine{host::WithNullServices({}), engine::EngineConfig{}};
    std::vector<engine::Object*> Objects;
    // Indexed like Objects, with null wherever the tween is not a fill, so only Fill cases may
    // dereference an entry.
    std::vector<engine::Image*> Images;

    World() {
        Objects.reserve(kTweens);
        Images.assign(kTweens, nullptr);
        for (int i = 0; i < kTweens; ++i) {
            engine::Object& o = Engine.CreateObject("Tweened");
            if (PlanFor(i).What == Kind::Fill) {
                engine::Image* image = o.AddComponent<engine::Image>();
                // Sets the start explicitly, since the peers read the current fill as the value
                // their tween begins from.
                image->SetFill(0);
                Images[static_cast<std::size_t>(i)] = image;
            }
            Objects.push_back(&o);
        }
    }
};

// ---- ours ------------------------------------------------------------------------------------------

struct OurTweens {
    // Must stay above Tweens, which is constructed from it: members are initialised in declaration
    // order. Step takes no argument, so this clock is the way time reaches the manager.
    engine::Time Clock;
    engine::TweenManager Tweens{Clock};

    explicit OurTweens(World& world) {
        for (int i = 0; i < kTweens; ++i) {
            const Plan p = PlanFor(i);
            engine::Object& o = *world.Objects[static_cast<std::size_t>(i)];
            engine::TweenHandle h;
            switch (p.What) {
                case Kind::LocalMove:
                    h = Tweens.LocalMove(o, p.To, p.Seconds);
                    break;
                case Kind::LocalMoveX:
                    h = Tweens.LocalMoveX(o, p.To.x, p.Seconds);
                    break;
                case Kind::LocalRotate:
                    h = Tweens.LocalRotate(o, p.To, p.Seconds);
                    break;
                case Kind::Rotate:
                    h = Tweens.Rotate(o, p.To, p.Seconds);
                    break;
                case Kind::Scale:
                    h = Tweens.Scale(o, p.To.x, p.Seconds);
                    break;
                case Kind::Fill:
                    h = Tweens.Fill(*world.Images[static_cast<std::size_t>(i)], p.To.x, p.Seconds);
                    break;
            }
            // The loop count of -1 means endless, so the number of active tweens should hold for
            // the whole run and each frame does the same amount of work.
            h.SetEase(p.Curve).SetLoops(-1, p.Loop);
        }
        // Set once because every benchmark frame has the same length; Frame then has only the
        // frame number to move on. Scaled and unscaled time are equal, so either gives the same
        // step.
        Clock.DeltaTime = Clock.UnscaledDeltaTime = kFrameSeconds;
    }
    void Frame() {
        ++Clock.FrameCount;
        Tweens.Step();
    }
    std::size_t Count() const { return Tweens.ActiveCount(); }
};

// ---- the rotation maths, shared by the floor and tweeny ---------------------------------------------

// A copy of our manager's inline sine and cosine and of its multiplied-out FromEuler, so that neither
// peer pays more (or less) than ours for turning Euler angles into a rotation.
void SinCos(float radians, float& s, float& c) {
    const double x = radians;
    const double turns = x * (2 / std::numbers::pi);
    // The cast truncates towards zero, so adding half with the sign of the value rounds to the
    // nearest integer on both sides of zero.
    const auto k = static_cast<long long>(turns + (turns >= 0 ? 0.5 : -0.5));
    // The subtraction is done in double and narrowed afterwards; in float, the cancelling leading
    // digits would cost the remainder its precision.
    const auto r = static_cast<float>(x - static_cast<double>(k) * (std::numbers::pi / 2));
    const float z = r * r;
    const float sr = r + r * z * (-1.6666654611e-1f + z * (8.3321608736e-3f + z * -1.9515295891e-4f));
    const float cr =
        1 - 0.5f * z +
        z * z * (4.166664568298827e-2f + z * (-1.388731625493765e-3f + z * 2.443315711809948e-5f));
    // Masking also works for negative k, where % would give a negative result: k = -1 becomes 3,
    // so an angle of -pi/2 yields a sine of -1 and a cosine of 0.
    const auto quadrant = static_cast<int>(k & 3);
    s = quadrant == 0 ? sr : quadrant == 1 ? cr : quadrant == 2 ? -sr : -cr;
    c = quadrant == 0 ? cr : quadrant == 1 ? -sr : quadrant == 2 ? -cr : sr;
}

// The multiplied-out product of the Y, X and Z rotations in that order, so a vector is turned
// about Z first, then X, then Y. The scalar part goes first in the constructor call. Angles of (0,
// 0, 170) give a scalar of cos 85° = 0.087 and a z of sin 85° = 0.996.
engine::Quat EulerToQuat(Vec3 degrees) {
    // Quaternions take half angles, hence pi/360 rather than pi/180 for the conversion to radians.
    const Vec3 h = degrees * (std::numbers::pi_v<float> / 360);
    float sx, cx, sy, cy, sz, cz;
    SinCos(h.x, sx, cx);
    SinCos(h.y, sy, cy);
    SinCos(h.z, sz, cz);
    return engine::Quat(cx * cy * cz + sx * sy * sz, sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
                        cx * cy * sz - sx * sy * cz);
}

// Our flashing curve (tweeny has none; it gets this one through its custom-easing hook).
float Flash(float p) {
    const float r = 1 - p;
    float s, c;
    SinCos(2 * std::numbers::pi_v<float> * p, s, c);
    return 1 - r * r * std::abs(c);
}

// ---- the floor: the same tweens written out by hand -------------------------------------------------

float EaseOf(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::OutFlash:
            return Flash(t);
    }
    return t;
}

// What a game would write for exactly these tweens: plain pointers to objects it knows are alive, endless
// legs of at least one frame, and nothing for handles, completions, real time or tweens made mid-frame.
// Each frame it makes the same writes to the same objects as our manager, with the same maths.
struct FloorTween {
    // Scalar kinds use x and leave the rest at zero, so one interpolation in Frame serves every
    // kind without branching on the width.
    engine::Vec4 From;
    engine::Vec4 To;
    engine::Object* Target;
    // Null unless What is Fill.
    engine::Image* Picture;
    float Seconds;
    float Elapsed;
    Kind What;
    Ease Curve;
    LoopType Loop;
    bool Backward;
};

struct FloorTweens {
    std::vector<FloorTween> Tweens;

    // Start values are read from the objects here and not on the first frame, so this must run
    // before any side has stepped the same world.
    explicit FloorTweens(World& world) {
        Tweens.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            const Plan p = PlanFor(i);
            engine::Object& o = *world.Objects[static_cast<std::size_t>(i)];
            engine::Image* image = world.Images[static_cast<std::size_t>(i)];
            engine::Vec4 from{0}, to{0};
            switch (p.What) {
                case Kind::LocalMove:
                    from = engine::Vec4(o.LocalPosition(), 0);
                    to = engine::Vec4(p.To, 0);
                    break;
                case Kind::LocalMoveX:
                    from.x = o.LocalPosition().x;
                    to.x = p.To.x;
                    break;
                case Kind::LocalRotate:
                case Kind::Rotate: {
                    const Vec3 now = p.What == Kind::Rotate ? o.EulerAngles() : o.LocalEulerAngles();
                    from = engine::Vec4(now, 0);
                    // The end is stored as the start plus the wrapped difference, not as the raw
                    // target, because Frame interpolates the angles themselves. With a start of
                    // 350 and a target of 10, a difference wrapped to 20 makes the leg run from
                    // 350 to 370 rather than back through 340 degrees.
                    for (int a = 0; a < 3; ++a) to[a] = now[a] + engine::WrapAngle180(p.To[a] - now[a]);
                    break;
                }
                case Kind::Scale:
                    from.x = o.LocalScale();
                    to.x = p.To.x;
                    break;
                case Kind::Fill:
                    from.x = image->Fill();
                    to.x = p.To.x;
                    break;
            }
            Tweens.push_back({from, to, &o, image, p.Seconds, 0, p.What, p.Curve, p.Loop, false});
        }
    }

    void Frame() {
        for (FloorTween& t : Tweens) {
            t.Elapsed += kFrameSeconds;
            if (t.Elapsed >= t.Seconds) {
                // Carries the overshoot into the next leg: a 0.5 s leg ends on its 32nd frame at
                // 0.512 s and the next begins at 0.012 s. One subtraction is enough because a
                // frame is shorter than any leg.
                t.Elapsed -= t.Seconds;
                if (t.Loop == LoopType::Yoyo) {
                    t.Backward = !t.Backward;
                } else if (t.Loop == LoopType::Incremental) {
                    // The step has to be taken before From is overwritten. A leg from 0 to 3 is
                    // followed by one from 3 to 6, then 6 to 9.
                    const engine::Vec4 step = t.To - t.From;
                    t.From = t.To;
                    t.To += step;
                }
            }
            const float u = t.Elapsed / t.Seconds;
            // A backward leg runs the curve in reverse instead of swapping the ends, so it
            // retraces the forward leg. InQuad a quarter of the way back gives 0.75 squared,
            // 0.5625, the same value as three quarters of the way out.
            const float e = EaseOf(t.Curve, t.Backward ? 1 - u : u);
            const engine::Vec4 v = t.From * (1 - e) + t.To * e;
            switch (t.What) {
                case Kind::LocalMove:
                    t.Target->SetLocalPosition(Vec3(v));
                    break;
                case Kind::LocalMoveX: {
                    // Reads the position back so that y and z keep whatever they hold; only x
                    // belongs to this tween.
                    Vec3 p = t.Target->LocalPosition();
                    p.x = v.x;
                    t.Target->SetLocalPosition(p);
                    break;
                }
                case Kind::LocalRotate:
                    t.Target->SetLocalRotation(EulerToQuat(Vec3(v)));
                    break;
                case Kind::Rotate:
                    t.Target->SetRotation(EulerToQuat(Vec3(v)));
                    break;
                case Kind::Scale:
                    t.Target->SetLocalScale(v.x);
                    break;
                case Kind::Fill:
                    t.Picture->SetFill(v.x);
                    break;
            }
        }
    }
    std::size_t Count() const { return Tweens.size(); }
};

// ---- tweeny ----------------------------------------------------------------------------------------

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
            // tweeny passes the progress and the two end values and expects the interpolated
            // value, not a 0 to 1 factor: p = 0.5 between 0 and 4 gives 3.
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
            // The float argument selects seeking by progress rather than by time, and true
            // suppresses callbacks. Seeking to the start drops any overshoot, so a 500 ms leg
            // takes 32 whole steps of 16 ms.
            if (p >= 1) tw.seek(0.0f, true);
            return false;
        case LoopType::Yoyo:
            // The direction is tested with the progress so that a tween is turned only at the end
            // it is heading for; one still at 0 and going forward is left alone.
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
    // Base is added to every value and stays 0 unless the loop is Incremental; Step is the
    // distance from start to end that each finished leg adds to it.
    float Base = 0;
    float Step = 0;
};

// For the three kinds that move all of x, y and z. None of them is a fill, so no image pointer is
// kept.
struct TweenyVector {
    tweeny::tween<float, float, float> Tw;
    Kind What;
    LoopType Loop;
    engine::Object* Target;
    Vec3 Base{0};
    Vec3 Step{0};
};

// The same tweens with tweeny, applied to the objects as a game using it would, with our manager's
// rotation maths so that only the tweening itself differs.
struct TweenyTweens {
    std::vector<TweenyScalar> Scalars;
    std::vector<TweenyVector> Vectors;

    explicit TweenyTweens(World& world) {
        for (int i = 0; i < kTweens; ++i) {
            const Plan p = PlanFor(i);
            engine::Object& o = *world.Objects[static_cast<std::size_t>(i)];
            // At most 2000 here; the 16-bit type limits a plan to 65,535 ms.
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
                Vectors.push_back({tw, p.What, p.Loop, &o, Vec3(0), to - from});
            } else {
                // The image is looked up only in the last branch, where the kind can only be Fill
                // and the entry is not null.
                float from = p.What == Kind::LocalMoveX ? o.LocalPosition().x
                             : p.What == Kind::Scale    ? o.LocalScale()
                                                        : world.Images[static_cast<std::size_t>(i)]->Fill();
                auto tw = tweeny::from(from).to(p.To.x).during(ms);
                Via(tw, p.Curve);
                Scalars.push_back(
                    {tw, p.What, p.Loop, &o, world.Images[static_cast<std::size_t>(i)], 0, p.To.x - from});
            }
        }
    }

    // Runs the three-component tweens first and then the scalars, unlike the floor, which goes in
    // plan order. Each object has a single tween, so the grouping does not change what is written.
    void Frame() {
        for (TweenyVector& t : Vectors) {
            // The integer type of kFrameMs makes this a step in milliseconds; a float would be
            // taken as a share of the whole tween.
            const auto& v = t.Tw.step(kFrameMs);
            const Vec3 value = t.Base + Vec3(v[0], v[1], v[2]);
            switch (t.What) {
                case Kind::LocalMove:
                    t.Target->SetLocalPosition(value);
                    break;
                case Kind::LocalRotate:
                    t.Target->SetLocalRotation(EulerToQuat(value));
                    break;
                default:
                    t.Target->SetRotation(EulerToQuat(value));
                    break;
            }
            // Comes after the write, so the frame that ends a leg still shows its end on the old
            // base. For a leg from 0 to 3 it writes 3, then the base becomes 3 and the rewound
            // tween continues from there.
            if (Loop(t.Tw, t.Loop)) t.Base += t.Step;
        }
        for (TweenyScalar& t : Scalars) {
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
    }
    std::size_t Count() const { return Vectors.size() + Scalars.size(); }
};

// ---- benchmarks ------------------------------------------------------------------------------------

// Ours and a peer stepping the same 10,000 objects' tweens, in turns within each iteration (see
// PairedTimer). Both are made before either steps, so both start from the objects as laid out.
template <class Peer>
void BM_TweenPaired(benchmark::State& state) {
    // Declared before both sides so that it is destroyed after them. A Peer needs a constructor
    // taking World&, a Frame and a Count.
    World world;
    OurTweens ours(world);
    Peer peer(world);
    // Ten untimed frames, 0.16 s of tween time, let first-use costs fall outside the measurement;
    // no leg ends within them.
    for (int warm = 0; warm < 10; ++warm) {
        ours.Frame();
        peer.Frame();
    }
    std::uint64_t ourAllocations = 0, peerAllocations = 0;
    bench::PairedTimer timer(state);
    for (auto _ : state) {
        timer.Time(
            [&] {
                // The count is read within each side's own timed work, so both carry the same
                // small overhead and neither is charged for the other's allocations.
                const std::uint64_t before = bench::AllocationCount();
                ours.Frame();
                ourAllocations += bench::AllocationCount() - before;
            },
            [&] {
                const std::uint64_t before = bench::AllocationCount();
                peer.Frame();
                peerAllocations += bench::AllocationCount() - before;
            });
    }
    timer.Report<std::micro>(state, "ours", "peer");
    // kAvgIterations divides the total by the number of iterations, which turns it into
    // allocations per frame.
    state.counters["ours_allocs/frame"] =
        benchmark::Counter(static_cast<double>(ourAllocations), benchmark::Counter::kAvgIterations);
    state.counters["peer_allocs/frame"] =
        benchmark::Counter(static_cast<double>(peerAllocations), benchmark::Counter::kAvgIterations);
    // Reported so that a reader can check that both sides really drove the full 10,000.
    state.counters["tweens"] = static_cast<double>(ours.Count());
    state.counters["peer_tweens"] = static_cast<double>(peer.Count());
}
BENCHMARK_TEMPLATE(BM_TweenPaired, FloorTweens)->Name("BM_TweenPaired/floor")->Apply(bench::WithSpread);
BENCHMARK_TEMPLATE(BM_TweenPaired, TweenyTweens)->Name("BM_TweenPaired/tweeny")->Apply(bench::WithSpread);

// Making 64 tweens with their settings (ours also with a completion action, then killed), once our pool is
// warm, against making as many with tweeny, whose points and easings live on the heap.
void BM_TweenCreatePaired(benchmark::State& state) {
    constexpr int kBatch = 64;
    World world;
    engine::Time time;
    engine::TweenManager tweens(time);
    int completed = 0;
    // Has 256 tweens alive at once, four times a batch, before killing them, so the timed loop
    // does not pay for the pool's first growth.
    for (int i = 0; i < 256; ++i) tweens.Scale(*world.Objects[static_cast<std::size_t>(i)], 2, 1);
    tweens.KillAll();
    std::uint64_t ourAllocations = 0, peerAllocations = 0;
    bench::PairedTimer timer(state);
    for (auto _ : state) {
        timer.Time(
            [&] {
                const std::uint64_t before = bench::AllocationCount();
                for (int i = 0; i < kBatch; ++i) {
                    engine::TweenHandle h =
                        tweens.LocalMove(*world.Objects[static_cast<std::size_t>(i)], Vec3(1, 2, 3), 1)
                            .SetEase(Ease::InOutQuad)
                            .SetLoops(2, LoopType::Yoyo)
                            .OnComplete(engine::AnswerTo(*world.Objects[static_cast<std::size_t>(i)],
                                                         [&completed](engine::Object&) { ++completed; }));
                    benchmark::DoNotOptimize(h);
                    // Killed inside the timed loop, so our figure covers making and ending a
                    // tween; tweeny's is likewise destroyed at the end of each pass. The manager
                    // is never stepped here, so no tween gets to run.
                    h.Kill();
                }
                ourAllocations += bench::AllocationCount() - before;
            },
            [&] {
                const std::uint64_t before = bench::AllocationCount();
                for (int i = 0; i < kBatch; ++i) {
                    auto tw = tweeny::from(0.0f, 0.0f, 0.0f)
                                  .to(1.0f, 2.0f, 3.0f)
                                  .during(1000)
                                  .via(tweeny::easing::quadraticInOut);
                    benchmark::DoNotOptimize(tw);
                }
                peerAllocations += bench::AllocationCount() - before;
            });
    }
    timer.Report(state, "ours", "tweeny");
    // Per tween rather than per batch.
    for (const char* side : {"ours_ns/frame", "tweeny_ns/frame"}) {
        // These names must match the counters Report has just written with its default unit.
        // Indexing the map with an unknown name would insert a zero and report that without any
        // error.
        const std::string name = side;
        const double perBatch = state.counters[name].value;
        state.counters.erase(name);
        // Keeps the part before the slash, so ours_ns/frame becomes ours_ns/tween; a batch of
        // 6,400 ns shows as 100 ns.
        state.counters[name.substr(0, name.find('/')) + "/tween"] = perBatch / kBatch;
    }
    // Divided by the batch here and by the iterations through the flag: 6,400 allocations over 10
    // iterations come out as 10 per tween.
    state.counters["ours_allocs/tween"] =
        benchmark::Counter(static_cast<double>(ourAllocations) / kBatch, benchmark::Counter::kAvgIterations);
    state.counters["tweeny_allocs/tween"] =
        benchmark::Counter(static_cast<double>(peerAllocations) / kBatch, benchmark::Counter::kAvgIterations);
    // Keeps the counter observable, so the completion action's increment cannot be dropped as dead
    // code.
    benchmark::DoNotOptimize(completed);
}
BENCHMARK(BM_TweenCreatePaired)->Apply(bench::WithSpread);

}  // namespace
