#pragma once

#include <string>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

namespace engine {

// A UI text label.
class Text final : public Behaviour {
    ENGINE_BEHAVIOUR(Text)
public:
    static void Describe(ClassBuilder<Text>& c) {
        c.Field("Value", &Text::Value).Field("FontSize", &Text::FontSize).Field("Color", &Text::Color);
    }
    std::string Value;
    int FontSize = 48;
    engine::Color Color;
};

}  // namespace engine
