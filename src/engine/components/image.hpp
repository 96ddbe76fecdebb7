#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/assets.hpp"
#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

namespace engine {

// How an image shows FillAmount: from the left, from the bottom, or swept clockwise from the top.
enum class FillMethod : std::uint8_t { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<FillMethod> {
    static constexpr std::pair<FillMethod, const char*> Values[] = {{FillMethod::Horizontal, "Horizontal"},
                                                                    {FillMethod::Vertical, "Vertical"},
                                                                    {FillMethod::Radial360, "Radial360"}};
};

// Where a Radial360 fill starts its clockwise sweep.
enum class FillOrigin : std::uint8_t { Top, Right, Bottom, Left };

template <>
struct EnumNames<FillOrigin> {
    static constexpr std::pair<FillOrigin, const char*> Values[] = {{FillOrigin::Top, "Top"},
                                                                    {FillOrigin::Right, "Right"},
                                                                    {FillOrigin::Bottom, "Bottom"},
                                                                    {FillOrigin::Left, "Left"}};
};

// A UI picture: a colour, or a sprite tinted by it, showing FillAmount of itself by its FillMethod
// (Horizontal by default, so that a layout naming none keeps its look).
class Image final : public Behaviour {
    ENGINE_BEHAVIOUR(Image)
public:
    static void Describe(ClassBuilder<Image>& c) {
        c.Field("Sprite", &Image::Sprite)
            .Field("OverrideSprite", &Image::OverrideSprite)
            .Field("Color", &Image::Color)
            .Field("FillAmount", &Image::FillAmount)
            .Field("FillMethod", &Image::Method)
            .Field("FillOrigin", &Image::Origin)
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
    FillMethod Method = FillMethod::Horizontal;
    FillOrigin Origin = FillOrigin::Top;  // Radial360 only
    // Whether pointers land on it: a panel blocks what is under it, a decoration lets presses through.
    bool RaycastTarget = true;
};

}  // namespace engine
