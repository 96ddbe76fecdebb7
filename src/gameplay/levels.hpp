#pragma once

#include <vector>

#include "engine/field_codec.hpp"
#include "engine/object.hpp"

namespace game {

// What the gameplay scene holds for one level.
struct Levels {
    engine::Ref<engine::Object> Cinematics;      // shown while the opening cinematic plays
    float CinematicLength = 0;                   // seconds
    engine::Ref<engine::Object> PlayerPos;       // where the hero starts
    engine::Ref<engine::Object> LevelStaticCam;  // camera rig; its first child has the virtual camera
    engine::Ref<engine::Object> CurrentLevel;    // root of the level's objects; may be empty
    engine::Ref<engine::Object> CheckPointPos;   // where the finish marker goes
    std::vector<engine::Ref<engine::Object>> SecPlayerPos;  // respawn points after a checkpoint
    float Time = 0;                              // the countdown, in whole seconds
    int StarsLength = 3;

    static void Describe(engine::FieldsBuilder<Levels>& f) {
        f.Field("Cinematics", &Levels::Cinematics)
            .Field("CinematicLength", &Levels::CinematicLength)
            .Field("PlayerPos", &Levels::PlayerPos)
            .Field("LevelStaticCam", &Levels::LevelStaticCam)
            .Field("CurrentLevel", &Levels::CurrentLevel)
            .Field("CheckPointPos", &Levels::CheckPointPos)
            .Field("SecPlayerPos", &Levels::SecPlayerPos)
            .Field("Time", &Levels::Time)
            .Field("StarsLength", &Levels::StarsLength);
    }
};

}  // namespace game
