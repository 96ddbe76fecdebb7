#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/answer.hpp"
#include "engine/callback.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/tween.hpp"

namespace engine {

class Behaviour;
class Object;

// A chain of tweens written as the table of its steps (object, property, end value, seconds, completion):
// each step starts when the previous step's tween completes, and a step's completion runs just before the
// next step starts. A step added With the previous one starts together with it; the chain goes on when the
// first tween of the group completes.
//
//   openChain.Clear()
//       .Step(*Panel, TweenProperty::FillAmount, 1, 0.3f)
//       .Step(*Label, TweenProperty::Scale, 1, 0.2f)
//       .Step(*Resume, TweenProperty::Scale, 0.9f, 0.2f).Loops(-1, LoopType::Yoyo)
//       .Then(AnswerTo(*this, &PausePanelHandler::Opened));
//   openChain.Start(Tweens(), *this, /*realTime=*/true);
//
// The chain is a member of the behaviour that starts it (its owner), as the behaviour's routines are: it
// goes on only while the owner lives, and completions are Answers (engine/answer.hpp). A fill step tweens
// the Image of its object; a step whose object is gone, or has no image to fill, is passed over at once.
// The steps are kept between runs, so rebuilding and restarting a chain allocates nothing once warm.
class TweenChain {
public:
    // The end of a step: a number for local x, scale and fill, angles or a position for the others.
    struct End {
        End(float v) : Value(v, 0, 0) {}  // NOLINT: implicit, so a table reads 1 rather than End(1)
        End(Vec3 v) : Value(v) {}         // NOLINT
        Vec3 Value;
    };

    TweenChain() = default;
    TweenChain(const TweenChain&) = delete;
    TweenChain& operator=(const TweenChain&) = delete;

    // Stops the chain (its tweens under way run on to their end) and forgets its steps.
    TweenChain& Clear();
    TweenChain& Step(Object& target, TweenProperty property, End end, float seconds);
    TweenChain& With(Object& target, TweenProperty property, End end, float seconds);
    // Settings of the last step added.
    TweenChain& SetEase(Ease ease);
    TweenChain& Loops(int count, LoopType type = LoopType::Restart);
    template <class T, class Op, class... Bound>
    TweenChain& Then(Answer<T, Op, Bound...> completion) {
        if (!steps_.empty()) steps_.back().Completion = Callback(std::move(completion));
        return *this;
    }

    // Starts the first step now (it advances from the next tween step on); a run under way is left to its
    // tweens and no longer advances. Every step runs on real time when asked (through a pause).
    template <class T>
    void Start(TweenManager& tweens, T& owner, bool realTime = false) {
        static_assert(std::is_base_of_v<Behaviour, T>, "a chain is owned by the behaviour that starts it");
        ++run_;
        next_ = 0;
        tweens_ = &tweens;
        realTime_ = realTime;
        advance_ = AnswerTo(owner, [chain = this, run = run_](T&) { chain->Advance(run); });
        StartGroup();
    }
    // Stops advancing: the tweens under way run on, the steps after them never start.
    void Stop() { ++run_; }
    // A step's tween is under way (killing it from outside, as Kill of its object does, ends the run).
    bool Running() const { return running_ && lead_.IsActive(); }
    std::size_t StepCount() const { return steps_.size(); }

private:
    struct Row {
        Ref<Object> Target;
        TweenProperty Property = TweenProperty::Scale;
        Vec3 End{0};
        float Seconds = 0;
        Ease Curve = Ease::OutQuad;
        int LoopCount = 1;
        LoopType Loop = LoopType::Restart;
        bool WithPrevious = false;
        Callback Completion;
    };

    TweenChain& Add(Object& target, TweenProperty property, End end, float seconds, bool withPrevious);
    TweenHandle Make(const Row& row);
    void StartGroup();
    void Advance(std::uint32_t run);

    std::vector<Row> steps_;
    TweenManager* tweens_ = nullptr;
    Callback advance_;
    TweenHandle lead_;
    std::size_t next_ = 0;    // the first step of the next group to start
    std::size_t leader_ = 0;  // the step whose completion advances the chain
    std::uint32_t run_ = 0;
    bool realTime_ = false;
    bool running_ = false;
};

}  // namespace engine
