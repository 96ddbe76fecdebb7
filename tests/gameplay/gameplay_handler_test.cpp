/*
 * Lays out a small level as scene text and plays the level flow through it: opening slide,
 * cinematic, closing slide, count-down to play, then respawns, camera switches and the fallback
 * for a level or hero that is not there. SetUp loads the scene and keeps its handler; the tests
 * then run frames, press Skip or call the handler, and look at which objects show. Most timings
 * are checked from both sides, with a run that stops one frame short and then a single Frame().
 * The numbers work out at frames of 0.125 s, so a delay that changes by one frame fails a test.
 */
#include "gameplay/gameplay_handler.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "engine/components/camera.hpp"
#include "engine/components/canvas.hpp"
#include "engine/engine.hpp"
#include "gameplay/camera_follow_mine.hpp"
#include "gameplay/player_manager.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"
#include "support/level_scene.hpp"

namespace {

// The level's own objects: the sound manager and its clip, one level (start at the origin, secondary point at
// x 20 turned 90 degrees, finish at x 40, a cinematic of 6 s, a camera rig), two heroes, two player cameras
// (the main one with a free-look rig), the UI camera, the finish marker, the HUD with four hearts, the
// cinematic panel with its skip button, the on-screen controls (switched off) and the level flow, with
// slides of 0.5 s.
constexpr std::string_view kLevel = R"(
  {"name": "SoundManager", "components": [{"type": "SoundManager", "fields": {"GData": "GameData"}}]},
  {"name": "AudioClips",
   "components": [{"type": "AudioClipsSource", "fields": {"GamePlayClip": "sounds/gameplay_music.ogg"}}]},
  {"name": "Levels", "children": [{"name": "Level0", "active": false, "children": [
    {"name": "PlayerPos"},
    {"name": "SecPlayerPos", "position": [20, 0, 5], "rotation": [0, 90, 0]},
    {"name": "CheckPointPos", "position": [40, 0, 10]},
    {"name": "Cinematic", "active": false},
    {"name": "CamRig", "active": false,
     "children": [{"name": "VirtualCam", "components": [{"type": "VirtualCamera"}]}]}]}]},
  {"name": "Heroes", "children": [
    {"name": "Zemko", "tag": "Player", "active": false, "components": [{"type": "PlayerManager"}]},
    {"name": "Mira", "tag": "Player", "active": false, "components": [{"type": "PlayerManager"}]}]},
  {"name": "MainCamera", "active": false, "position": [0, 3, -6],
   "components": [{"type": "Camera"}, {"type": "FreeLook"}]},
  {"name": "SecondCamera", "active": false, "components": [{"type": "Camera"}]},
  {"name": "UiCamera", "active": false, "components": [{"type": "Camera"}]},
  {"name": "FinishMarker", "tag": "CheckPoint", "active": false},
  {"name": "Canvas",
   "components": [{"type": "Canvas"}, {"type": "UIManager", "fields": {
     "Heart": ["Canvas/Hud/Heart0", "Canvas/Hud/Heart1", "Canvas/Hud/Heart2", "Canvas/Hud/Heart3"],
     "CinematicPanel": "Canvas/CinematicPanel", "CoinsText": "Canvas/Hud/CoinsText"}}],
   "children": [
     {"name": "Hud", "children": [{"name": "Heart0"}, {"name": "Heart1"}, {"name": "Heart2"}, {"name": "Heart3"},
                                  {"name": "CoinsText", "components": [{"type": "Text"}]}]},
     {"name": "CinematicPanel", "children": [{"name": "Skip", "position": [-160, 90, 0],
       "rect": {"anchor": [1, 0], "size": [220, 90]}, "components": [{"type": "Button",
       "fields": {"OnClick": [{"Target": "GameplayHandler", "Call": "DisActiveCinematic"}]}}]}]}]},
  {"name": "PlayerControls", "components": [{"type": "Canvas", "enabled": false}]},
  {"name": "GameplayHandler", "components": [{"type": "GameplayHandler", "fields": {
    "GameLevels": [{"Cinematics": "Levels/Level0/Cinematic", "CinematicLength": 6,
                    "PlayerPos": "Levels/Level0/PlayerPos", "LevelStaticCam": "Levels/Level0/CamRig",
                    "CurrentLevel": "Levels/Level0", "CheckPointPos": "Levels/Level0/CheckPointPos",
                    "SecPlayerPos": ["Levels/Level0/SecPlayerPos"], "Time": 120}],
    "TransPanel": "TransPanel", "TransPanelTime": 0.5,
    "Player": ["Heroes/Zemko", "Heroes/Mira"], "PlayerCam": ["MainCamera", "SecondCamera"],
    "PlayerControls": "PlayerControls", "CheckPoint": "FinishMarker", "UiCam": "UiCamera",
    "Gametimer": "GameTimer"}}]})";

