#include "state/play_fab_manager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend_emulator/backend_emulator.hpp"
#include "engine/engine.hpp"
#include "game/register_game.hpp"
#include "platform/common/curl_http.hpp"
#include "platform/common/rest_backend.hpp"
#include "platform/common/sqlite_preferences.hpp"
#include "platform/headless/headless_host.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using backend_emulator::Failure;
using backend_emulator::FailureMode;
using game::PlayFabManager;
using Json = nlohmann::json;

constexpr const char* kTitle = "ZEMKO";

// One run of the game: the headless host with real preferences, libcurl and the REST client pointed at the
// emulator, and an engine over the test's content.
struct Session {
    Session(const std::filesystem::path& prefs, const std::filesystem::path& content,
            const std::string& backendUrl)
        : host(prefs),
          http({.ConnectTimeout = 2000ms, .Timeout = 1000ms}),
          backend(http, {backendUrl, kTitle, false}),
          engine(Services(), engine::EngineConfig{.ContentDir = content}) {
        game::RegisterGame(engine.Classes());
    }
    host::Services Services() {
        host::Services s = host.Services();
        s.Http = &http;
        s.Backend = &backend;
        return s;
    }
    platform::HeadlessHost host;
    platform::CurlHttp http;
    platform::RestBackend backend;
    engine::Engine engine;
};

struct Settings {
    bool PC = false;
    bool Andriod = false;
    bool iOS = false;
    std::string TitleId = kTitle;
    std::string CustomId = "shared-custom-id";
};

class PlayFabManagerTest : public testing_support::ContentHolder, public ::testing::Test {
protected:
    PlayFabManagerTest() {
        testing_support::ResetGameStatics();
        EXPECT_TRUE(emulator.Start()) << emulator.Error();
        content.CopyFromGame("data/GameData.json");
        content.Scene("Cloud", R"({"objects": [{"name": "PlayFab", "components": [
            {"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
        content.Scene("Empty", R"({"objects": []})");
        prefs = content.Dir() / "prefs";
    }

    void WriteSettings(const Settings& s) {
        content.Write("data/Settings.json", Json{{"TitleId", s.TitleId},
                                                 {"CustomId", s.CustomId},
                                                 {"BackendUrl", "http://unused.invalid"},
                                                 {"JsonURL", ""},
                                                 {"PC", s.PC},
                                                 {"Andriod", s.Andriod},
                                                 {"iOS", s.iOS}}
                                                .dump());
    }
    // Writes preferences as an earlier run would have left them.
    void SeedPrefs(const std::function<void(host::Preferences&)>& write) {
        platform::SqlitePreferences store(prefs / platform::HeadlessHost::kPrefsFile, nullptr);
        write(store);
        ASSERT_TRUE(store.Flush());
    }
    // Starts a run whose device is `device` (the Android id) and, when given, signs in to game services.
    Session& Boot(const std::string& device = "device-1", const std::string& gameServicesId = "",
                  backend_emulator::BackendEmulator* backend = nullptr) {
        session.reset();
        session = std::make_unique<Session>(prefs, content.Dir(), (backend ? *backend : emulator).BaseUrl());
        session->host.Device.SetInfo({device, "Pixel 7", "Android 14"});
        if (!gameServicesId.empty()) session->host.Device.SetAuthenticationResult(true, gameServicesId);
        EXPECT_TRUE(session->engine.LoadSceneNow("Cloud"));
        return *session;
    }
    void Frame() {
        session->engine.Tick(1.0 / 60);
        std::this_thread::sleep_for(1ms);
    }
    // Runs frames until no request is in flight for a few frames in a row (bounded).
    void Settle() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        int quiet = 0;
        while (quiet < 5 && std::chrono::steady_clock::now() < deadline) {
            Frame();
            quiet = session->http.Pending() == 0 ? quiet + 1 : 0;
        }
        EXPECT_EQ(session->http.Pending(), 0u) << "requests still in flight";
    }
    PlayFabManager* Manager() { return PlayFabManager::Instance.Get(); }
    game::GameData& Data() { return *Manager()->Gdata; }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& line : session->host.Log.Lines()) out.push_back(line.Message);
        return out;
    }
    std::size_t Count(const std::string& message) const {
        std::size_t n = 0;
        for (const auto& line : session->host.Log.Lines()) n += line.Message == message ? 1 : 0;
        return n;
    }
    // These exact messages were logged in this order, others possibly in between.
    void ExpectInOrder(const std::vector<std::string>& expected) const {
        const std::vector<std::string> logged = Messages();
        std::size_t at = 0;
        for (const std::string& message : expected) {
            while (at < logged.size() && logged[at] != message) ++at;
            ASSERT_LT(at, logged.size()) << "missing, or out of order: " << message;
            ++at;
        }
    }
    static std::string Document(int coins, int levels, std::vector<int> glasses = {0, 0, 0, 0, 0, 0}) {
        return Json{{"LevelCompleted", levels}, {"TotalCoins", coins}, {"Glasses", glasses}}.dump();
    }
    Json SavedLocally() {
        session.reset();  // the store does not flush on close: only what was flushed is on disk
        platform::SqlitePreferences store(prefs / platform::HeadlessHost::kPrefsFile, nullptr);
        return Json::parse(store.GetString("GameData", "null"), nullptr, false);
    }

    backend_emulator::BackendEmulator emulator;
    std::filesystem::path prefs;
    std::unique_ptr<Session> session;
};

