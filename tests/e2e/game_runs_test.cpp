// Whole runs of the game from a cold start, from scripted tracks (content/tracks/game_*.json): the splash to
// the main menu, then through the menus, a level and back. Each plays the shipped content with no scene
// named, as a player starts the game, offline (the network answers every request with an error) and online
// against the backend emulator with the remote configuration served on loopback.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "backend_emulator/backend_emulator.hpp"
#include "backend_emulator/loopback_server.hpp"
#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

using testing_support::ExpectInOrder;

std::size_t Count(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

// The text after the first line holding `from`.
std::string After(const std::string& text, const std::string& from) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? std::string() : text.substr(at);
}

// The progress record printed at the end of the run.
std::string Progress(const std::string& text) {
    const std::size_t at = text.find("--- progress ---\n");
    if (at == std::string::npos) return {};
    const std::size_t begin = at + 17;
    return text.substr(begin, text.find('\n', begin) - begin);
}

// Every switch on, every ad unit named by the remote side.
constexpr const char* kRemoteConfiguration = R"({"MenuAd": "true", "LevelAd": "true", "ModeAd": "true",
    "CompAd": "true", "FailAd": "true", "HomeAd": "true", "PauseAd": "true", "RestartAd": "true",
    "LoadingAd": "true", "SelectionAd": "true", "BannerAd": "true", "AppID": "remote-app",
    "AppOpen": "remote-open", "Banner": "remote-banner", "BigBan": "remote-big", "Inter1": "remote-i1",
    "Inter2": "remote-i2", "Inter3": "remote-i3", "Reward": "remote-reward", "UnityID": "remote-unity",
    "RateUs": "remote-rate"})";

// What the splash shows and asks for, on every network (every game_ track inspects it alike): the bar at 0 at
// first and at 0.975 at the end, both banners from 2 s, hidden as the main menu loads at 11 s, which asks for
// them again.
const std::vector<std::string> kSplash = {
    "Run: content ",
    "Inspect: Canvas/Bar/Fill [Image]: Sprite \"ui/bar_fill.json\", OverrideSprite none, Color [1, 1, 1, 1], "
    "FillAmount 0,",
    "Inspect: ads: nothing showing; no banner",  // at 1.9 s
    "Info:  big Banner Show Hona Chahia",
    "Info: Banner Show Hona Chahia",
    "Inspect: ads: nothing showing; banners: ",  // both, at 3 s
    "FillAmount 0.975,",                         // at 10.9 s: the bar never reaches full
    "[frame 661 | t=11.017 | real=11.017] Info: Banner Big Destroyed",
    "Info: Banner Destroyed",
    "Info:  big Banner Show Hona Chahia",  // the menu's own, on its first frame
};

struct WholeRun {
    const char* Name;
    const char* Track;
    double Seconds;
    std::vector<std::pair<std::string, std::string>> Prefs;
    std::vector<std::string> Lines;  // after the splash's, in order
    std::function<void(const std::string& text)> Check;
};
void PrintTo(const WholeRun& run, std::ostream* out) {
    *out << run.Name;
}