// A level of the test's own, laid out as the gameplay scene is: the game manager, the timer, the transition
// panel and the objects above.
class GameplayHandlerTest : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    // ContentHolder is the first base class, so its folder exists by the time GameFixture is given
    // the path. With the bases the other way round, content would be used before it was built.
    GameplayHandlerTest() : GameFixture(content.Dir()) {
        namespace level = testing_support::level_scene;
        // kLevel names this record and the music clip, so both must be in the folder before the
        // scene loads.
        content.CopyFromGame("data/GameData.json");
        content.CopyFromGame("sounds/gameplay_music.ogg");
        // kLevel refers to the timer and the transition panel by name without laying them out;
        // they come from the shared pieces put in front of it.
        content.Scene("Level",
                      level::Scene({level::kGameManager, level::kTimer, level::kTransPanel, kLevel}));
    }
    void SetUp() override {
        ASSERT_TRUE(engine.LoadSceneNow("Level"));
        // Belongs to the scene loaded here. A test that loads the scene again has to fetch the
        // handler again before using it.
        handler = game::GameplayHandler::instance.Get();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the handler
        // without checking it.
        ASSERT_NE(handler, nullptr);
    }
    // The flag makes the search take in inactive objects too. The heroes, the cameras and the
    // level are laid out switched off, and the tests ask about them in that state.
    engine::Object* At(const char* path) { return engine.Find(path, true); }
    // An object also counts as hidden when one of its parents is off, as everything under Level0
    // is before the level starts.
    bool Shown(const char* path) { return At(path)->ActiveInHierarchy(); }
    // The controls are switched by their canvas component while the object stays active, so
    // Shown() could not tell on from off.
    bool ControlsOn() { return At("PlayerControls")->GetComponent<engine::Canvas>()->Enabled(); }
    // The left half of the panel rests at -1700 when open and at -655 when shut.
    float LeftX() { return At("TransPanel/Left")->LocalPosition().x; }
    void Skip() { ASSERT_TRUE(engine.ClickButton("Canvas/CinematicPanel/Skip")); }
    // Runs up to the end of the opening slide: 0.5 s of tweening that starts on the second frame.
    void Open() { Run(0.625); }

    game::GameplayHandler* handler = nullptr;
};

TEST_F(GameplayHandlerTest, LevelStartOpensThePanelThenShowsTheLevelAndHero) {
    Frame();
    EXPECT_EQ(engine.GetTime().TimeScale, 1);
    EXPECT_EQ(host.Audio.Played("sounds/gameplay_music.ogg"), 1u);
    EXPECT_TRUE(Shown("TransPanel"));
    EXPECT_EQ(handler->PlayerLifes, 3);
    // The first frame only starts the slide. These three bring it to 0.375 s of its 0.5 s, and the
    // single frame below completes it.
    Run(0.375);
    EXPECT_TRUE(Shown("TransPanel")) << "just before the left half arrives";
    EXPECT_FALSE(Shown("Heroes/Zemko"));
    Frame();
    EXPECT_FLOAT_EQ(LeftX(), -1700);
    EXPECT_FLOAT_EQ(At("TransPanel/Right")->LocalPosition().x, 1700);
    // In the one frame that ends the slide the panel goes and the cinematic, the level, the hero
    // and the finish marker appear, so nothing shows half set up.
    EXPECT_FALSE(Shown("TransPanel"));
    EXPECT_TRUE(Shown("Levels/Level0/Cinematic"));
    EXPECT_TRUE(Shown("Levels/Level0"));
    EXPECT_TRUE(Shown("Heroes/Zemko"));
    EXPECT_FALSE(Shown("Heroes/Mira"));
    EXPECT_TRUE(Shown("FinishMarker"));
    EXPECT_NEAR(At("FinishMarker")->Position().x, 40, 1e-4);
    // Four hearts for three lives: three shown.
    EXPECT_TRUE(Shown("Canvas/Hud/Heart2"));
    EXPECT_FALSE(Shown("Canvas/Hud/Heart3"));
    // The cinematic comes first; the controls and the player's camera wait for the count-down
    // after it.
    EXPECT_FALSE(ControlsOn());
    EXPECT_FALSE(Shown("MainCamera"));
}

