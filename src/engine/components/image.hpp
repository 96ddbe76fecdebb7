#pragma once

#include <memory>

#include "engine/assets.hpp"
#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

namespace engine {

// A UI picture: a colour, or a sprite tinted by it, filled horizontally from the left by FillAmount.
class Image final : public Behaviour {
    ENGINE_BEHAVIOUR(Image)
public:
    static void Describe(ClassBuilder<Image>& c) {
        c.Field("Sprite", &Image::Sprite)
            .Field("OverrideSprite", &Image::OverrideSprite)
            .Field("Color", &Image::Color)
            .Field("FillAmount", &Image::FillAmount)
            .Field("RaycastTarget", &Image::RaycastTarget);
    }
    // The sprite drawn: the override when there is one.
    const engine::Sprite* Shown() const { return OverrideSprite ? OverrideSprite.get() : Sprite.get(); }
    float Fill() const { return FillAmount; }
    void SetFill(float amount) { FillAmount = glm::clamp(amount, 0.0f, 1.0f); }

    std::shared_ptr<engine::Sprite> Sprite;
    std::shared_ptr<engine::Sprite> OverrideSprite;
    engine::Color Color;
    float FillAmount = 1;
    // Whether pointers land on it: a panel blocks what is under it, a decoration lets presses through.
    bool RaycastTarget = true;
};

}  // namespace engine
