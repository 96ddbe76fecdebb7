#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "gameplay/zemko_controller.hpp"
#include "support/engine_fixture.hpp"

namespace hero_test {

using Json = nlohmann::json;

// A small level for the hero: a floor with its top at y = 0 (layer 0), the level flow holding two player
// cameras (Cam0 behind the hero looking along +z, Cam1 in front of it looking back), the sound manager,
// and the hero "Hero" on layer 8 standing at the origin, facing +z, with the game's two animation sets,
// its hidden attack volumes and effects, and the game's projectile templates.
class HeroFixture : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    HeroFixture() : GameFixture(content.Dir()) {
        for (const char* file :
             {"animation/HeroBareHand.json", "animation/HeroWeapon.json", "prefabs/Bullet.json",
              "prefabs/BigBomb.json", "prefabs/SpiderProp.json", "sounds/spin.wav"}) {
            content.CopyFromGame(file);
        }
    }

    // Loads the level with these ZemkoController fields over the defaults below, and these objects added.
    bool LoadHero(const Json& heroFields = Json::object(), const Json& extraObjects = Json::array()) {
        Json scene = Json::parse(kLevel);
        Json& fields = scene["objects"][0]["components"][2]["fields"];
        fields.update(heroFields);
        for (const Json& o : extraObjects) scene["objects"].push_back(o);
        content.Scene("HeroLevel", scene.dump());
        if (!engine.LoadSceneNow("HeroLevel")) return false;
        heroObject = engine.Find("Hero", true);
        hero = heroObject ? heroObject->GetComponent<game::ZemkoController>() : nullptr;
        level = game::GameplayHandler::instance.Get();
        return hero && level;
    }

    // One frame of input and engine; keys pressed before it read as down in it.
    void Step(double dt = kStep) {
        host.Input.BeginFrame();
        engine.Tick(dt);
    }
    void Steps(int frames, double dt = kStep) {
        for (int i = 0; i < frames; ++i) Step(dt);
    }
    engine::Object* At(const char* path) { return engine.Find(path, true); }
    bool Shown(const char* path) { return At(path)->ActiveInHierarchy(); }
    int CountNamed(const std::string& name) {
        int n = 0;
        for (const auto& o : engine.ActiveScene()->Objects()) {
            if (o->Name == name && !o->IsDestroyed()) ++n;
        }
        return n;
    }

    // 1/16 s: exact in binary, so timers and animation key times fall on predictable frames.
    static constexpr double kStep = 1.0 / 16;

    engine::Object* heroObject = nullptr;
    game::ZemkoController* hero = nullptr;
    game::GameplayHandler* level = nullptr;

private:
    static constexpr const char* kLevel = R"({"objects": [
      {"name": "Hero", "layer": 8, "tag": "Player",
       "components": [
         {"type": "CharacterController", "fields": {"Center": [0, 1, 0], "Radius": 0.5, "Height": 2}},
         {"type": "Animator", "fields": {"Controller": "HeroBareHand"}},
         {"type": "ZemkoController", "fields": {
           "MoveSpeed": 3, "groundMask": 1, "BottomCollider": "Hero/Bottom",
           "SimpleAnimator": "HeroBareHand", "FireWorkerAnimator": "HeroWeapon",
           "ShootPoint1": "Hero/Gun1", "ShootPoint2": "Hero/Gun2", "Bullet": {"prefab": "Bullet"},
           "BulletSpeed": 40, "BigBombPoint": "Hero/BombPoint", "BigBombObj": {"prefab": "BigBomb"},
           "IgnoredLayer": 768, "SpinTornadoEffect": "Hero/Tornado", "SpinColorEffect": "Hero/SpinColor",
           "SpinCollider": "Hero/SpinCollider", "SpinDelay": 2, "RightPunch": "Hero/RightPunch",
           "LeftPunch": "Hero/LeftPunch", "WeaponCol": "Hero/WeaponCol",
           "ShootingPropObjs": [{"prefab": "SpiderProp"}], "ShootPropPoint": "Hero/PropPoint",
           "ShootingPropSpeed": 8}}
       ],
       "children": [
         {"name": "Bottom", "active": false},
         {"name": "RightPunch", "active": false},
         {"name": "LeftPunch", "active": false},
         {"name": "WeaponCol", "active": false},
         {"name": "Tornado", "active": false,
          "components": [{"type": "ParticleSystem", "fields": {"Looping": true, "PlayOnAwake": false}}]},
         {"name": "SpinColor", "active": false},
         {"name": "SpinCollider", "active": false},
         {"name": "Gun1", "position": [-0.4, 1.2, 0.8]},
         {"name": "Gun2", "position": [0.4, 1.2, 0.8]},
         {"name": "BombPoint", "position": [0, 1.5, 1], "rotation": [-30, 0, 0]},
         {"name": "PropPoint", "position": [0, 1, 1]}
       ]},
      {"name": "Level", "components": [
        {"type": "GameplayHandler", "enabled": false, "fields": {"PlayerCam": ["Cam0", "Cam1"]}}]},
      {"name": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "fields": {"Size": [400, 1, 400]}}]},
      {"name": "Cam0", "position": [0, 2, -6], "components": [{"type": "Camera"}]},
      {"name": "Cam1", "position": [0, 2, 6], "rotation": [0, 180, 0], "components": [{"type": "Camera"}]},
      {"name": "Sound", "components": [{"type": "SoundManager"}]},
      {"name": "Clips",
       "components": [{"type": "AudioClipsSource", "fields": {"SpinSound": "sounds/spin.wav"}}]}
    ]})";
};

}  // namespace hero_test
