/*
 * Plays a table of tween steps group by group. Building calls append rows; starting bumps run_ and
 * enters StartGroup, which hands the rows of a group to the manager and hangs advance_ on the
 * group's first tween. When that tween completes, Advance runs the row's completion and starts the
 * next group. An advance or a loop that carries an older run_ goes no further, which is what lets
 * a completion stop, clear or restart the chain.
 */
#include "engine/tween_chain.hpp"

#include "engine/components/image.hpp"
#include "engine/object.hpp"

namespace engine {

TweenChain& TweenChain::Clear() {
    Stop();
    running_ = false;
    steps_.clear();
    return *this;
}

TweenChain& TweenChain::Step(Object& target, TweenProperty property, End end, float seconds) {
    return Add(target, property, end, seconds, false);
}

// On an empty chain there is nothing to join, so the row becomes an ordinary leading step.
TweenChain& TweenChain::With(Object& target, TweenProperty property, End end, float seconds) {
    return Add(target, property, end, seconds, !steps_.empty());
}

TweenChain& TweenChain::Add(Object& target, TweenProperty property, End end, float seconds,
                            bool withPrevious) {
    Row& row = steps_.emplace_back();
    row.Target = &target;
    row.Property = property;
    row.End = end.Value;
    row.Seconds = seconds;
    row.WithPrevious = withPrevious;
    return *this;
}

TweenChain& TweenChain::SetEase(Ease ease) {
    if (!steps_.empty()) steps_.back().Curve = ease;
    return *this;
}

TweenChain& TweenChain::Loops(int count, LoopType type) {
    if (!steps_.empty()) {
        steps_.back().LoopCount = count;
        steps_.back().Loop = type;
    }
    return *this;
}

// Returns an inert handle when the object or its image is gone; StartGroup takes that as a leading
// step to pass over.
TweenHandle TweenChain::Make(const Row& row) {
    Object* target = row.Target.Get();
    if (!target) return {};
    TweenManager& m = *tweens_;
    TweenHandle h;
    switch (row.Property) {
        case TweenProperty::LocalPosition:
            h = m.LocalMove(*target, row.End, row.Seconds);
            break;
        case TweenProperty::LocalX:
            h = m.LocalMoveX(*target, row.End.x, row.Seconds);
            break;
        case TweenProperty::Rotation:
            h = m.Rotate(*target, row.End, row.Seconds);
            break;
        case TweenProperty::LocalRotation:
            h = m.LocalRotate(*target, row.End, row.Seconds);
            break;
        case TweenProperty::Scale:
            h = m.Scale(*target, row.End.x, row.Seconds);
            break;
        case TweenProperty::FillAmount: {
            Image* image = target->GetComponent<Image>();
            if (!image) return {};
            h = m.Fill(*image, row.End.x, row.Seconds);
            break;
        }
    }
    h.SetEase(row.Curve).SetLoops(row.LoopCount, row.Loop).SetRealTime(realTime_);
    return h;
}

void TweenChain::StartGroup() {
    // Steps passed over (their object gone) complete at once, so this walks on until a tween runs.
    const std::uint32_t run = run_;
    while (run == run_ && next_ < steps_.size()) {
        leader_ = next_++;
        TweenHandle lead = Make(steps_[leader_]);
        // Companions start even when the leader could not, and the chain does not wait for them:
        // only the leader moves it on.
        for (; next_ < steps_.size() && steps_[next_].WithPrevious; ++next_) {
            TweenHandle with = Make(steps_[next_]);
            if (steps_[next_].Completion) with.SetCompletion(steps_[next_].Completion);
        }
        if (lead.IsActive()) {
            running_ = true;
            lead_ = lead;
            // The leader's own completion is not put on the tween; Advance reads it from the row.
            lead.SetCompletion(advance_);
            return;
        }
        const Callback completion = steps_[leader_].Completion;  // a copy: it may rebuild the chain
        completion();
    }
    // A completion that restarted the chain has already set running_ for the newer run, so it is
    // left alone.
    if (run == run_) running_ = false;
}

void TweenChain::Advance(std::uint32_t run) {
    if (run != run_) return;  // a run that was stopped or restarted
    const Callback completion = steps_[leader_].Completion;
    completion();
    if (run == run_) StartGroup();
}

}  // namespace engine
