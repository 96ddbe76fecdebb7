#pragma once

#include <vector>

#include "engine/field_codec.hpp"
#include "engine/object.hpp"

namespace game {

// The star images of one level button, in star order.
struct Slevel {
    std::vector<engine::Ref<engine::Object>> Stars;
    static void Describe(engine::FieldsBuilder<Slevel>& f) { f.Field("Stars", &Slevel::Stars); }
};

// The star images of one game mode, one entry per level in level order.
struct SMode {
    std::vector<Slevel> SL;
    static void Describe(engine::FieldsBuilder<SMode>& f) { f.Field("SL", &SMode::SL); }
};

}  // namespace game