TEST_F(GameplayHandlerTest, SkipSlidesThePanelInThenCountsDownOneSecondToPlay) {
    Open();
    // One second into a cinematic of six, so its own end is still to come when Skip is pressed.
    Run(1.0);
    Skip();
    Run(0.375);
    EXPECT_TRUE(Shown("TransPanel"));
    EXPECT_TRUE(Shown("Levels/Level0/Cinematic")) << "the slide is still running";
    Frame();
    // Shut, and hidden in the same frame, with the cinematic and its panel gone behind it.
    EXPECT_FLOAT_EQ(LeftX(), -655);
    EXPECT_FALSE(Shown("TransPanel"));
    EXPECT_FALSE(Shown("Levels/Level0/Cinematic"));
    EXPECT_FALSE(Shown("Canvas/CinematicPanel"));
    EXPECT_TRUE(handler->Isskipped);
    // Seven frames of 0.125 s; the eighth completes the second.
    Run(0.875);
    EXPECT_FALSE(ControlsOn()) << "the count-down lasts one second";
    EXPECT_FALSE(Shown("GameTimer"));
    Frame();
    EXPECT_TRUE(ControlsOn());
    EXPECT_TRUE(Shown("MainCamera"));
    EXPECT_TRUE(Shown("Levels/Level0/CamRig"));
    EXPECT_TRUE(Shown("GameTimer"));
    auto* vcam = At("Levels/Level0/CamRig/VirtualCam")->GetComponent<engine::VirtualCamera>();
    // The level's own camera rig knows no hero from its layout, so the flow has to aim it at the
    // chosen one when play starts.
    EXPECT_EQ(vcam->Follow.Get(), At("Heroes/Zemko"));
    EXPECT_EQ(vcam->LookAt.Get(), At("Heroes/Zemko"));
    EXPECT_EQ(At("MainCamera")->GetComponent<engine::FreeLook>()->Follow.Get(), At("Heroes/Zemko"));

    // The cinematic's own end, later, changes nothing.
    Run(6.0);
    // The skip came at 1 s, the slide and count-down took 1.5 s and six more have run: 8.5 s since
    // the opening, well past the cinematic's end at 6 s.
    EXPECT_FALSE(Shown("TransPanel"));
    EXPECT_FLOAT_EQ(LeftX(), -655);
}

TEST_F(GameplayHandlerTest, TheCinematicsOwnEndClosesItOnce) {
    Open();
    // 47 frames, one short of the cinematic's 6 s.
    Run(5.875);
    EXPECT_FALSE(Shown("TransPanel"));
    Frame();  // 6 s after the opening slide ended
    EXPECT_TRUE(Shown("TransPanel"));
    // The slide of 0.5 s and the count-down of 1 s, with one frame to spare.
    Run(0.625 + 1.0);
    EXPECT_TRUE(ControlsOn());
    // The end of a count-down switches the timer on. Switching it off by hand makes a second
    // count-down visible, as the timer would come back.
    At("GameTimer")->SetActive(false);
    Run(3.0);
    EXPECT_FALSE(Shown("GameTimer")) << "no second count-down";
}