const WholeRun kRuns[] = {
    {"SplashToMainMenu",
     "game_splash.json",
     15,
     {},
     {"Inspect: Canvas/MenuPanel/PlayBtn: active",
      "Inspect: Canvas/MenuPanel/CoinsBar/Coins [Text]: Value \"0\"", "--- end: ", "scene \"MainMenu\" ---"},
     [](const std::string& text) {
         // Every run-wide object is there from the first frame.
         for (const char* object : {"GameManager", "MonetizationManager", "PlayFabManager", "ServerCalling",
                                    "SoundManager", "AudioClips"}) {
             EXPECT_NE(text.find(std::string("Inspect: ") + object + ": active"), std::string::npos)
                 << object;
         }
         EXPECT_EQ(Count(text, "Info:  big Banner Show Hona Chahia"), 2u) << "the splash's, then the menu's";
     }},
    // Play, the second hero, Next, level 0 through "Loading", the level to its finish, Next to level 1
    // through "Loading", then Home from the pause panel: the balance (1490 kept from before, 13 picked
    // up) shows in its short form.
    {"PlayALevelAndComeHome",
     "game_play_level.json",
     60,
     {{"GameData", R"({"TotalCoins":1490})"}},
     {
         "Track: click \"Canvas/MenuPanel/PlayBtn\"",
         "Inspect: GameManager [GameManager]: Mission 0, ModeSelected 0, PlayerSelected 0,",
         "Track: click \"Canvas/TavikPlayer\"",
         "Track: click \"Canvas/NextBtn\"",
         "Track: click \"Canvas/Levels/Level0\"",
         // "Loading": both banners, and the bar on its way up while "Gameplay" loads.
         "Info:  big Banner Show Hona Chahia",
         "Info: Banner Show Hona Chahia",
         "Inspect: Canvas/Bar/Fill [Image]: Sprite \"ui/bar_fill.json\", OverrideSprite none, Color [1, 1, "
         "1, "
         "1], FillAmount 0.333333,",
         "Info: Banner Big Destroyed",  // the level starts
         "Track: click \"Canvas/CinematicPanel/Skip\"",
         "Info: Level Success Called",
         "Info: {\"LevelCompleted\":0,\"TotalCoins\":1503,",
         "Info: Level Unlock 0",
         "Info: {\"LevelCompleted\":1,\"TotalCoins\":1503,\"QualityLevel\":2,\"PlayerSelected\":1,",
         "Inspect: Heroes/Zemko: inactive",
         "Inspect: Heroes/Tavik: inactive, position (0.00, 0.08, 38.05)",  // the second hero, at the finish
         "Inspect: Canvas/Hud/CoinsText [Text]: Value \"1503\"",
         "Inspect: Screens/LevelSuccessPanel/StarGlow2: active",
         "Inspect: Screens/LevelSuccessPanel/Coins/CoinText [Text]: Value \"13\"",
         "Track: click \"Screens/LevelSuccessPanel/Next\"",
         "Info: Next Button Clicked",
         "Inspect: GameManager [GameManager]: Mission 1, ModeSelected 0, PlayerSelected 1,",
         "Inspect: Heroes/Tavik: active, position (0.00, 0.08, 0.00)",  // level 1's start
         "Track: click \"Canvas/Hud/PauseBtn\"",
         "Info: Opening Pause Panel",
         "Track: click \"Screens/PausePanel/Home\"",
         "Info: Home Pressed",
         "Inspect: Canvas/MenuPanel/CoinsBar/Coins [Text]: Value \"1.50K\"",
         "scene \"MainMenu\", quit ---",
     },
     [](const std::string& text) {
         EXPECT_EQ(Count(text, "Info: Level Success Called"), 1u);
         const std::string progress = Progress(text);
         EXPECT_NE(progress.find(
                       "\"LevelCompleted\":1,\"TotalCoins\":1503,\"QualityLevel\":2,\"PlayerSelected\":1,"),
                   std::string::npos)
             << progress;
         EXPECT_NE(progress.find("\"ModeStars\":[{\"Stars\":[{\"Stars\":[1,1,1]}"), std::string::npos)
             << progress;
         EXPECT_NE(text.find("UnlockLevels = 1"), std::string::npos);
     }},
    // The settings from the main menu (both volumes and the quality, stored from the menu), the quit
    // dialog's No, then its Yes: the run ends by the game's own quit with the record saved; the dialog
    // opened once for a double tap.
    {"SettingsAndTheQuitDialog",
     "game_menus.json",
     45,
     {},
     {
         "Track: click \"Canvas/MenuPanel/SettingBtn\"",
         "Inspect: Canvas/SettingsPanel: active",
         "Track: press pointer 0 at (900, 690)",
         "Inspect: Canvas/SettingsPanel/Music/MusicSlider [Slider]: MinValue 0, MaxValue 1, Value 0.3,",
         "Inspect: Canvas/SettingsPanel/Sound/SoundSlider [Slider]: MinValue 0, MaxValue 1, Value 0.5,",
         "Volume 0.5, PlayOnAwake false, Name \"(AudioSource)FG\"",
         "Volume 0.3, PlayOnAwake false, Name \"(AudioSource)BG\"",
         "Track: click \"Canvas/SettingsPanel/Quality/Quality0\"",
         "Track: click \"Canvas/SettingsPanel/Back\"",
         "Inspect: Canvas/SettingsPanel: inactive",
         "Inspect: Canvas/MenuPanel/PlayBtn: active",
         "Track: click \"Canvas/MenuPanel/QuitBtn\"",
         "Inspect: Canvas/QuitPanel: active",
         "Track: click \"Canvas/QuitPanel/No\"",
         "Inspect: Canvas/QuitPanel: inactive",
         "Inspect: Canvas/MenuPanel/QuitBtn: active",
         "Track: click \"Canvas/QuitPanel/Yes\"",
         "Info: {\"LevelCompleted\":0,\"TotalCoins\":0,\"QualityLevel\":0,\"PlayerSelected\":0,\"Music\":0.3,"
         "\"Sound\":0.5,",
         "scene \"MainMenu\", quit ---",
     },
     [](const std::string& text) {
         EXPECT_EQ(Count(text, "Inspect: Canvas/QuitPanel: active"), 1u);
         EXPECT_NE(
             Progress(text).find("\"QualityLevel\":0,\"PlayerSelected\":0,\"Music\":0.3,\"Sound\":0.5,"),
             std::string::npos);
     }},
    // The rewarded unlock in the level selection: the video watched to the end opens level 1, which is then
    // chosen and entered through "Loading".
    {"ARewardedUnlock",
     "game_unlock.json",
     31,
     {},
     {
         "Track: click \"Canvas/NextBtn\"",
         "Inspect: Canvas/Levels/Level1/Lock: active",
         "Track: click \"Canvas/Levels/Level1/Video\"",
         "Info: Watching Ad",
         "Info: {\"LevelCompleted\":1,",  // the reward, saved
         "Inspect: Canvas/Levels/Level1/Lock: inactive",
         "Inspect: Canvas/Levels/Level2/Video: active",
         "Track: click \"Canvas/Levels/Level1\"",
         "Inspect: GameManager [GameManager]: Mission 1,",
         "scene \"Gameplay\", quit ---",
     },
     [](const std::string& text) {
         EXPECT_EQ(Count(text, "Info: Watching Ad"), 1u);
         EXPECT_NE(Progress(text).find("\"LevelCompleted\":1,"), std::string::npos);
     }},
    // A save from elsewhere: a balance at the integer limit, shown in its short form, and worn items that
    // are not items: warnings, nothing worn, and the game goes on to the menu.
    {"AnOddSave",
     "game_splash.json",
     15,
     {{"GameData", R"({"TotalCoins":2147483647,"CapSelected":40,"GlassesSelected":-3})"},
      {"PlayerCaps", "1"},
      {"PlayerGlasses", "1"}},
     {
         "Warning: Selected glasses -3 is not an item; none is worn",
         "Warning: Selected cap 40 is not an item; none is worn",
         "Inspect: GameManager [GameManager]: Mission 0, ModeSelected 0, PlayerSelected 0, Glasses [0, 0, 0, "
         "0, 0, "
         "0], Caps [0, 0, 0, 0, 0, 0],",
         "Inspect: Canvas/MenuPanel/CoinsBar/Coins [Text]: Value \"2147.48M\"",
         "scene \"MainMenu\" ---",
     },
     [](const std::string& text) {
         EXPECT_NE(Progress(text).find("\"TotalCoins\":2147483647,"), std::string::npos) << "kept whole";
     }},
    // The shop: the preview on the hero, a purchase, a second of the same kind with the exact balance, one
    // refused for want of coins, wearing, Back; then the settings and Yes in the quit dialog.
    {"TheShop",
     "game_shop.json",
     50,
     {{"GameData", R"({"TotalCoins":650})"}},
     {
         "Track: click \"Canvas/MenuPanel/ShopBtn\"",
         "Inspect: Canvas/ShopPanel/PlayerBalance/Amount [Text]: Value \"650\"",
         "Inspect: ShopView/ZemkoPreview: active",
         "Inspect: ShopView/ZemkoPreview/ZemkoCaps/Cap2: active",
         "Inspect: Canvas/ShopPanel/PricePanel/Price [Text]: Value \"400\"",
         "Info: {\"LevelCompleted\":0,\"TotalCoins\":250,",
         "\"Caps\":[0,0,1,0,0,0],",
         "Info: {\"LevelCompleted\":0,\"TotalCoins\":0,",
         "\"Caps\":[0,1,1,0,0,0],",
         "Inspect: Canvas/ShopPanel/PlayerBalance/Amount [Text]: Value \"0\"",
         "Track: click \"Canvas/ShopPanel/PurchaseBtn\"",  // 100 short: refused
         "Track: click \"Canvas/ShopPanel/SelectBtn\"",
         "Inspect: GameManager [GameManager]: Mission 0, ModeSelected 0, PlayerSelected 0, Glasses [0, 0, 0, "
         "0, 0, "
         "0], Caps [0, 1, 0, 0, 0, 0],",
         "Inspect: Canvas/ShopPanel: inactive",
         "Inspect: Canvas/MenuPanel/PlayBtn: active",
         "Track: click \"Canvas/QuitPanel/Yes\"",
         "scene \"MainMenu\", quit ---",
     },
     [](const std::string& text) {
         EXPECT_EQ(Count(text, "Audio: play \"sounds/error.wav\""), 1u) << "the refused purchase";
         EXPECT_NE(Progress(text).find("\"Caps\":[0,1,1,0,0,0],\"CapSelected\":1,"), std::string::npos);
         EXPECT_NE(text.find("PlayerCaps = 1"), std::string::npos);
     }},
};

