#include "engine/tween.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/components/image.hpp"
#include "engine/object.hpp"

namespace engine {

// Hot fields first; the completion action lives in actions_, by slot.
struct TweenManager::Tween {
    Vec4 From{0};        // the current leg's start
    Vec4 To{0};          // the current leg's end
    Ref<Object> Target;  // the object moved, or the image's object for fill tweens
    Ref<Image> Picture;  // fill tweens only
    float Seconds = 0;
    float Elapsed = 0;  // in the current leg
    std::int64_t MadeInFrame = 0;
    std::int32_t Legs = 1;  // total; -1 forever
    std::int32_t LegsDone = 0;
    std::uint32_t Generation = 1;
    std::uint32_t ActiveIndex = 0;
    TweenProperty Property = TweenProperty::LocalPosition;
    Ease Curve = Ease::OutQuad;
    LoopType Loop = LoopType::Restart;
    bool RealTime = false;
    bool Backward = false;  // a yoyo leg played in reverse
    bool Live = false;
};

namespace {

// Sine and cosine within a couple of float ulps, inline: a rotation step needs three pairs, and the
// library calls were most of its cost. The quarter turns are taken off in double, so that angles wound
// up by incremental loops keep their precision.
inline void SinCos(float radians, float& s, float& c) {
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

inline float EaseAt(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::OutFlash: {
            // Eases out while blinking: twice a leg the value touches the end and falls back.
            const float r = 1 - t;
            float s, c;
            SinCos(2 * std::numbers::pi_v<float> * t, s, c);
            return 1 - r * r * std::abs(c);
        }
    }
    return t;
}

inline Vec4 Mix(const Vec4& from, const Vec4& to, float e) {
    // This form gives exactly `to` at 1 and exactly `from` at 0.
    return from * (1 - e) + to * e;
}

// FromEuler multiplied out (y * x * z of half-angle turns): the same rotation without the products and
// the normalising.
inline Quat EulerToQuat(const Vec4& degrees) {
    constexpr float kHalfRadians = std::numbers::pi_v<float> / 360;
    float sx, cx, sy, cy, sz, cz;
    SinCos(degrees.x * kHalfRadians, sx, cx);
    SinCos(degrees.y * kHalfRadians, sy, cy);
    SinCos(degrees.z * kHalfRadians, sz, cz);
    return Quat(cx * cy * cz + sx * sy * sz, sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
                cx * cy * sz - sx * sy * cz);
}

inline void Apply(TweenProperty property, Object& target, Image* image, const Vec4& v) {
    switch (property) {
        case TweenProperty::LocalPosition:
            target.SetLocalPosition(Vec3(v));
            break;
        case TweenProperty::LocalX: {
            Vec3 p = target.LocalPosition();
            p.x = v.x;
            target.SetLocalPosition(p);
            break;
        }
        case TweenProperty::Rotation:
            target.SetRotation(EulerToQuat(v));
            break;
        case TweenProperty::LocalRotation:
            target.SetLocalRotation(EulerToQuat(v));
            break;
        case TweenProperty::Scale:
            target.SetLocalScale(v.x);
            break;
        case TweenProperty::FillAmount:
            image->SetFill(v.x);
            break;
    }
}

// The turn of each axis the short way, as an end angle that may leave 0..360.
Vec4 ShortTurnEnd(Vec3 from, Vec3 to) {
    return Vec4(from.x + WrapAngle180(to.x - from.x), from.y + WrapAngle180(to.y - from.y),
                from.z + WrapAngle180(to.z - from.z), 0);
}

}  // namespace

float Evaluate(Ease ease, float t) {
    return EaseAt(ease, std::clamp(t, 0.0f, 1.0f));
}

// ---- handles -------------------------------------------------------------------------------------------

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (manager_) {
        if (auto* t = manager_->Resolve(slot_, generation_)) t->Curve = ease;
    }
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
    if (manager_) {
        if (auto* t = manager_->Resolve(slot_, generation_)) {
            t->Legs = count < 0 ? -1 : std::max(count, 1);
            t->Loop = type;
        }
    }
    return *this;
}