TEST_F(GameplayHandlerTest, ASkipDuringTheClosingSlideRunsTheSetUpTwice) {
    Open();
    Run(6.25);  // the cinematic's end started the closing slide two frames ago
    ASSERT_TRUE(Shown("TransPanel"));
    Skip();
    // Counted from the end of the opening, the first slide runs from 6 to 6.5 s and its count-down
    // to 7.5 s, which is now. The skip at 6.25 s has its slide end at 6.75 s and its count-down at
    // 7.75 s, the 0.25 s run below.
    Run(1.25);  // the first slide and its count-down are over; the second slide ended two frames later
    ASSERT_TRUE(Shown("GameTimer"));
    At("GameTimer")->SetActive(false);
    Run(0.25);
    EXPECT_TRUE(Shown("GameTimer")) << "the second slide's end started another count-down";
}

TEST_F(GameplayHandlerTest, RespawnGoesToTheStartOrTheFirstSecondaryPoint) {
    Open();
    engine::Object* hero = At("Heroes/Zemko");
    auto* body = hero->GetComponent<game::PlayerManager>();
    struct Case {
        int Checkpoints;
        float X;
    };
    // No checkpoint gives the start at x 0, one gives the secondary point at x 20. Three is more
    // than the single secondary point in the list, and the first is still used.
    for (const Case c : {Case{0, 0}, Case{1, 20}, Case{3, 20}}) {
        SCOPED_TRACE(c.Checkpoints);
        // Each round puts the hero back to dead, hidden and at x -5, a place no respawn uses, so a
        // respawn that leaves something out is noticed.
        hero->SetActive(false);
        hero->SetPosition({-5, 0, 0});
        body->isDead = true;
        handler->CheckPointCounter = c.Checkpoints;
        handler->ReSpawnPlayer();
        EXPECT_TRUE(hero->ActiveInHierarchy());
        EXPECT_NEAR(hero->Position().x, c.X, 1e-4);
        EXPECT_FALSE(body->isDead);
        // The cinematic was neither skipped nor played out here, so the respawn itself turns the
        // controls on.
        EXPECT_TRUE(ControlsOn());
    }
    EXPECT_NEAR(hero->EulerAngles().y, 90, 1e-3) << "the secondary point's rotation";
}

TEST_F(GameplayHandlerTest, RespawnWithNoLivesLeftChangesNothing) {
    Open();
    engine::Object* hero = At("Heroes/Zemko");
    auto* body = hero->GetComponent<game::PlayerManager>();
    hero->SetActive(false);
    hero->SetPosition({-5, 0, 0});
    body->isDead = true;
    // Set directly, without the hearts being drawn again, so they still show the three lives of
    // the opening when checked below.
    handler->PlayerLifes = 0;
    handler->ReSpawnPlayer();
    EXPECT_FALSE(hero->ActiveInHierarchy());
    EXPECT_NEAR(hero->Position().x, -5, 1e-4) << "left where it died";
    EXPECT_TRUE(body->isDead);
    EXPECT_FALSE(ControlsOn());
    EXPECT_TRUE(Shown("Canvas/Hud/Heart2")) << "the hearts as they were";
}

TEST_F(GameplayHandlerTest, DelayedRespawnComesFiveScaledSecondsLaterAndWaitsWhilePaused) {
    Open();
    engine::Object* hero = At("Heroes/Zemko");
    hero->SetActive(false);
    // The field alone changes here. The third heart stays until the respawn draws the hearts for
    // two lives: Heart1 shows, Heart2 does not.
    handler->PlayerLifes = 2;
    handler->DelayRespawn();
    engine.SetTimeScale(0);
    // Twice the delay in real time; a timer that ignored the pause would have fired.
    Run(10.0);
    EXPECT_FALSE(hero->ActiveInHierarchy());
    engine.SetTimeScale(1);
    // One frame short of 5 s, counted from the end of the pause because no scaled time passed
    // during it.
    Run(4.875);
    EXPECT_FALSE(hero->ActiveInHierarchy());
    EXPECT_TRUE(Shown("Canvas/Hud/Heart2")) << "hearts unchanged until the respawn";
    Frame();
    EXPECT_TRUE(hero->ActiveInHierarchy());
    EXPECT_FALSE(Shown("Canvas/Hud/Heart2"));
    EXPECT_TRUE(Shown("Canvas/Hud/Heart1"));
}