// The backend emulator and a loopback server holding the remote configuration; the run logs in by custom id
// (a desktop's way) and paces itself to the wall clock.
struct Online {
    backend_emulator::BackendEmulator Backend;
    backend_emulator::LoopbackServer Files;
    bool Start() {
        Files.Routes().Get("/ads.json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kRemoteConfiguration, "application/json");
        });
        return Backend.Start() && Files.Start();
    }
    void Use(runner::RunOptions& options) const {
        options.Online = true;
        options.Settings = {{"BackendUrl", Backend.BaseUrl()},
                            {"JsonURL", Files.BaseUrl() + "/ads.json"},
                            {"Andriod", "false"},
                            {"PC", "true"}};
    }
};

class GameRun : public testing::TestWithParam<WholeRun> {
protected:
    void SetUp() override { testing_support::ResetGameStatics(); }
    void TearDown() override { testing_support::ResetGameStatics(); }

    static runner::RunOptions Options(const WholeRun& run) {
        runner::RunOptions options;
        options.ContentDir = GAME_CONTENT_DIR;
        options.Seconds = run.Seconds;
        options.Prefs = run.Prefs;
        options.TrackFile = std::string(GAME_CONTENT_DIR) + "/tracks/" + run.Track;
        options.Errors = nullptr;
        return options;
    }
    static void CheckRun(const WholeRun& run, const std::string& text) {
        ExpectInOrder(text, kSplash);
        ExpectInOrder(text, run.Lines);
        ExpectInOrder(text, {"Run: content ", "scene \"Splash\""});
        run.Check(text);
        EXPECT_EQ(text.find("Error:"), std::string::npos);
    }
};

