/*
 * Sets the texture offset each frame to elapsed real time multiplied by the two speeds.
 */
#include "level_objects/texture_scrolling.hpp"

#include "engine/logger.hpp"
#include "engine/object.hpp"
#include "engine/time.hpp"

namespace game {

void textureScrolling::Describe(engine::ClassBuilder<textureScrolling>& c) {
    c.Field("offSetX", &textureScrolling::offSetX).Field("offSetY", &textureScrolling::offSetY);
}

void textureScrolling::Start() {
    MR = Owner().GetComponent<engine::MeshRenderer>();
    if (!MR) Log().Error("textureScrolling: " + Owner().Path() + " has no MeshRenderer");
}

void textureScrolling::Update() {
    engine::MeshRenderer* renderer = MR.Get();
    if (!renderer) return;
    // A function of the clock, not a sum of frame steps.
    const double r = GetTime().RealtimeSinceStartup;
    // At 10 seconds a speed of 0.5 gives an offset of 5. The product is computed in double and
    // narrowed to float only at the end.
    renderer->Material().MainTextureOffset = {static_cast<float>(r * offSetX),
                                              static_cast<float>(r * offSetY)};
}

}  // namespace game