TEST_F(GameplayHandlerTest, SwitchCamTogglesAndPlacesTheSecondCameraAtTheHero) {
    Open();
    engine::Object* hero = At("Heroes/Zemko");
    // Two rounds at different places show that the second camera is placed at each switch and not
    // just at the first.
    for (float x : {3.0f, 8.0f}) {
        hero->SetPosition({x, 0, 1});
        handler->SwitchCam();
        EXPECT_EQ(handler->CurrentCam, 1);
        EXPECT_TRUE(Shown("SecondCamera"));
        EXPECT_FALSE(Shown("MainCamera"));
        EXPECT_NEAR(At("SecondCamera")->Position().x, x, 1e-4);
        handler->SwitchCam();
        EXPECT_EQ(handler->CurrentCam, 0);
        EXPECT_TRUE(Shown("MainCamera"));
        EXPECT_FALSE(Shown("SecondCamera"));
    }
}

TEST_F(GameplayHandlerTest, TheFollowCameraFollowsTheChosenHeroNotTheOneItIsLaidOutWith) {
    // The laid-out camera has no such component, so it is added here and aimed at hero 0 on
    // purpose; only a real change of target can then give hero 1.
    auto* follow = At("MainCamera")->AddComponent<game::CameraFollowMine>();
    follow->CameraFollowObject = At("Heroes/Zemko");
    game::GameManager::instance->GData->PlayerSelected = 1;  // read on the manager's first frame
    Open();
    Skip();
    // 0.5 s and 1 s, with a frame to spare.
    Run(1.625);  // the closing slide and the count-down
    ASSERT_TRUE(Shown("MainCamera"));
    EXPECT_TRUE(Shown("Heroes/Mira"));
    EXPECT_EQ(follow->CameraFollowObject.Get(), At("Heroes/Mira"));
    EXPECT_EQ(At("MainCamera")->GetComponent<engine::FreeLook>()->Follow.Get(), At("Heroes/Mira"));
}

TEST_F(GameplayHandlerTest, ALevelOrHeroTheSceneDoesNotHavePlaysTheFirstInstead) {
    struct Case {
        int Mission, Hero;
        const char* Error;
    };
    const Case cases[] = {{7, 0, "GameplayHandler: no level 7 in GameLevels; level 0 is played instead"},
                          {-1, 0, "GameplayHandler: no level -1 in GameLevels; level 0 is played instead"},
                          {0, 5, "GameplayHandler: no hero 5 in Player; hero 0 plays instead"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        // Each case needs a fresh level start, since the level and the hero are chosen there. The
        // handler kept by SetUp is not used after this.
        ASSERT_TRUE(engine.LoadSceneNow("Level"));
        game::GameManager& manager = *game::GameManager::instance;
        manager.PlayerSelected = c.Hero;
        manager.Mission = c.Mission;
        // Cleared after the load, so that the error found below comes from this case's start.
        host.Log.Clear();
        Open();
        EXPECT_TRUE(Logged(c.Error));
        // The fallback is written back to the manager, so code that reads the mission or the hero
        // later agrees with what is being played.
        EXPECT_EQ(manager.Mission, 0);
        EXPECT_EQ(manager.PlayerSelected, 0);
        EXPECT_TRUE(Shown("Levels/Level0"));
        EXPECT_TRUE(Shown("Heroes/Zemko"));
    }
}

TEST_F(GameplayHandlerTest, SetSettingAppliesTheQualityOfTheRecordAtTheMoment) {
    auto data = game::GameManager::instance->GData;
    // Two values in turn show that the record is read at each call and not remembered from the
    // first.
    data->QualityLevel = 0;
    handler->SetSetting();
    EXPECT_EQ(engine.QualityLevel(), 0);
    data->QualityLevel = 1;
    handler->SetSetting();
    EXPECT_EQ(engine.QualityLevel(), 1);
}

TEST_F(GameplayHandlerTest, RunningCoinsStartFromTheBalance) {
    // Set before the first frame, as the level start copies the balance into the running count.
    game::GameManager::instance->GData->TotalCoins = 250;
    Open();
    EXPECT_EQ(handler->coinsAmount, 250);
    EXPECT_EQ(handler->CheckPointCounter, 0);
    EXPECT_EQ(handler->StarsLength, 3);
}

}  // namespace
