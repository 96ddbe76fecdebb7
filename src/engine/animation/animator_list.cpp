/*
 * Each animator stores its own slot in the list, so removal just nulls that slot, and the gaps are
 * closed after the walk, when nothing is indexing the list.
 */
#include "engine/animation/animator_list.hpp"

#include "engine/animation/animator.hpp"

namespace engine {

void AnimatorList::Add(Animator& animator, std::int64_t frame) {
    if (animator.listSlot_ >= 0) return;
    animator.listSlot_ = static_cast<std::int32_t>(list_.size());
    animator.joinedFrame_ = frame;
    list_.push_back(&animator);
}

void AnimatorList::Remove(Animator& animator) {
    if (animator.listSlot_ < 0) return;
    list_[static_cast<std::size_t>(animator.listSlot_)] = nullptr;
    animator.listSlot_ = -1;
    ++holes_;
}

void AnimatorList::Advance(float deltaTime, std::int64_t frame) {
    if (deltaTime > 0) {
        // Animators added by events are appended past n and wait for the next frame.
        for (std::size_t i = 0, n = list_.size(); i < n; ++i) {
            // Indexed afresh each time, because an event's Add may reallocate the vector.
            Animator* a = list_[i];
            if (a && a->joinedFrame_ < frame) a->Advance(deltaTime);
        }
    }
    if (holes_ == 0) return;
    std::size_t w = 0;
    // Survivors keep their order: [A, null, C] becomes [A, C], and C's slot goes from 2 to 1.
    for (Animator* a : list_) {
        if (!a) continue;
        a->listSlot_ = static_cast<std::int32_t>(w);
        list_[w++] = a;
    }
    list_.resize(w);
    holes_ = 0;
}

}  // namespace engine
