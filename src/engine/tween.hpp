#pragma once

#include <cstdint>
#include <vector>

#include "engine/answer.hpp"
#include "engine/callback.hpp"
#include "engine/field_codec.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"

namespace engine {

class Object;
class Image;

enum class Ease : std::uint8_t { OutQuad, Linear, InQuad, InOutQuad, OutFlash };
enum class LoopType : std::uint8_t { Restart, Yoyo, Incremental };
enum class TweenProperty : std::uint8_t { LocalPosition, LocalX, Rotation, LocalRotation, Scale, FillAmount };

// The easing curves: 0 at t = 0, 1 at t = 1.
float Evaluate(Ease ease, float t);

template <>
struct EnumNames<LoopType> {
    static constexpr std::pair<LoopType, const char*> Values[] = {
        {LoopType::Restart, "Restart"}, {LoopType::Yoyo, "Yoyo"}, {LoopType::Incremental, "Incremental"}};
};
template <>
struct EnumNames<Ease> {
    static constexpr std::pair<Ease, const char*> Values[] = {{Ease::OutQuad, "OutQuad"},
                                                              {Ease::Linear, "Linear"},
                                                              {Ease::InQuad, "InQuad"},
                                                              {Ease::InOutQuad, "InOutQuad"},
                                                              {Ease::OutFlash, "OutFlash"}};
};

class TweenManager;

// A weak handle to a running tween, for its settings. Setters return the handle so they chain; once the
// tween has ended the handle is inert.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle& SetEase(Ease ease);
    // Total number of legs; -1 loops forever.
    TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
    // Runs on unscaled time, so it goes on while the game is paused.
    TweenHandle& SetRealTime(bool realTime = true);
    // Runs once, after the last leg has set the end value, if the answer's owner still lives. Only an
    // Answer is taken (see engine/answer.hpp), so every completion names the owner it is guarded by.
    template <class T, class Op, class... Bound>
    TweenHandle& OnComplete(Answer<T, Op, Bound...> action) {
        return SetCompletion(Callback(std::move(action)));
    }
    bool IsActive() const;
    void Kill();

private:
    friend class TweenManager;
    friend class TweenChain;
    TweenHandle& SetCompletion(Callback action);
    TweenHandle(TweenManager* m, std::uint32_t slot, std::uint32_t generation)
        : manager_(m), slot_(slot), generation_(generation) {}
    TweenManager* manager_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// Animates one property of one object from its value when the tween is made to an end value. A tween made
// during a frame first advances in the next frame's tween step. Tweens of a destroyed object stop silently.
// Rotations go the short way about each axis, so a leg never turns more than 180 degrees about an axis;
// incremental loops add the same turn again each leg.
class TweenManager {
public:
    explicit TweenManager(const Time& time);
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;
    ~TweenManager();

    TweenHandle LocalMove(Object& target, Vec3 to, float seconds);
    TweenHandle LocalMoveX(Object& target, float x, float seconds);
    TweenHandle Rotate(Object& target, Vec3 eulerDegrees, float seconds);
    TweenHandle LocalRotate(Object& target, Vec3 eulerDegrees, float seconds);
    TweenHandle Scale(Object& target, float to, float seconds);
    TweenHandle Fill(Image& target, float to, float seconds);

    // Stops every tween of this object (for fill tweens, the image's object), without completing them.
    int Kill(const Object& target);
    void KillAll();

    // Advances every tween by this frame's scaled or real time; completion actions run here. Called again
    // in the same frame, it only drops the tweens whose object is gone.
    void Step();
    std::size_t ActiveCount() const { return active_.size() - holes_; }

private:
    friend class TweenHandle;
    struct Tween;
    static constexpr std::uint32_t kHole = 0xffffffffu;

    Tween* Resolve(std::uint32_t slot, std::uint32_t generation);
    TweenHandle Make(Object& target, Image* image, TweenProperty property, Vec4 from, Vec4 to, float seconds);
    void Free(std::uint32_t slot);
    void Compact();

    const Time& time_;
    std::vector<Tween> pool_;
    std::vector<Callback> actions_;  // by slot, kept apart so the per-frame walk touches less memory
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> active_;  // slots in start order; kHole where a tween ended
    std::size_t holes_ = 0;
    std::int64_t steppedFrame_ = -1;
    bool stepping_ = false;
};

}  // namespace engine