// Every row of the login result tables, for new and existing accounts, named or not.
TEST_F(PlayFabManagerTest, EachLoginPathTakesTheStepsOfItsResultTable) {
    enum class Login { Custom, Android, GameServices };
    struct Row {
        const char* Name;
        Login Via;
        bool Existing;
        bool Named;
        std::vector<std::string> InOrder;
        std::vector<std::string> Absent;
        std::size_t Statistics;  // statistic writes that reached the backend
        std::size_t DisplayNames;
        std::size_t DataReads;
    };
    const std::string created = "User Created First Time";
    const std::string existing = "User was Already Created";
    const std::string naming = "Setting player display name";
    const std::string panel = "Poping Out Naming Pannel";
    const std::string hello = "HELOOOOOOOOOOOOOOO";
    const std::string board = "HELOOOOOOO WORLD";
    const Row rows[] = {
        {"device, new, named", Login::Android, false, true, {created, naming, board}, {panel}, 0, 1, 0},
        {"device, new, not named", Login::Android, false, false, {created, panel, board}, {naming}, 0, 0, 0},
        {"device, existing, named",
         Login::Android,
         true,
         true,
         {existing, naming, board},
         {panel, created},
         1,
         1,
         2},
        {"device, existing, not named",
         Login::Android,
         true,
         false,
         {existing, panel, board},
         {naming},
         1,
         0,
         2},
        {"game services, new, named",
         Login::GameServices,
         false,
         true,
         {created, naming, board},
         {panel},
         0,
         1,
         0},
        {"game services, new, not named",
         Login::GameServices,
         false,
         false,
         {created, panel, board},
         {naming},
         0,
         0,
         0},
        {"game services, existing, named",
         Login::GameServices,
         true,
         true,
         {existing, naming, board},
         {panel},
         1,
         1,
         2},
        {"game services, existing, not named",
         Login::GameServices,
         true,
         false,
         {existing, panel, board},
         {naming},
         1,
         0,
         2},
        {"custom id, new, named",
         Login::Custom,
         false,
         true,
         {created, naming, board},
         {hello, panel},
         1,
         1,
         0},
        {"custom id, new, not named",
         Login::Custom,
         false,
         false,
         {created, hello, board},
         {naming, panel},
         1,
         0,
         0},
        {"custom id, existing, named",
         Login::Custom,
         true,
         true,
         {existing, board},
         {naming, hello, panel},
         1,
         0,
         2},
        {"custom id, existing, not named",
         Login::Custom,
         true,
         false,
         {existing, board},
         {naming, hello, panel},
         1,
         0,
         2},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string id = "row-" + std::to_string(n++);
        prefs = content.Dir() / ("prefs-" + id);
        Settings settings;
        settings.PC = row.Via == Login::Custom;
        settings.Andriod = row.Via == Login::Android;
        settings.iOS = row.Via == Login::GameServices;
        settings.CustomId = id;
        WriteSettings(settings);
        const char* kind = row.Via == Login::Custom    ? "CustomId"
                           : row.Via == Login::Android ? "AndroidDeviceId"
                                                       : "GameCenter";
        backend_emulator::BackendEmulator backend;  // of its own: the leaderboard holds only this player
        ASSERT_TRUE(backend.Start());
        if (row.Existing) backend.CreatePlayer(kind, id);
        if (row.Named) SeedPrefs([](host::Preferences& p) { p.SetInt("SetPlayerName", 1); });
        Boot(id, id, &backend);
        Settle();

        ASSERT_NE(Manager(), nullptr);
        EXPECT_TRUE(Manager()->IsLogin);
        ExpectInOrder(row.InOrder);
        for (const std::string& message : row.Absent) EXPECT_EQ(Count(message), 0u) << message;
        EXPECT_EQ(backend.CountOf("UpdatePlayerStatistics"), row.Statistics);
        EXPECT_EQ(backend.CountOf("UpdateUserTitleDisplayName"), row.DisplayNames);
        EXPECT_EQ(backend.CountOf("GetUserData"), row.DataReads);
        EXPECT_EQ(backend.CountOf("GetLeaderboard"), 1u);
        const std::string player = backend.PlayerOf(kind, id).value_or("");
        EXPECT_EQ(Manager()->_playFabUserIdentifier.has_value(), !row.Existing);
        if (!row.Existing) {
            EXPECT_EQ(Manager()->_playFabUserIdentifier.value_or(""), player);
            // The handler's save reached the backend.
            EXPECT_TRUE(backend.UserData(player, "GameData").has_value());
            EXPECT_GE(Count("Data Send to PlayFab Server Sucessfully"), 1u);
        }
        if (row.DisplayNames > 0) {
            EXPECT_EQ(Count("Update Player Name ErrorInvalidParams"), 1u);  // nothing names it
        }
        if (row.Statistics > 0) {
            EXPECT_EQ(Count("Stats Updated Succesfully"), row.Statistics);
            EXPECT_EQ(backend.Statistic(player, "TotalScore"), 0);
            // The statistic write and the leaderboard read race: the board may come before the score.
            EXPECT_NE(Manager()->_isLeaderboardReady, Count("Leader Board is Empty") == 1);
        } else {
            EXPECT_EQ(Count("Leader Board is Empty"), 1u);
            EXPECT_FALSE(Manager()->_isLeaderboardReady);
        }
        if (row.Existing) {
            // The two fetches race the save that the same login sends: one the backend serves before the
            // save finds no data at all; after it, the progress fetch merges the save and the purchases
            // fetch finds no key of its own, both without that message.
            std::size_t beforeTheSave = 0;
            for (const backend_emulator::ReceivedCall& call : backend.Received()) {
                if (call.Name == "UpdateUserData") break;
                beforeTheSave += call.Name == "GetUserData" ? 1 : 0;
            }
            EXPECT_EQ(Count("Null/NO Data Fetching from Server..."), beforeTheSave)
                << testing::PrintToString(Messages());
        }
        EXPECT_EQ(Manager()->TitleID, kTitle);
        session.reset();  // before its backend goes
    }
}