TEST_P(GameRun, PlaysFromAColdStartOffline) {
    const WholeRun& run = GetParam();
    const std::string text = testing_support::RunTranscript(Options(run));
    SCOPED_TRACE("--- transcript ---\n" + text);
    CheckRun(run, text);
    // The login and the remote configuration fail, are logged, and the game goes on.
    ExpectInOrder(text, {"Info: Andriod Login Failed", "Warning: The remote configuration at ",
                         "Info: Banner Show Hona Chahia"});
}

TEST_P(GameRun, AnOnlineRunPlaysFromAColdStartLoggedInWithTheRemoteConfiguration) {
    const WholeRun& run = GetParam();
    Online online;
    ASSERT_TRUE(online.Start()) << online.Backend.Error();
    runner::RunOptions options = Options(run);
    online.Use(options);
    const std::string text = testing_support::RunTranscript(std::move(options));
    SCOPED_TRACE("--- transcript ---\n" + text);
    CheckRun(run, text);
    EXPECT_NE(text.find("Info: User Created First Time"), std::string::npos);
    EXPECT_NE(text.find("Info: MenuAd is True"), std::string::npos);
    EXPECT_NE(text.find("Info: Data Send to PlayFab Server Sucessfully"), std::string::npos);
    // The remote ad units are the ones the splash's banners already use.
    EXPECT_NE(After(text, "Info:  big Banner Show Hona Chahia").find("Ads: banner \"remote-big\""),
              std::string::npos);
    const auto player = online.Backend.PlayerOf("CustomId", "ZemkosRun-SharedPlayer");
    ASSERT_TRUE(player.has_value());
    const auto saved = online.Backend.UserData(*player, "GameData");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("remote-banner"), std::string::npos) << *saved;
    // The cloud holds what the device holds at the end.
    const std::string progress = Progress(text);
    EXPECT_NE(progress.find("\"Banner\":\"remote-banner\""), std::string::npos) << progress;
    EXPECT_EQ(saved->substr(0, 40), progress.substr(0, 40)) << *saved;
}

INSTANTIATE_TEST_SUITE_P(Tracks, GameRun, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<WholeRun>& run) {
                             return std::string(run.param.Name);
                         });

}  // namespace
