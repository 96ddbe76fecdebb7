#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

namespace engine {

struct Font;

// Where a label's text sits in its rectangle: a row (upper, middle, lower) and a column (left, centre,
// right), as UI layout tools name them.
enum class TextAnchor : std::uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::pair<TextAnchor, const char*> Values[] = {
        {TextAnchor::UpperLeft, "UpperLeft"},       {TextAnchor::UpperCenter, "UpperCenter"},
        {TextAnchor::UpperRight, "UpperRight"},     {TextAnchor::MiddleLeft, "MiddleLeft"},
        {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
        {TextAnchor::LowerLeft, "LowerLeft"},       {TextAnchor::LowerCenter, "LowerCenter"},
        {TextAnchor::LowerRight, "LowerRight"}};
};

// A UI text label, drawn in its font (the game's default, kDefaultFont, when it names none) at FontSize
// canvas units, placed in its rectangle by Alignment.
class Text final : public Behaviour {
    ENGINE_BEHAVIOUR(Text)
public:
    static void Describe(ClassBuilder<Text>& c) {
        c.Field("Value", &Text::Value)
            .Field("FontSize", &Text::FontSize)
            .Field("Color", &Text::Color)
            .Field("Font", &Text::Font)
            .Field("Alignment", &Text::Alignment);
    }
    std::string Value;
    int FontSize = 48;
    engine::Color Color;
    // A TrueType font under content/ ("fonts/DejaVuSans.ttf", or "fonts/DejaVuSans.ttf@32" for another
    // rasterised size; see font_asset.hpp); empty for the game's default.
    std::string Font;
    TextAnchor Alignment = TextAnchor::UpperLeft;

private:
    friend class DrawListBuilder;
    // What Font was resolved to, and from which name, so the render stage looks it up again only when the
    // name changes. A font that cannot be loaded is logged once per name.
    std::string resolvedFont_;
    std::shared_ptr<const engine::Font> fontData_;
    bool fontResolved_ = false;
};

}  // namespace engine