TEST_F(PlayFabManagerTest, TheLoginErrorHandlersLogTheirMessagesAndClearIsLogin) {
    struct Case {
        const char* Name;
        Settings Use;
        std::vector<std::string> InOrder;
        std::vector<std::string> Absent;
    };
    const Case cases[] = {
        {"custom id",
         {.PC = true, .TitleId = "WRONG"},
         {"Custom Login ErrorInvalidTitleId"},
         {"Andriod Login Failed"}},
        {"android device",
         {.Andriod = true, .TitleId = "WRONG"},
         {"Andriod Login Failed", "Error is Invalid title id"},
         {}},
        {"game services",
         {.iOS = true, .TitleId = "WRONG"},
         {"Error is Invalid title id"},
         {"Andriod Login Failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteSettings(c.Use);
        Boot("device-1", "gc-1");
        Manager()->IsLogin = true;  // as after an earlier login of the run
        Settle();
        EXPECT_FALSE(Manager()->IsLogin);
        ExpectInOrder(c.InOrder);
        for (const std::string& message : c.Absent) EXPECT_EQ(Count(message), 0u) << message;
        EXPECT_EQ(Count("User Created First Time"), 0u);
    }
    EXPECT_EQ(emulator.CountOf("GetLeaderboard"), 0u);
}

TEST_F(PlayFabManagerTest, AFailedGameServicesSignInLogsLoginFailedAndSendsNoLogin) {
    WriteSettings({.iOS = true});
    Boot("device-1");  // sign-in is refused by default
    Settle();
    EXPECT_EQ(Count("Login failed"), 1u);
    EXPECT_EQ(emulator.CountOf("LoginWithGameCenter"), 0u);
    EXPECT_EQ(Manager()->DeviceId, "device-1");
    EXPECT_EQ(Manager()->iOSDeviceRequest.DeviceModel, "Pixel 7");
    EXPECT_EQ(Manager()->iOSDeviceRequest.OS, "Android 14");
}

TEST_F(PlayFabManagerTest, TheRemoteSaveMergesByTheMaximumAndIsSavedAgain) {
    const std::string player = emulator.CreatePlayer("AndroidDeviceId", "device-1");
    emulator.SetUserData(player, "GameData", Document(500, 1, {0, 1, 0, 0, 0, 0}));
    SeedPrefs([](host::Preferences& p) { p.SetString("GameData", Document(300, 3, {1, 0, 0, 0, 0, 0})); });
    WriteSettings({.Andriod = true});
    Boot("device-1");
    Frame();  // the first frame restores the local copy
    EXPECT_EQ(Data().TotalCoins, 300);
    Settle();
    EXPECT_EQ(Data().TotalCoins, 500);
    EXPECT_EQ(Data().LevelCompleted, 3);
    EXPECT_EQ(Data().Glasses, (std::vector<int>{1, 1, 0, 0, 0, 0}));
    const Json remote = Json::parse(emulator.UserData(player, "GameData").value_or("null"), nullptr, false);
    EXPECT_EQ(remote.value("TotalCoins", 0), 500);
    EXPECT_EQ(remote.value("LevelCompleted", 0), 3);
    const Json local = SavedLocally();
    EXPECT_EQ(local.value("TotalCoins", 0), 500);
}

TEST_F(PlayFabManagerTest, ALongerRemoteGlassesArrayMergesItsCommonPrefixAndTheSaveStillRuns) {
    const std::string player = emulator.CreatePlayer("AndroidDeviceId", "device-1");
    Json remote = Json::parse(Document(50, 0, {1, 0, 1, 0, 0, 0, 1, 1}));
    remote["Caps"] = {1, 1, 1, 1, 1, 1};
    emulator.SetUserData(player, "GameData", remote.dump());
    WriteSettings({.Andriod = true});
    Boot("device-1");
    Settle();
    EXPECT_EQ(Data().Glasses, (std::vector<int>{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Data().Caps, (std::vector<int>{0, 0, 0, 0, 0, 0}));  // the merge stopped before them
    EXPECT_EQ(Data().TotalCoins, 50);
    EXPECT_EQ(session->host.Log.Count(host::LogLevel::Warning, "Glasses[6]"), 1u);
    const Json saved = Json::parse(emulator.UserData(player, "GameData").value_or("null"), nullptr, false);
    EXPECT_EQ(saved["Glasses"],
              Json({1, 0, 1, 0, 0, 0}));  // the save after the merge overwrote the remote copy
    EXPECT_EQ(SavedLocally()["Glasses"], Json({1, 0, 1, 0, 0, 0}));
}

TEST_F(PlayFabManagerTest, RemoteInAppPurchasesDataOnlyLogsAndSaves) {
    const std::string player = emulator.CreatePlayer("AndroidDeviceId", "device-1");
    emulator.SetUserData(player, "InAppPurchasesData", R"({"TotalCoins": 99999, "LevelCompleted": 7})");
    WriteSettings({.Andriod = true});
    Boot("device-1");
    Frame();
    const Json before = Data().ToJson();
    const std::size_t writes = emulator.CountOf("UpdateUserData");
    Settle();
    EXPECT_EQ(Data().ToJson(), before);
    EXPECT_EQ(Count("Updating Data From Server"), 1u);
    EXPECT_EQ(emulator.CountOf("UpdateUserData") - writes, 1u);
    EXPECT_EQ(Count("Null/NO Data Fetching from Server..."), 0u);  // the answers held data, just not GameData
    EXPECT_EQ(Json::parse(emulator.UserData(player, "GameData").value_or("null")), before);
}

TEST_F(PlayFabManagerTest, NoSavedPreferenceAtStartUpRestoresNothing) {
    WriteSettings({});
    Boot();
    Settle();
    EXPECT_EQ(Count("Updating Data From Server"), 0u);
    EXPECT_EQ(emulator.Received().size(), 0u);
    EXPECT_FALSE(session->host.Prefs().HasKey("GameData"));
}

TEST_F(PlayFabManagerTest, TheLocalCopyIsRestoredAtStartUpAndItsSaveBeforeLoginFailsQuietly) {
    SeedPrefs([](host::Preferences& p) { p.SetString("GameData", Document(700, 4)); });
    WriteSettings({});
    Boot();
    Frame();
    EXPECT_EQ(Data().TotalCoins, 700);
    EXPECT_EQ(Data().LevelCompleted, 4);
    ExpectInOrder({"Updating Data From Server"});
    Settle();
    EXPECT_EQ(Count("Data Send to PlayFab Server Sucessfully"), 0u);
    EXPECT_EQ(emulator.Received().size(), 0u);  // no session: the client refuses before sending
}

TEST_F(PlayFabManagerTest, SendGameDataStoresTheDocumentLocallyAndRemotely) {
    WriteSettings({.PC = true});
    Boot();
    Settle();
    ASSERT_TRUE(Manager()->IsLogin);
    Data().TotalCoins = 1234;
    Data().Glasses[2] = 1;
    const std::string document = Data().ToJson().dump();
    Manager()->SendGameData();
    Settle();
    ExpectInOrder({document, "Data Send to PlayFab Server Sucessfully"});
    const std::string player = emulator.PlayerOf("CustomId", "shared-custom-id").value_or("");
    EXPECT_EQ(emulator.UserData(player, "GameData"), document);
    EXPECT_EQ(SavedLocally().dump(), document);  // flushed: the store keeps nothing unflushed on close
}

TEST_F(PlayFabManagerTest, AGarbageLocalCopyNeverLowersProgressAndIsOverwrittenByTheSave) {
    SeedPrefs([](host::Preferences& p) {
        p.SetString("GameData", R"({"LevelCompleted": 5, "TotalCoins": "lots)");
    });
    WriteSettings({});
    Boot();
    Frame();
    EXPECT_EQ(Data().TotalCoins, 0);
    EXPECT_EQ(session->host.Log.Count(host::LogLevel::Warning, "not JSON"), 1u);
    EXPECT_EQ(SavedLocally().value("TotalCoins", -1), 0);
}

TEST_F(PlayFabManagerTest, TheBackendFailingInEveryWayLeavesTheGamePlayingAndTheLocalProgressIntact) {
    struct Case {
        const char* Name;
        Failure Fail;
        std::string ErrorIs;  // the Android handler's second message
    };
    const Case cases[] = {
        {"refused",
         {FailureMode::Refuse, "AccountBanned"},
         "Error is The account making this request is currently banned"},
        {"throttled", {FailureMode::Throttle}, "Error is The rate of requests from this client is too high"},
        {"500", {FailureMode::InternalError}, "Error is An internal server error occurred"},
        {"503", {FailureMode::Unavailable}, "Error is The service is currently unavailable"},
        {"garbage",
         {FailureMode::Garbage},
         "Error is the answer to LoginWithAndroidDeviceID (HTTP 200) is not a JSON object"},
        {"not JSON",
         {FailureMode::NotJson},
         "Error is the answer to LoginWithAndroidDeviceID (HTTP 502) is not a JSON object"},
        {"wrong types", {FailureMode::WrongTypes}, ""},
        {"no answer", {FailureMode::NoAnswer}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        prefs = content.Dir() / ("prefs-" + std::to_string(n++));
        SeedPrefs([](host::Preferences& p) {
            p.SetString("GameData", Document(300, 2, {0, 0, 1, 0, 0, 0}));
        });
        emulator.Fail("*", c.Fail);
        WriteSettings({.Andriod = true});
        Boot("device-1");
        Settle();
        const std::int64_t frames = session->engine.GetTime().FrameCount;
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_EQ(session->engine.GetTime().FrameCount, frames + 10);
        EXPECT_FALSE(Manager()->IsLogin);
        ExpectInOrder({"Andriod Login Failed"});
        if (!c.ErrorIs.empty()) ExpectInOrder({c.ErrorIs});
        EXPECT_EQ(Data().TotalCoins, 300);
        EXPECT_EQ(Data().LevelCompleted, 2);
        EXPECT_EQ(Data().Glasses[2], 1);
        const Json local = SavedLocally();
        EXPECT_EQ(local.value("TotalCoins", 0), 300);
        EXPECT_EQ(local.value("LevelCompleted", 0), 2);
        emulator.ClearFailures();
    }
}

TEST_F(PlayFabManagerTest, FailuresAfterLoginLogTheirHandlersMessages) {
    struct Case {
        const char* Call;
        bool Existing;
        std::vector<std::string> InOrder;
        std::string Absent;
    };
    const Case cases[] = {
        {"GetUserData", true, {"Failed to Fetch Data From Server", "Failed to Fetch Data From Server"}, ""},
        {"UpdatePlayerStatistics",
         true,
         {"Sending Stat Failed/Client/UpdatePlayerStatistics: The service is currently unavailable"},
         ""},
        {"GetLeaderboard",
         true,
         {"LeaderBoard Failed", "/Client/GetLeaderboard: The service is currently unavailable"},
         ""},
        {"UpdateUserData", false, {"User Created First Time"}, "Data Send to PlayFab Server Sucessfully"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Call);
        prefs = content.Dir() / ("prefs-" + std::to_string(n));
        const std::string device = "device-" + std::to_string(n++);
        if (c.Existing) emulator.CreatePlayer("AndroidDeviceId", device);
        SeedPrefs([](host::Preferences& p) { p.SetString("GameData", Document(300, 2)); });
        emulator.Fail(c.Call, {FailureMode::Unavailable});
        WriteSettings({.Andriod = true});
        Boot(device);
        Settle();
        EXPECT_TRUE(Manager()->IsLogin);
        ExpectInOrder(c.InOrder);
        if (!c.Absent.empty()) {
            EXPECT_EQ(Count(c.Absent), 0u);
        }
        EXPECT_EQ(SavedLocally().value("TotalCoins", 0), 300);
        emulator.ClearFailures();
    }
}

TEST_F(PlayFabManagerTest, TheSessionTicketNeverReachesTheLog) {
    WriteSettings({.PC = true, .Andriod = true});
    SeedPrefs([](host::Preferences& p) { p.SetInt("SetPlayerName", 1); });
    Boot();
    Settle();
    const std::vector<std::string> tickets = emulator.IssuedTickets();
    ASSERT_EQ(tickets.size(), 2u);
    for (const std::string& message : Messages()) {
        for (const std::string& ticket : tickets)
            EXPECT_EQ(message.find(ticket), std::string::npos) << message;
    }
}

TEST_F(PlayFabManagerTest, ASecondManagerLeavesTheFirstRegisteredAndSurvivesSceneLoads) {
    WriteSettings({});
    Boot();
    PlayFabManager* first = Manager();
    ASSERT_NE(first, nullptr);
    engine::Object& copy = session->engine.CreateObject("LateCopy");
    copy.AddComponent<PlayFabManager>();
    EXPECT_EQ(Manager(), first);
    ASSERT_TRUE(session->engine.LoadSceneNow("Empty"));
    EXPECT_EQ(Manager(), nullptr);  // the registered one went with its scene
    EXPECT_NE(session->engine.Find("LateCopy"), nullptr);
}

TEST_F(PlayFabManagerTest, AnswersForADestroyedManagerAreDropped) {
    WriteSettings({.PC = true});
    Boot();
    Frame();  // the login is on its way
    ASSERT_TRUE(session->engine.LoadSceneNow("Empty"));
    session->host.Log.Clear();
    Settle();
    EXPECT_EQ(Messages().size(), 0u);
    EXPECT_EQ(emulator.CountOf("GetLeaderboard"), 0u);
}

TEST_F(PlayFabManagerTest, WithoutSettingsItLogsAnErrorAndMakesNoLogin) {
    Boot();
    Settle();
    EXPECT_EQ(session->host.Log.Count(host::LogLevel::Error, "PlayFabManager has no settings"), 1u);
    EXPECT_EQ(emulator.Received().size(), 0u);
}

TEST(PlayFabManagerLeaderboard, ReadsEveryEntryInAnswerOrder) {
    host::GetLeaderboardResult result;
    result.Leaderboard = std::vector<host::PlayerLeaderboardEntry>{
        {"A1", std::string("Ann"), 900, 0,
         host::PlayerProfileModel{"A1", "Ann", std::string("AndroidDevice")}},
        {"B2", std::nullopt, 120, 1, std::nullopt},
    };
    const std::vector<game::PlayerData> players = PlayFabManager::ReadLeaderboard(result);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].DisplayName, "Ann");
    EXPECT_EQ(players[0].PlayerFabId, "A1");
    EXPECT_EQ(players[0].Score, 900);
    EXPECT_EQ(players[0].origination, "AndroidDevice");
    EXPECT_EQ(players[1].DisplayName, "");
    EXPECT_EQ(players[1].Position, 1);
    EXPECT_FALSE(players[1].origination.has_value());
    EXPECT_TRUE(PlayFabManager::ReadLeaderboard({}).empty());
}

}  // namespace