TweenHandle& TweenHandle::SetRealTime(bool realTime) {
    if (manager_) {
        if (auto* t = manager_->Resolve(slot_, generation_)) t->RealTime = realTime;
    }
    return *this;
}

TweenHandle& TweenHandle::SetCompletion(Callback action) {
    if (manager_ && manager_->Resolve(slot_, generation_)) manager_->actions_[slot_] = action;
    return *this;
}

bool TweenHandle::IsActive() const {
    return manager_ && manager_->Resolve(slot_, generation_);
}

void TweenHandle::Kill() {
    if (manager_ && manager_->Resolve(slot_, generation_)) manager_->Free(slot_);
}

// ---- the manager ---------------------------------------------------------------------------------------

TweenManager::TweenManager(const Time& time) : time_(time) {}

TweenManager::~TweenManager() = default;

TweenManager::Tween* TweenManager::Resolve(std::uint32_t slot, std::uint32_t generation) {
    if (slot >= pool_.size()) return nullptr;
    Tween& t = pool_[slot];
    return t.Live && t.Generation == generation ? &t : nullptr;
}

TweenHandle TweenManager::LocalMove(Object& target, Vec3 to, float seconds) {
    return Make(target, nullptr, TweenProperty::LocalPosition, Vec4(target.LocalPosition(), 0), Vec4(to, 0),
                seconds);
}

TweenHandle TweenManager::LocalMoveX(Object& target, float x, float seconds) {
    return Make(target, nullptr, TweenProperty::LocalX, Vec4(target.LocalPosition().x, 0, 0, 0),
                Vec4(x, 0, 0, 0), seconds);
}

TweenHandle TweenManager::Rotate(Object& target, Vec3 eulerDegrees, float seconds) {
    const Vec3 from = target.EulerAngles();
    return Make(target, nullptr, TweenProperty::Rotation, Vec4(from, 0), ShortTurnEnd(from, eulerDegrees),
                seconds);
}

TweenHandle TweenManager::LocalRotate(Object& target, Vec3 eulerDegrees, float seconds) {
    const Vec3 from = target.LocalEulerAngles();
    return Make(target, nullptr, TweenProperty::LocalRotation, Vec4(from, 0),
                ShortTurnEnd(from, eulerDegrees), seconds);
}

TweenHandle TweenManager::Scale(Object& target, float to, float seconds) {
    return Make(target, nullptr, TweenProperty::Scale, Vec4(target.LocalScale(), 0, 0, 0), Vec4(to, 0, 0, 0),
                seconds);
}

TweenHandle TweenManager::Fill(Image& target, float to, float seconds) {
    return Make(target.Owner(), &target, TweenProperty::FillAmount, Vec4(target.Fill(), 0, 0, 0),
                Vec4(to, 0, 0, 0), seconds);
}

TweenHandle TweenManager::Make(Object& target, Image* image, TweenProperty property, Vec4 from, Vec4 to,
                               float seconds) {
    // Outside a step is the only safe moment to close the gaps left by ended tweens.
    if (!stepping_ && holes_ > 16 && holes_ * 2 > active_.size()) Compact();

    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(pool_.size());
        pool_.emplace_back();
        actions_.emplace_back();
        // Every slot can be free at once: freeing must never allocate.
        if (free_.capacity() < pool_.capacity()) free_.reserve(pool_.capacity());
    }
    Tween& t = pool_[slot];
    t.From = from;
    t.To = to;
    t.Target = &target;
    t.Picture = image;
    t.Seconds = std::max(seconds, 0.0f);
    t.Elapsed = 0;
    t.MadeInFrame = time_.FrameCount;
    t.Legs = 1;
    t.LegsDone = 0;
    t.ActiveIndex = static_cast<std::uint32_t>(active_.size());
    t.Property = property;
    t.Curve = Ease::OutQuad;
    t.Loop = LoopType::Restart;
    t.RealTime = false;
    t.Backward = false;
    t.Live = true;
    active_.push_back(slot);
    return TweenHandle(this, slot, t.Generation);
}

