#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Animator;

// The live animators, walked once per frame by the engine's animation step. An animator is on the list
// only while it is enabled on an active object, so a disabled one costs nothing.
class AnimatorList {
public:
    void Add(Animator& animator, std::int64_t frame);
    void Remove(Animator& animator);
    // Advances every animator that joined before `frame`, in the order they joined. Animators enabled
    // during the walk take part from the next frame; removals take effect at once. A step of 0 (time scale
    // 0) leaves them all where they are.
    void Advance(float deltaTime, std::int64_t frame);
    std::size_t Count() const { return list_.size() - holes_; }

private:
    std::vector<Animator*> list_;
    std::size_t holes_ = 0;  // removed entries, compacted after the next walk
};

}  // namespace engine
