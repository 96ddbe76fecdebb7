#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/physics/character_controller.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "gameplay/player_manager.hpp"
#include "level_ui/ui_manager.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

// A small level of the test's own around a hero body (a character controller and PlayerManager, no hero
// controller): the game's managers, the level flow with its controls, cameras and hearts, and whatever
// objects the test lays out. The level flow is laid out disabled, so it keeps its counters and answers
// DelayRespawn without playing the opening.
namespace hero_scene {

using engine::Vec3;

// Walks its character controller at Speed, with gravity and the ground stick as the hero does.
class Stroll final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Stroll)
public:
    void Update() override {
        auto* body = Owner().GetComponent<engine::CharacterController>();
        const float dt = GetTime().DeltaTime;
        if (body->IsGrounded() && vertical_ < 0) vertical_ = -5;
        body->Move(Speed * dt);
        vertical_ += -9.81f * 2 * dt;
        body->Move({0, vertical_ * dt, 0});
    }
    Vec3 Speed{0, 0, 0};

private:
    float vertical_ = 0;
};

// Counts the level-failed events.
class FailProbe final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(FailProbe)
public:
    void Awake() override { game::UIManager::OnlevelFailed.AddListener(*this, &FailProbe::Heard); }
    void Heard() { ++Count; }
    int Count = 0;
};

// The worn-item arrays of the game manager.
struct Worn {
    std::vector<int> Caps{0, 0, 0};
    std::vector<int> Glasses{0, 0};
};

// More of the hero: components and children (JSON objects, each list starting with a comma).
struct HeroParts {
    std::string Components;
    std::string Children;
};

class HeroSceneFixture : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    HeroSceneFixture() : GameFixture(content.Dir()) {
        for (const char* file :
             {"data/GameData.json", "sounds/level_success.wav", "sounds/skin_burning.wav", "sounds/die.wav",
              "sounds/final_death.wav", "sounds/coin.wav", "sounds/box_break.wav", "prefabs/DeadBody.json",
              "prefabs/BrokenCrate.json", "prefabs/SpilledCoins.json", "prefabs/Coin.json",
              "prefabs/WoodHit.json", "prefabs/Crate.json", "animation/HeroBareHand.json"}) {
            content.CopyFromGame(file);
        }
    }

    // Loads the managers, the level flow and the hero with these extra objects (JSON objects, comma
    // separated) and these worn items; the hero stands at the start, (0, 0, 0).
    bool LoadBody(const std::string& objects, const Worn& worn = {}, const HeroParts& parts = {}) {
        const std::string name = "Body" + std::to_string(scenes_++);
        content.Scene(name, R"({"objects": [
          {"name": "GameManager", "components": [{"type": "GameManager", "fields": {"GData": "GameData"}}]},
          {"name": "SoundManager", "components": [{"type": "SoundManager", "fields": {"GData": "GameData"}}]},
          {"name": "AudioClips", "components": [{"type": "AudioClipsSource", "fields": {
            "LevelSuccessClip": "sounds/level_success.wav", "SkinBurning": "sounds/skin_burning.wav",
            "Die": "sounds/die.wav", "FinalDeath": "sounds/final_death.wav", "CoinCollect": "sounds/coin.wav",
            "BoxBreak": "sounds/box_break.wav"}}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UIManager", "fields": {
            "Heart": ["Canvas/Heart0", "Canvas/Heart1", "Canvas/Heart2"], "CoinsText": "Canvas/CoinsText"}}],
           "children": [{"name": "Heart0"}, {"name": "Heart1"}, {"name": "Heart2"},
                        {"name": "CoinsText", "components": [{"type": "Text", "fields": {"Value": "0"}}]}]},
          {"name": "PlayerControls", "components": [{"type": "Canvas"}]},
          {"name": "MainCamera", "components": [{"type": "Camera"}]},
          {"name": "SecondCamera", "active": false, "components": [{"type": "Camera"}]},
          {"name": "GameTimer"},
          {"name": "Ground", "position": [0, -0.5, 0],
           "components": [{"type": "BoxCollider", "fields": {"Size": [60, 1, 60]}}]},
          {"name": "Level", "children": [
            {"name": "Start"},
            {"name": "Second", "position": [20, 0, 5], "rotation": [0, 90, 0]},
            {"name": "CamRig"}]},
          {"name": "Hero", "tag": "Player", "layer": 8,
           "components": [
            {"type": "CharacterController", "fields": {"Center": [0, 1, 0]}},
            {"type": "PlayerManager", "fields": {"CoinPickEffect": "Hero/CoinPick", "ZemkoCaps": "Hero/Caps",
              "ZemkoGlasses": "Hero/Glasses"}})" +
                                parts.Components + R"(],
           "children": [
            {"name": "CoinPick", "components": [{"type": "ParticleSystem", "fields": {"PlayOnAwake": false}}]},
            {"name": "Caps", "children": [{"name": "Cap0"}, {"name": "Cap1"}, {"name": "Cap2"}]},
            {"name": "Glasses", "children": [{"name": "Glasses0"}, {"name": "Glasses1"}]})" +
                                parts.Children + R"(]},
          {"name": "GameplayHandler", "components": [{"type": "GameplayHandler", "enabled": false, "fields": {
            "GameLevels": [{"PlayerPos": "Level/Start", "LevelStaticCam": "Level/CamRig",
                            "SecPlayerPos": ["Level/Second"], "Time": 120}],
            "Player": ["Hero"], "PlayerCam": ["MainCamera", "SecondCamera"], "PlayerControls": "PlayerControls",
            "Gametimer": "GameTimer", "DeadPlayer": {"prefab": "DeadBody"}, "DestBox": {"prefab": "BrokenCrate"},
            "DestCoins": {"prefab": "SpilledCoins"}}}]})" +
                                (objects.empty() ? "" : ", " + objects) + "]}");
        if (!engine.LoadSceneNow(name)) return false;
        // The sound manager unloaded with the previous scene reads as the game quitting; this scene's is new.
        testing_support::ResetGameStatics();
        // The first scene's manager lives on through the later loads, as in the game.
        if (game::GameManager* manager = game::GameManager::instance.Get()) {
            manager->Caps = worn.Caps;
            manager->Glasses = worn.Glasses;
        }
        hero = engine.Find("Hero");
        body = hero ? hero->GetComponent<game::PlayerManager>() : nullptr;
        handler = game::GameplayHandler::instance.Get();
        return body && handler;
    }

    engine::Object* At(const char* path) { return engine.Find(path, true); }
    bool Shown(const char* path) { return At(path)->ActiveInHierarchy(); }
    // Runs frames until `done` holds; false when it does not within `limit` seconds.
    template <class F>
    bool RunUntil(F&& done, double limit) {
        for (double t = 0; t < limit; t += kStep) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // The clips started so far, in order.
    std::vector<std::string> Played() const {
        std::vector<std::string> clips;
        for (const auto& e : host.Audio.Entries()) {
            if (e.Kind == platform::RecordingAudio::EntryKind::Play) clips.push_back(e.Clip);
        }
        return clips;
    }

    engine::Object* hero = nullptr;
    game::PlayerManager* body = nullptr;
    game::GameplayHandler* handler = nullptr;

private:
    int scenes_ = 0;
};

}  // namespace hero_scene