void TweenManager::Free(std::uint32_t slot) {
    Tween& t = pool_[slot];
    active_[t.ActiveIndex] = kHole;
    ++holes_;
    t.Live = false;
    if (++t.Generation == 0) t.Generation = 1;
    t.Target.Reset();
    t.Picture.Reset();
    actions_[slot].Reset();
    free_.push_back(slot);
}

void TweenManager::Compact() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < active_.size(); ++i) {
        const std::uint32_t slot = active_[i];
        if (slot == kHole) continue;
        pool_[slot].ActiveIndex = static_cast<std::uint32_t>(kept);
        active_[kept++] = slot;
    }
    active_.resize(kept);
    holes_ = 0;
}

int TweenManager::Kill(const Object& target) {
    int killed = 0;
    for (std::size_t i = 0; i < active_.size(); ++i) {
        const std::uint32_t slot = active_[i];
        if (slot == kHole || pool_[slot].Target.Get() != &target) continue;
        Free(slot);
        ++killed;
    }
    return killed;
}

void TweenManager::KillAll() {
    for (std::size_t i = 0; i < active_.size(); ++i) {
        if (active_[i] != kHole) Free(active_[i]);
    }
    if (!stepping_) Compact();
}

void TweenManager::Step() {
    if (stepping_) return;  // a completion action stepping the tweens again
    stepping_ = true;
    const std::int64_t frame = time_.FrameCount;
    const bool advance = frame != steppedFrame_;
    steppedFrame_ = frame;
    const float scaled = time_.DeltaTime;
    const float real = time_.UnscaledDeltaTime;

    // Tweens made during this walk land past `count`: they first advance next frame.
    const std::size_t count = active_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t slot = active_[i];
        if (slot == kHole) continue;
        Tween& t = pool_[slot];
        Object* target = t.Target.Get();
        Image* image = nullptr;
        if (target && t.Property == TweenProperty::FillAmount) {
            image = t.Picture.Get();
            if (!image) target = nullptr;
        }
        if (!target) {
            Free(slot);
            continue;
        }
        if (!advance || t.MadeInFrame >= frame) continue;

        const float delta = t.RealTime ? real : scaled;
        float elapsed = t.Elapsed + delta;
        if (elapsed < t.Seconds) {
            if (delta == 0) continue;
            t.Elapsed = elapsed;
            const float u = elapsed / t.Seconds;
            Apply(t.Property, *target, image, Mix(t.From, t.To, EaseAt(t.Curve, t.Backward ? 1 - u : u)));
            continue;
        }

        // One or more legs ended in this step; leftover time carries into the next leg.
        bool finished = t.Seconds <= 0;
        while (!finished && elapsed >= t.Seconds) {
            if (t.Legs >= 0 && ++t.LegsDone >= t.Legs) {
                finished = true;
                break;
            }
            elapsed -= t.Seconds;
            switch (t.Loop) {
                case LoopType::Restart:
                    break;
                case LoopType::Yoyo:
                    t.Backward = !t.Backward;
                    break;
                case LoopType::Incremental: {
                    const Vec4 step = t.To - t.From;
                    t.From = t.To;
                    t.To += step;
                    break;
                }
            }
        }
        if (!finished) {
            t.Elapsed = elapsed;
            const float u = elapsed / t.Seconds;
            Apply(t.Property, *target, image, Mix(t.From, t.To, EaseAt(t.Curve, t.Backward ? 1 - u : u)));
            continue;
        }

        Apply(t.Property, *target, image, t.Backward ? t.From : t.To);
        // The action may make or kill tweens, this one included: run a copy, after the slot is free.
        const Callback action = actions_[slot];
        Free(slot);
        action();
    }
    if (holes_ > 0) Compact();
    stepping_ = false;
}

}  // namespace engine
