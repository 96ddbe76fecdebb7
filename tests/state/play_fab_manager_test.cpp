/*
 * Runs the game against a scripted backend and checks that the cloud save manager logs in, merges
 * the local and cloud documents, and uploads without losing progress. A typical test seeds
 * preferences and backend data, writes the settings, calls Boot() to load a scene, then lets
 * Settle() answer the waiting calls or answers them one by one to choose their order. The backend
 * and preferences belong to the fixture and outlive each run, so a second Boot() acts as the next
 * start on the same device. Results are read in three places: the record in memory, the flushed
 * preferences and the backend's stored data. The last test swaps the script for real sockets and a
 * local emulator.
 */
#include "state/play_fab_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend_emulator/backend_emulator.hpp"
#include "engine/engine.hpp"
#include "game/register_game.hpp"
#include "host/preference_values.hpp"
#include "platform/common/curl_http.hpp"
#include "platform/common/rest_backend.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/headless/scripted_backend.hpp"
#include "platform/headless/scripted_http.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

namespace {

using game::PlayFabManager;
using platform::ScriptedBackend;
using platform::ScriptedHttp;
using Json = nlohmann::json;

// The scripted backend is built for this title, so settings that carry another one, such as
// "WRONG", have their logins refused.
constexpr const char* kTitle = "ZEMKO";
// The scene's JsonURL and the scripted answer both use this constant; if they differed, the answer
// would find no waiting request.
constexpr const char* kConfigUrl = "https://config.test/uc?export=download&id=zemko";
// Preference keys under which a document that could not be merged whole is kept as it came: this
// one for the device's copy, the next for the backend's.
constexpr const char* kUnreadableLocal = "GameData.unreadable";
constexpr const char* kUnreadableCloud = "GameData.cloud-unreadable";

// A store that remembers what its last Flush made durable: what a crash, or the next run, would find.
class DurablePrefs final : public host::Preferences {
public:
    // Reads see the live values, flushed or not, as the running game does. Tests that ask what
    // survives must go through Durable() instead.
    int GetInt(std::string_view key, int fallback) const override { return live_.GetInt(key, fallback); }
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return live_.GetString(key, fallback);
    }
    bool HasKey(std::string_view key) const override { return live_.Has(key); }
    void SetInt(std::string_view key, int value) override { live_.Set(key, value); }
    void SetString(std::string_view key, std::string_view value) override {
        live_.Set(key, std::string(value));
    }
    void DeleteKey(std::string_view key) override { live_.Erase(key); }
    // The whole live set is copied, so a deleted key disappears from the durable set here too, and
    // not before.
    bool Flush() override {
        durable_ = live_;
        return true;
    }
    // A new run starts from what was flushed.
    void Reopen() { live_ = durable_; }
    const host::PreferenceValues& Durable() const { return durable_; }

private:
    // Two full sets of values: the game reads and writes this one, and the other changes only in
    // Flush().
    host::PreferenceValues live_;
    host::PreferenceValues durable_;
};

// One run of the game on the headless host, with scripted HTTP and the fixture's backend and preferences,
// which outlive it as the player's device and the cloud do.
struct GameRun {
    // The engine is built from Services(), which reads host and http. That works because both are
    // declared before engine and so are already constructed; moving engine above them would break
    // it. On destruction the engine goes first, while they still exist.
    GameRun(host::Preferences& prefs, host::Backend& backend, const std::filesystem::path& content)
        : engine(Services(prefs, backend), engine::EngineConfig{.ContentDir = content}) {
        game::RegisterGame(engine.Classes());
    }
    // Takes the headless host's services and replaces three of them. Only pointers are stored, so
    // the preferences and backend passed in must outlive the run.
    host::Services Services(host::Preferences& prefs, host::Backend& backend) {
        host::Services s = host.Services();
        s.Prefs = &prefs;
        s.Http = &http;
        s.Backend = &backend;
        return s;
    }
    platform::HeadlessHost host;
    ScriptedHttp http;
    engine::Engine engine;
};

// The three flags choose the login: PC the custom id, Andriod the device id, iOS game services.
// With all of them false, as by default, no login is sent, which the device-only tests rely on.
// More than one may be on at once, as in the loopback test.
struct Settings {
    bool PC = false;
    bool Andriod = false;
    bool iOS = false;
    std::string TitleId = kTitle;
    std::string CustomId = "shared-custom-id";
};

// What the merge promises to keep: counts, ownerships and the stars of mode 0, by level.
struct Progress {
    // The defaults describe a record without progress, so Progress{} is also the expected result
    // when a fresh install never gets to read the cloud.
    int Levels = 0;
    int Coins = 0;
    std::vector<int> Glasses = {0, 0, 0, 0, 0, 0};
    std::vector<int> Caps = {0, 0, 0, 0, 0, 0};
    // Eight levels of three slots each; the merge tests use a ninth level and a fourth slot as
    // entries that have no place.
    std::vector<std::vector<int>> Stars = std::vector<std::vector<int>>(8, {0, 0, 0});

    // ModeStars needs its extra braces: they make an array holding one mode object. With one pair
    // fewer it would be an object, and the at(0) in Of() would throw.
    Json ToJson() const {
        Json levels = Json::array();
        for (const auto& slots : Stars) levels.push_back({{"Stars", slots}});
        return {{"LevelCompleted", Levels},
                {"TotalCoins", Coins},
                {"Glasses", Glasses},
                {"Caps", Caps},
                {"ModeStars", {{{"Stars", levels}}}}};
    }
    // Of a document the game wrote; anything else reads as no progress at all (-1).
    static Progress Of(const Json& d) {
        // Starts from -1 and empty arrays, values that no expected Progress here has. A null or
        // unparsable document therefore fails the comparison instead of passing for a player with
        // nothing.
        Progress p{-1, -1, {}, {}, {}};
        if (!d.is_object()) return p;
        // The fallback covers an absent member only. A member of the wrong type makes value()
        // throw, which fails the test.
        p.Levels = d.value("LevelCompleted", -1);
        p.Coins = d.value("TotalCoins", -1);
        p.Glasses = d.value("Glasses", std::vector<int>{});
        p.Caps = d.value("Caps", std::vector<int>{});
        const Json modes = d.value("ModeStars", Json::array());
        // Only mode 0 is compared, with all the levels and slots it holds, so a surplus level left
        // in a saved document shows up as a difference.
        if (!modes.empty()) {
            for (const Json& level : modes.at(0).at("Stars")) p.Stars.push_back(level.at("Stars"));
        }
        return p;
    }
    // Compares the arrays by length as well as by value, so an entry too many or too few counts as
    // a mismatch.
    bool operator==(const Progress&) const = default;
};

// GoogleTest finds this function by its name and argument type, and a failed comparison then
// prints the two documents instead of raw bytes.
void PrintTo(const Progress& p, std::ostream* os) {
    *os << p.ToJson().dump();
}

// Keeps the backend and preferences apart from the run, so that one test can start the game
// several times over the same account and device.
class PlayFabManagerTest : public testing_support::ContentHolder, public ::testing::Test {
protected:
    PlayFabManagerTest() : backend(kTitle) {
        testing_support::ResetGameStatics();
        content.CopyFromGame("data/GameData.json");
        content.Scene("Cloud", R"({"objects": [{"name": "PlayFab", "components": [
            {"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
        // The raw string is split around the constant so that the component asks for exactly the
        // address the test later answers.
        content.Scene("CloudAndConfig", std::string(R"({"objects": [{"name": "PlayFab", "components": [
            {"type": "PlayFabManager", "fields": {"Gdata": "GameData"}},
            {"type": "ServerCalling", "fields": {"GData": "GameData", "JsonURL": ")") +
                                            kConfigUrl + R"("}}]}]})");
        content.Scene("Empty", R"({"objects": []})");
    }
    // Ends the engine first, while the backend, the preferences and the content directory it uses
    // are still there.
    ~PlayFabManagerTest() override { run.reset(); }

    void WriteSettings(const Settings& s) {
        // BackendUrl may be a dummy because each run gets its backend object directly through the
        // services.
        content.Write("data/Settings.json", Json{{"TitleId", s.TitleId},
                                                 {"CustomId", s.CustomId},
                                                 {"BackendUrl", "http://unused.invalid"},
                                                 {"JsonURL", ""},
                                                 {"PC", s.PC},
                                                 {"Andriod", s.Andriod},
                                                 {"iOS", s.iOS}}
                                                .dump());
    }
    // Preferences as an earlier run would have left them.
    void SeedPrefs(const std::function<void(host::Preferences&)>& write) {
        // Boot() goes back to the last flush, so seeded values that were written but not flushed
        // would be gone before the game could read them.
        write(prefs);
        prefs.Flush();
    }
    // Starts a run of the game whose device is `device` (the Android id) and, when given, signs in to game
    // services. The backend keeps its accounts and data; its client session starts afresh.
    GameRun& Boot(const std::string& device = "device-1", const std::string& gameServicesId = "",
                  const std::string& scene = "Cloud") {
        // The order matters. The old run ends first, so a flush it makes on the way out still
        // counts; then unflushed writes are dropped, and only then does the new engine get the
        // store. The preferences object stays the same throughout, since runs hold a pointer to
        // it.
        run.reset();
        prefs.Reopen();
        backend.Restart();
        run = std::make_unique<GameRun>(prefs, backend, content.Dir());
        run->host.Device.SetInfo({device, "Pixel 7", "Android 14"});
        // Without an id the device keeps its default, a refused sign-in, so game services tests
        // that need a login must pass one.
        if (!gameServicesId.empty()) run->host.Device.SetAuthenticationResult(true, gameServicesId);
        // The scene is loaded but no frame has run yet. Tests use this gap to change the manager,
        // for example to set IsLogin, before the first Tick.
        EXPECT_TRUE(run->engine.LoadSceneNow(scene));
        return *run;
    }
    void Frame() { run->engine.Tick(1.0 / 60); }
    // Every call answered as it comes, for as many frames as the longest chain of calls needs.
    void Settle() {
        // The automatic answers stay on when this returns. A test that wants to hold calls later
        // in the same run has to switch them off again, as the one about saves in flight does.
        backend.AnswerEverything(true);
        for (int i = 0; i < 20; ++i) Frame();
        // A call still waiting here means the chain is longer than twenty frames or keeps
        // repeating, and checks made afterwards would look at a half-finished state.
        EXPECT_TRUE(backend.Waiting().empty());
    }
    // Null once the registered manager's scene is gone. Data() dereferences it unchecked, so it
    // may be used only while a manager is alive.
    PlayFabManager* Manager() { return PlayFabManager::Instance.Get(); }
    game::GameData& Data() { return *Manager()->Gdata; }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& line : run->host.Log.Lines()) out.push_back(line.Message);
        return out;
    }
    // Counts messages that equal the text entirely, not those that merely contain it. A message
    // built from two parts must be given joined, as in "Custom Login ErrorInvalidTitleId".
    std::size_t Count(const std::string& message) const {
        std::size_t n = 0;
        for (const auto& line : run->host.Log.Lines()) n += line.Message == message ? 1 : 0;
        return n;
    }
    // These exact messages were logged in this order, others possibly in between.
    void ExpectInOrder(const std::vector<std::string>& expected) const {
        // Walks the log once with a single position that moves past each match. A message listed
        // twice must therefore have been logged twice, which the failed data reads use.
        const std::vector<std::string> logged = Messages();
        std::size_t at = 0;
        for (const std::string& message : expected) {
            while (at < logged.size() && logged[at] != message) ++at;
            // A fatal failure leaves only this helper; the calling test goes on with its other
            // checks.
            ASSERT_LT(at, logged.size()) << "missing, or out of order: " << message << "\n"
                                         << testing::PrintToString(logged);
            ++at;
        }
    }
    // Caps and ModeStars are left out on purpose of being partial: the record must keep its own
    // values for members a document lacks.
    static std::string Document(int coins, int levels, std::vector<int> glasses = {0, 0, 0, 0, 0, 0}) {
        return Json{{"LevelCompleted", levels}, {"TotalCoins", coins}, {"Glasses", glasses}}.dump();
    }
    // The save document as the last flush left it on the device.
    Json SavedLocally() const {
        // Parses without exceptions. An absent key gives a JSON null and a broken text a discarded
        // value; Progress::Of() accepts both, but calling value() directly on either throws, so
        // tests that do so expect a real document.
        return Json::parse(prefs.Durable().GetString("GameData", "null"), nullptr, false);
    }
    // Looks into the backend's storage directly, so the check adds no call to the counts and does
    // not depend on a login.
    Json SavedRemotely(const std::string& player) const {
        return Json::parse(backend.UserData(player, "GameData").value_or("null"), nullptr, false);
    }

    ScriptedBackend backend;
    DurablePrefs prefs;
    std::unique_ptr<GameRun> run;
};

// Every row of the login result tables, for new and existing accounts, named or not.
TEST_F(PlayFabManagerTest, EachLoginPathTakesTheStepsOfItsResultTable) {
    // Twelve rows cover three logins, each with a new or existing account and with or without the
    // naming preference. Each row lists messages that must appear in order, messages that must not
    // appear, and how many writes reach the backend.
    enum class Login { Custom, Android, GameServices };
    struct Row {
        const char* Name;
        Login Via;
        bool Existing;
        bool Named;
        std::vector<std::string> InOrder;
        std::vector<std::string> Absent;
        // A custom id login writes the statistic for new accounts too, while the two device logins
        // write it only for existing ones.
        std::size_t Statistics;  // statistic writes that reached the backend
        std::size_t DisplayNames;
    };
    const std::string created = "User Created First Time";
    const std::string existing = "User was Already Created";
    const std::string naming = "Setting player display name";
    const std::string panel = "Poping Out Naming Pannel";
    const std::string hello = "HELOOOOOOOOOOOOOOO";
    const std::string board = "HELOOOOOOO WORLD";
    // Naming differs between the logins. With the preference set, both device logins send the
    // display name for any account, but a custom id login sends it only for a new one, so "custom
    // id, existing, named" expects no naming and no display name call.
    const Row rows[] = {
        {"device, new, named", Login::Android, false, true, {created, naming, board}, {panel}, 0, 1},
        {"device, new, not named", Login::Android, false, false, {created, panel, board}, {naming}, 0, 0},
        {"device, existing, named",
         Login::Android,
         true,
         true,
         {existing, naming, board},
         {panel, created},
         1,
         1},
        {"device, existing, not named",
         Login::Android,
         true,
         false,
         {existing, panel, board},
         {naming},
         1,
         0},
        {"game services, new, named",
         Login::GameServices,
         false,
         true,
         {created, naming, board},
         {panel},
         0,
         1},
        {"game services, new, not named",
         Login::GameServices,
         false,
         false,
         {created, panel, board},
         {naming},
         0,
         0},
        {"game services, existing, named",
         Login::GameServices,
         true,
         true,
         {existing, naming, board},
         {panel},
         1,
         1},
        {"game services, existing, not named",
         Login::GameServices,
         true,
         false,
         {existing, panel, board},
         {naming},
         1,
         0},
        {"custom id, new, named", Login::Custom, false, true, {created, naming, board}, {hello, panel}, 1, 1},
        {"custom id, new, not named",
         Login::Custom,
         false,
         false,
         {created, hello, board},
         {naming, panel},
         1,
         0},
        {"custom id, existing, named",
         Login::Custom,
         true,
         true,
         {existing, board},
         {naming, hello, panel},
         1,
         0},
        {"custom id, existing, not named",
         Login::Custom,
         true,
         false,
         {existing, board},
         {naming, hello, panel},
         1,
         0},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The same id serves as custom id, device id and game services id, so whichever login the
        // row's settings select, the account is found under it.
        const std::string id = "row-" + std::to_string(n++);
        run.reset();
        prefs = DurablePrefs();
        backend.Reset();  // of its own: the leaderboard holds only this player
        Settings settings;
        settings.PC = row.Via == Login::Custom;
        settings.Andriod = row.Via == Login::Android;
        settings.iOS = row.Via == Login::GameServices;
        settings.CustomId = id;
        WriteSettings(settings);
        // Selects the kind under which the backend files the account. It must match the login the
        // settings switch on, or an existing player would look new.
        const char* kind = row.Via == Login::Custom    ? "CustomId"
                           : row.Via == Login::Android ? "AndroidDeviceId"
                                                       : "GameCenter";
        // Created without any data, so the reads after login are answered but find nothing.
        if (row.Existing) backend.CreatePlayer(kind, id);
        // "Named" means only that this preference is set on the device; it says nothing about the
        // account in the backend.
        if (row.Named) SeedPrefs([](host::Preferences& p) { p.SetInt("SetPlayerName", 1); });
        Boot(id, id);
        Settle();

        ASSERT_NE(Manager(), nullptr);
        EXPECT_TRUE(Manager()->IsLogin);
        ExpectInOrder(row.InOrder);
        for (const std::string& message : row.Absent) EXPECT_EQ(Count(message), 0u) << message;
        EXPECT_EQ(backend.CountOf("UpdatePlayerStatistics"), row.Statistics);
        EXPECT_EQ(backend.CountOf("UpdateUserTitleDisplayName"), row.DisplayNames);
        // An existing account is read twice, once for GameData and once for InAppPurchasesData. A
        // new one has nothing to read, so its save need not wait for a merge.
        EXPECT_EQ(backend.CountOf("GetUserData"), row.Existing ? 2u : 0u);
        EXPECT_EQ(backend.CountOf("GetLeaderboard"), 1u);
        const std::string player = backend.PlayerOf(kind, id).value_or("");
        // The manager keeps the player's identifier for new accounts only; for existing ones it
        // stays empty.
        EXPECT_EQ(Manager()->_playFabUserIdentifier.has_value(), !row.Existing);
        if (!row.Existing) {
            EXPECT_EQ(Manager()->_playFabUserIdentifier.value_or(""), player);
        }
        // A new account's handler saves; an existing one's device handler saves only when naming (the held
        // save goes up once its empty "GameData" read is answered).
        const bool saved = !row.Existing || (row.Named && row.Via != Login::Custom);
        // For example, an existing named player on a device login ends with a saved document, but
        // the same player on a custom id login does not.
        EXPECT_EQ(backend.UserData(player, "GameData").has_value(), saved);
        EXPECT_EQ(Count("Data Send to PlayFab Server Sucessfully") > 0, saved);
        if (saved) {
            // Both places must hold the same whole document, so no field is written to one copy
            // only.
            EXPECT_EQ(SavedRemotely(player), SavedLocally());
        }
        if (row.DisplayNames > 0) {
            EXPECT_EQ(Count("Update Player Name ErrorInvalidParams"), 1u);  // nothing names it
        }
        // The statistic, when written, is served before the board is read; an empty board is a board too.
        EXPECT_TRUE(Manager()->_isLeaderboardReady);
        EXPECT_EQ(Count("Leader Board is Empty"), 0u);
        if (row.Statistics > 0) {
            // The score is the coin count, and no row gives the player coins, so a written
            // statistic holds 0.
            EXPECT_EQ(backend.Statistic(player, "TotalScore"), 0);
        }
        // Both fetches are served before anything is uploaded: neither finds data.
        EXPECT_EQ(Count("Null/NO Data Fetching from Server..."), row.Existing ? 2u : 0u);
        EXPECT_EQ(Manager()->TitleID, kTitle);
    }
}

// Each login path is refused for its title id. The rows check which handler answered by its
// messages, and that the flag set by hand beforehand is cleared again.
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
        // The game services id lets the sign-in on the device succeed, so the iOS row gets as far
        // as the backend login and fails there. Without it the failure would come one step
        // earlier.
        Boot("device-1", "gc-1");
        Manager()->IsLogin = true;  // as after an earlier login of the run
        Settle();
        EXPECT_FALSE(Manager()->IsLogin);
        ExpectInOrder(c.InOrder);
        for (const std::string& message : c.Absent) EXPECT_EQ(Count(message), 0u) << message;
        EXPECT_EQ(Count("User Created First Time"), 0u);
    }
    // Taken after all the rows: a refused login must not go on to ask for the leaderboard.
    EXPECT_EQ(backend.CountOf("GetLeaderboard"), 0u);
}

// With no game services id the sign-in is refused before a backend login can be made. The device
// id, model and system are filled in all the same, as the last three checks show.
TEST_F(PlayFabManagerTest, AFailedGameServicesSignInLogsLoginFailedAndSendsNoLogin) {
    WriteSettings({.iOS = true});
    Boot("device-1");  // sign-in is refused by default
    Settle();
    EXPECT_EQ(Count("Login failed"), 1u);
    EXPECT_EQ(backend.CountOf("LoginWithGameCenter"), 0u);
    EXPECT_EQ(Manager()->DeviceId, "device-1");
    EXPECT_EQ(Manager()->iOSDeviceRequest.DeviceModel, "Pixel 7");
    EXPECT_EQ(Manager()->iOSDeviceRequest.OS, "Android 14");
}

// Each value takes the larger side: coins max(300, 500) = 500, levels max(3, 1) = 3, and glasses
// entry by entry, {1,0,...} with {0,1,...} giving {1,1,...}. Neither document wins as a whole.
TEST_F(PlayFabManagerTest, TheRemoteSaveMergesByTheMaximumAndIsSavedAgain) {
    const std::string player = backend.CreatePlayer("AndroidDeviceId", "device-1");
    backend.SetUserData(player, "GameData", Document(500, 1, {0, 1, 0, 0, 0, 0}));
    SeedPrefs([](host::Preferences& p) { p.SetString("GameData", Document(300, 3, {1, 0, 0, 0, 0, 0})); });
    WriteSettings({.Andriod = true});
    Boot("device-1");
    // No call has been answered yet, so the 300 coins below can only have come from the device.
    Frame();  // the first frame restores the local copy
    EXPECT_EQ(Data().TotalCoins, 300);
    Settle();
    EXPECT_EQ(Data().TotalCoins, 500);
    EXPECT_EQ(Data().LevelCompleted, 3);
    EXPECT_EQ(Data().Glasses, (std::vector<int>{1, 1, 0, 0, 0, 0}));
    const Json remote = SavedRemotely(player);
    EXPECT_EQ(remote.value("TotalCoins", 0), 500);
    EXPECT_EQ(remote.value("LevelCompleted", 0), 3);
    // The merged result must go back to both places; otherwise the device or the cloud would still
    // hold its older half.
    EXPECT_EQ(SavedLocally(), remote);
    // The statistic sent at login held the 300 from before the merge; the one after it holds 500.
    EXPECT_EQ(backend.CountOf("UpdatePlayerStatistics"), 2u);
    EXPECT_EQ(backend.Statistic(player, "TotalScore"), 500);
    // A document merged in full is not set aside. The key would be there only if something in it
    // had been left out.
    EXPECT_FALSE(prefs.Durable().Has(kUnreadableCloud));
}

// The cloud lists eight glasses and the record has room for six. Entries 0 to 5 merge, so
// {1,0,1,0,0,0,1,1} becomes {1,0,1,0,0,0}, while entries 6 and 7 are reported.
TEST_F(PlayFabManagerTest, ALongerRemoteGlassesArrayMergesItsCommonPrefixAndTheRestOfTheDocument) {
    const std::string player = backend.CreatePlayer("AndroidDeviceId", "device-1");
    Json remote = Json::parse(Document(50, 0, {1, 0, 1, 0, 0, 0, 1, 1}));
    remote["Caps"] = {1, 1, 1, 1, 1, 1};
    backend.SetUserData(player, "GameData", remote.dump());
    WriteSettings({.Andriod = true});
    Boot("device-1");
    Settle();
    EXPECT_EQ(Data().Glasses, (std::vector<int>{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Data().Caps, (std::vector<int>{1, 1, 1, 1, 1, 1}));  // the merge went on past the glasses
    EXPECT_EQ(Data().TotalCoins, 50);
    EXPECT_EQ(run->host.Log.Count(host::LogLevel::Warning, "Glasses[6] to [7]"),
              2u);  // the merge, kept aside
    // The upload holds the six-entry form and so replaces the longer array in the backend, which
    // is why the original text must already be on the device.
    EXPECT_EQ(SavedRemotely(player)["Glasses"], Json({1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(SavedLocally()["Caps"], Json({1, 1, 1, 1, 1, 1}));
    // What did not fit is not lost: the backend's document as it came is kept on the device.
    EXPECT_EQ(prefs.Durable().GetString(kUnreadableCloud, ""), remote.dump());
}

// The purchases document is given coins and levels far above the record's. If it went through the
// merge as GameData does, the comparison with the earlier record would fail.
TEST_F(PlayFabManagerTest, RemoteInAppPurchasesDataOnlyLogsAndSaves) {
    const std::string player = backend.CreatePlayer("AndroidDeviceId", "device-1");
    backend.SetUserData(player, "InAppPurchasesData", R"({"TotalCoins": 99999, "LevelCompleted": 7})");
    WriteSettings({.Andriod = true});
    Boot("device-1");
    Frame();
    const Json before = Data().ToJson();
    Settle();
    EXPECT_EQ(Data().ToJson(), before);
    EXPECT_EQ(Count("Updating Data From Server"), 1u);
    // An existing account without the naming preference uploads nothing in the login table, so
    // this one save comes from the answer that held purchases data.
    EXPECT_EQ(backend.CountOf("UpdateUserData"), 1u);
    EXPECT_EQ(Count("Null/NO Data Fetching from Server..."), 0u);  // the answers held data, just not GameData
    EXPECT_EQ(SavedRemotely(player), before);
}

// Settings with no platform on keep the backend out of it. The last check shows that starting up
// does not itself write a save, so an untouched install still looks like one to the next run.
TEST_F(PlayFabManagerTest, NoSavedPreferenceAtStartUpRestoresNothing) {
    WriteSettings({});
    Boot();
    Settle();
    EXPECT_EQ(Count("Updating Data From Server"), 0u);
    EXPECT_EQ(backend.Received().size(), 0u);
    EXPECT_FALSE(prefs.HasKey("GameData"));
}

// With every login off, the document makes a round trip on the device alone: it is restored,
// logged and saved, and nothing is sent.
TEST_F(PlayFabManagerTest, TheLocalCopyIsRestoredAtStartUpAndSavedOnTheDeviceOnly) {
    SeedPrefs([](host::Preferences& p) { p.SetString("GameData", Document(700, 4)); });
    WriteSettings({});
    Boot();
    Frame();
    EXPECT_EQ(Data().TotalCoins, 700);
    EXPECT_EQ(Data().LevelCompleted, 4);
    ExpectInOrder({"Updating Data From Server", Data().ToDocument()});
    Settle();
    EXPECT_EQ(Count("Data Send to PlayFab Server Sucessfully"), 0u);
    EXPECT_EQ(backend.Received().size(), 0u);  // no login: what the backend holds is unknown
    EXPECT_EQ(SavedLocally().value("TotalCoins", 0), 700);
}

// The player's progress and choices come back from the device before any first frame (the choices as saved,
// once a run), so the game manager wears the owned, selected items.
TEST_F(PlayFabManagerTest, TheChoicesOfTheLocalSaveAreBackBeforeTheGameManagerWearsTheItems) {
    // The game manager is listed before the PlayFab object, so the restored choices must already
    // be in the record for an object that precedes the one restoring them.
    content.Scene("Menu", R"({"objects": [
        {"name": "GameManager", "components": [{"type": "GameManager", "fields": {
            "Glasses": [0, 0, 0, 0, 0, 0], "Caps": [0, 0, 0, 0, 0, 0], "GData": "GameData"}}]},
        {"name": "PlayFab", "components": [{"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
    SeedPrefs([](host::Preferences& p) {
        // These two flags say that something of each kind was bought; without them the manager
        // wears nothing, whatever the document selects. Glasses 4 and 5 are both owned, and only
        // the selected 4 is worn.
        p.SetInt("PlayerCaps", 1);
        p.SetInt("PlayerGlasses", 1);
        p.SetString("GameData", Json{{"TotalCoins", 10},
                                     {"Caps", {0, 0, 1, 0, 0, 0}},
                                     {"Glasses", {0, 0, 0, 0, 1, 1}},
                                     {"PlayerSelected", 1},
                                     {"QualityLevel", 2},
                                     {"Music", 0.25},
                                     {"Sound", 0.5},
                                     {"CapSelected", 2},
                                     {"GlassesSelected", 4}}
                                    .dump());
    });
    WriteSettings({});
    Boot("device-1", "", "Menu");
    Frame();
    const game::GameManager& manager = *game::GameManager::instance.Get();
    EXPECT_EQ(manager.Caps, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(manager.Glasses, (std::vector<int>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(manager.PlayerSelected, 1);
    EXPECT_EQ(Data().QualityLevel, 2);
    EXPECT_EQ(Data().Music, 0.25f);
    EXPECT_EQ(Data().Sound, 0.5f);

    // A choice made since, not saved yet, is not taken back by the next scene's copy of the manager.
    Data().Music = 0.75f;
    // The scene brings a new manager that finds the same saved document, still with a music volume
    // of 0.25. The 0.75 set above must remain, so the saved choices are applied only once in a
    // run.
    ASSERT_TRUE(run->engine.LoadSceneNow("Cloud"));
    Frame();
    EXPECT_EQ(Data().Music, 0.75f);
}

// Each member is bad in its own way: a string, a fraction, and 3000000000, which is above the int
// limit of 2147483647. Whole-number settings keep their old value and log it; volumes are clamped
// instead, 7 to 1 and -1 to 0. The valid GlassesSelected is still taken, so one bad member does
// not discard the rest.
TEST_F(PlayFabManagerTest, ChoicesThatCannotBeReadKeepTheirValuesAndVolumesStayInRange) {
    SeedPrefs([](host::Preferences& p) {
        p.SetString("GameData", R"({"PlayerSelected": "two", "QualityLevel": 1.5, "Music": 7, "Sound": -1,
                                    "CapSelected": 3000000000, "GlassesSelected": 1})");
    });
    WriteSettings({});
    Boot();
    Frame();
    EXPECT_EQ(Data().PlayerSelected, 0);  // the shipped record's values
    EXPECT_EQ(Data().QualityLevel, 2);
    EXPECT_EQ(Data().Music, 1.0f);
    EXPECT_EQ(Data().Sound, 0.0f);
    EXPECT_EQ(Data().CapSelected, 0);
    EXPECT_EQ(Data().GlassesSelected, 1);
    for (const char* name : {"PlayerSelected", "QualityLevel", "CapSelected"}) {
        EXPECT_EQ(Count(std::string("The save document's ") + name +
                        " is not a whole number in range; the setting stays as it was"),
                  1u)
            << name;
    }
}

TEST_F(PlayFabManagerTest, SendGameDataStoresTheDocumentLocallyAndRemotely) {
    WriteSettings({.PC = true});
    Boot();
    Settle();
    // Without a login the save would stay on the device, and the checks on the backend's copy
    // would fail for a different reason.
    ASSERT_TRUE(Manager()->IsLogin);
    Data().TotalCoins = 1234;
    Data().Glasses[2] = 1;
    // Taken before the call and compared as text with both copies, so sending must neither change
    // the record nor write it in another form.
    const std::string document = Data().ToDocument();
    Manager()->SendGameData();
    Settle();
    ExpectInOrder({document, "Data Send to PlayFab Server Sucessfully"});
    const std::string player = backend.PlayerOf("CustomId", "shared-custom-id").value_or("");
    EXPECT_EQ(backend.UserData(player, "GameData"), document);
    EXPECT_EQ(prefs.Durable().GetString("GameData", ""), document);  // flushed, not only written
}

// Documents that an older or newer build, a bad disk or a bad server leave: whatever their shape, no coin,
// level, cosmetic or star is lost or lowered, in memory, on the device and in the backend, and what could
// not be merged is kept aside with its reason.
TEST_F(PlayFabManagerTest, BadAndOldDocumentsNeverLoseOrLowerProgress) {
    // The two copies are chosen so that each side is ahead somewhere: the device owns glasses 0
    // and cap 2 and has the stars of levels 0 and 1, while the cloud has more levels and coins,
    // cap 1 and the stars of level 2. Taking either one whole would lose something.
    Progress local;  // the device's copy where it is well formed
    local.Levels = 3;
    local.Coins = 300;
    local.Glasses = {1, 0, 0, 0, 0, 0};
    local.Caps = {0, 0, 1, 0, 0, 0};
    local.Stars[0] = {1, 1, 1};
    local.Stars[1] = {1, 0, 0};
    Progress cloud;  // the backend's copy where it is well formed
    cloud.Levels = 5;
    cloud.Coins = 1234;
    cloud.Caps = {0, 1, 0, 0, 0, 0};
    cloud.Stars[2] = {1, 1, 0};

    // Changes the JSON rather than the Progress, so a row can hold what the type cannot express,
    // such as text where a number belongs or unknown members. The Progress is passed by value and
    // the shared copies stay as they are.
    const auto with = [](Progress p, const std::function<void(Json&)>& change) {
        Json d = p.ToJson();
        change(d);
        return d.dump();
    };
    // Filler of one mebibyte pushes the document over the size limit. The 5000 coins are bait: the
    // row expects the device's 300, so a partial read of an oversized document would be noticed.
    const std::string huge = with(cloud, [](Json& d) {
        d["TotalCoins"] = 5000;
        d["Name"] = std::string(1024 * 1024, 'x');
    });

    struct Row {
        // Local and Cloud are raw texts, since several of them are not valid documents; After is
        // compared with memory, the preference and the backend alike.
        const char* Name;
        std::string Local;                 // empty: no local copy
        std::optional<std::string> Cloud;  // none: an existing account without data
        Progress After;
        const char* KeptAside;  // the preference holding the bad document, or null
    };
    // Starts from the cloud's 5 levels and 1234 coins. Caps combine to {0,1,1,0,0,0}, and level 1
    // joins {1,0,0} with {0,1,0} to give {1,1,0}. Level 0 keeps the device's {1,1,1}, because the
    // cloud's 2 is not a star value and its other slots add nothing.
    Progress oddStar = cloud;  // the rows' expected results, from the two copies
    oddStar.Glasses = local.Glasses;
    oddStar.Caps = {0, 1, 1, 0, 0, 0};
    oddStar.Stars = local.Stars;
    oddStar.Stars[1] = {1, 1, 0};
    oddStar.Stars[2] = {1, 1, 0};
    // The coins rise to max(300, 500) = 500 and level 2 gains a star. The ninth level's three
    // stars have no place in eight levels and do not appear.
    Progress ninth = local;
    ninth.Coins = 500;
    ninth.Stars[2] = {1, 0, 0};
    // In level 0 only the fourth slot is set and it has no place, so nothing changes there. Level
    // 3 has a single slot, which gives {1,0,0}.
    Progress slots = local;
    slots.Stars[3] = {1, 0, 0};
    // Only the usable members count. The text "7" leaves 3 levels, the object leaves the glasses
    // alone, and caps [1,"x",1] over {0,0,1,...} give {1,0,1,...}, with the bad middle entry
    // skipped.
    Progress types = local;
    types.Coins = 2000;
    types.Caps = {1, 0, 1, 0, 0, 0};
    // Takes the larger 4 levels and 400 coins and keeps the device's items and stars, which that
    // document has only as zeros.
    Progress newer = local;
    newer.Levels = 4;
    newer.Coins = 400;
    // The broken device copy gives nothing, not even the level count before the cut, so the result
    // is the cloud's progress alone.
    Progress fromCloud = cloud;
    // The 7 is dropped rather than read as an earned star: {1,7,1} becomes {1,0,1}.
    Progress oddLocal = local;
    oddLocal.Stars[0] = {1, 0, 1};

    const Row rows[] = {
        {"a cloud star of 2, with more coins, a level and a cap", local.ToJson().dump(),
         with(cloud,
              [](Json& d) {
                  d["ModeStars"][0]["Stars"][0]["Stars"] = {0, 2, 1};
                  d["ModeStars"][0]["Stars"][1]["Stars"] = {0, 1, 0};
              }),
         oddStar, kUnreadableCloud},
        {"an older cloud copy with fewer stars and coins", local.ToJson().dump(),
         Progress{1, 100}.ToJson().dump(), local, nullptr},
        {"a ninth level in the cloud", local.ToJson().dump(),
         with(Progress{},
              [](Json& d) {
                  d["TotalCoins"] = 500;
                  d["ModeStars"][0]["Stars"][2]["Stars"] = {1, 0, 0};
                  d["ModeStars"][0]["Stars"].push_back({{"Stars", {1, 1, 1}}});
              }),
         ninth, kUnreadableCloud},
        {"levels with more and with fewer slots", local.ToJson().dump(),
         with(Progress{},
              [](Json& d) {
                  d["ModeStars"][0]["Stars"][0]["Stars"] = {0, 0, 0, 1};
                  d["ModeStars"][0]["Stars"][3]["Stars"] = {1};
              }),
         slots, kUnreadableCloud},
        {"a cloud copy that is not JSON", local.ToJson().dump(), R"({"TotalCoins": 99)", local,
         kUnreadableCloud},
        {"a cloud copy over the size limit", local.ToJson().dump(), huge, local, kUnreadableCloud},
        {"members of the wrong type", local.ToJson().dump(),
         R"({"LevelCompleted": "7", "TotalCoins": 2000, "Glasses": {"0": 1}, "Caps": [1, "x", 1]})", types,
         kUnreadableCloud},
        {"a newer build's members besides the known ones", local.ToJson().dump(),
         with(Progress{4, 400},
              [](Json& d) {
                  // Members the game does not know are ignored and do not count as unmerged, so
                  // this row expects no copy set aside.
                  d["Gems"] = 7;
                  d["Name"] = "GameData";
              }),
         newer, nullptr},
        {"a local copy cut short", R"({"LevelCompleted": 5, "TotalCoins": "lots)", cloud.ToJson().dump(),
         fromCloud, kUnreadableLocal},
        {"a local star of 7 and no cloud data",
         with(local,
              [](Json& d) {
                  d["ModeStars"][0]["Stars"][0]["Stars"] = {1, 7, 1};
              }),
         std::nullopt, oddLocal, kUnreadableLocal},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The run ends before the store is replaced and the backend emptied, because its engine
        // still points to both.
        run.reset();
        prefs = DurablePrefs();
        backend.Reset();
        const std::string device = "device-" + std::to_string(n++);
        const std::string player = backend.CreatePlayer("AndroidDeviceId", device);
        // Without this the account exists but its read finds no data, which must not be taken for
        // a cloud save of zeros.
        if (row.Cloud) backend.SetUserData(player, "GameData", *row.Cloud);
        if (!row.Local.empty()) SeedPrefs([&](host::Preferences& p) { p.SetString("GameData", row.Local); });
        WriteSettings({.Andriod = true});
        Boot(device);
        Settle();

        // Three checks against one expected value, because a merge kept only in memory would be
        // lost at exit, and one missing from either store could bring the older progress back.
        EXPECT_EQ(Progress::Of(Data().ToJson()), row.After) << "in memory";
        EXPECT_EQ(Progress::Of(SavedLocally()), row.After) << "in the preference";
        EXPECT_EQ(Progress::Of(SavedRemotely(player)), row.After) << "in the backend";
        for (const char* key : {kUnreadableLocal, kUnreadableCloud}) {
            SCOPED_TRACE(key);
            if (row.KeptAside && key == std::string(row.KeptAside)) {
                // The text set aside must equal the original exactly, before any clamping or
                // dropping, so that nothing in it is lost for good.
                const std::string& kept = key == std::string(kUnreadableLocal) ? row.Local : *row.Cloud;
                EXPECT_EQ(prefs.Durable().GetString(key, ""), kept);
                // One warning for each document, however many of its members were bad.
                EXPECT_EQ(run->host.Log.Count(host::LogLevel::Warning,
                                              std::string("kept it as the preference \"") + key + "\""),
                          1u);
            } else {
                // Also covers the other key in rows with one bad document: a broken cloud copy
                // must not cause the device's copy to be set aside, nor the other way round.
                EXPECT_FALSE(prefs.Durable().Has(key));
            }
        }
        // Well-formed documents keep the cloud save's messages in their usual order.
        if (!row.KeptAside) {
            ExpectInOrder({"Updating Data From Server", "User was Already Created",
                           "Updating Data From Server", "Stars", "Data Send to PlayFab Server Sucessfully"});
        }
    }
}

// A fresh install of an existing player: the remote configuration's save, the login, the two data reads and
// any uploads in flight are served in many orders. Nothing is uploaded before the backend's "GameData" is
// merged, so the cloud's progress always survives and ends on the device too.
TEST_F(PlayFabManagerTest, AFreshInstallNeverOverwritesTheCloudWhateverTheAnswerOrder) {
    // All the progress is in the cloud and the device has none, so an upload made too early would
    // replace 1234 coins with 0.
    Progress cloud;
    cloud.Levels = 5;
    cloud.Coins = 1234;
    cloud.Glasses = {0, 1, 0, 0, 0, 0};
    cloud.Caps = {0, 0, 0, 1, 0, 0};
    cloud.Stars[0] = {1, 1, 0};
    cloud.Stars[4] = {1, 0, 0};
    // Gives the run something of its own to save. BannerAd later shows that the configuration was
    // applied and, in rows where the read succeeds, that it went up with the merged document.
    const std::string config = R"({"BannerAd": "true", "Banner": "remote-banner"})";

    struct Row {
        const char* Name;
        std::vector<std::string> Steps;
        bool ReadSucceeds;  // false: the run never learns what the backend holds
    };
    // Rows differ in where "data", the GameData answer, stands among the events that trigger
    // saves. The last two never get it: in one the read fails, in the other the login does.
    const Row rows[] = {
        {"config, login, uploads, data, purchases",
         {"config", "login", "uploads", "data", "purchases"},
         true},
        {"login, config, uploads, data, purchases",
         {"login", "config", "uploads", "data", "purchases"},
         true},
        {"login, config, data, uploads, purchases",
         {"login", "config", "data", "uploads", "purchases"},
         true},
        {"login, data, config, uploads, purchases",
         {"login", "data", "config", "uploads", "purchases"},
         true},
        {"login, data, purchases, config, uploads",
         {"login", "data", "purchases", "config", "uploads"},
         true},
        {"login, purchases, uploads, config, uploads, data",
         {"login", "purchases", "uploads", "config", "uploads", "data"},
         true},
        {"login, purchases, data, config", {"login", "purchases", "data", "config"}, true},
        {"config, login, purchases, uploads, data",
         {"config", "login", "purchases", "uploads", "data"},
         true},
        {"login, config, purchases, uploads, data",
         {"login", "config", "purchases", "uploads", "data"},
         true},
        {"login, the data read fails, config",
         {"login", "data fails", "purchases", "config", "uploads"},
         false},
        {"the login fails, config", {"login fails", "config", "uploads"}, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        run.reset();
        prefs = DurablePrefs();
        backend.Reset();
        const std::string device = "fresh-" + std::to_string(n++);
        const std::string player = backend.CreatePlayer("AndroidDeviceId", device);
        backend.SetUserData(player, "GameData", cloud.ToJson().dump());
        // Even an empty object counts as data, so answering this read asks for a save. In the rows
        // where it comes before "data", that save has to be held back.
        backend.SetUserData(player, "InAppPurchasesData", "{}");
        WriteSettings({.Andriod = true});
        Boot(device, "", "CloudAndConfig");
        Frame();  // first frames: the login and the configuration's GET go out
        // Both reads are GetUserData calls and can be told apart only by their place in the queue,
        // so the loop remembers whether the first has left it.
        bool dataAnswered = false;
        for (const std::string& step : row.Steps) {
            SCOPED_TRACE(step);
            if (step == "config") {
                ASSERT_TRUE(run->http.Answer(kConfigUrl, ScriptedHttp::Ok(config)));
            } else if (step == "login") {
                ASSERT_TRUE(backend.Answer("LoginWithAndroidDeviceID"));
            } else if (step == "login fails") {
                ASSERT_TRUE(
                    backend.Fail("LoginWithAndroidDeviceID",
                                 ScriptedBackend::Error("LoginWithAndroidDeviceID", "ServiceUnavailable")));
            } else if (step == "data") {
                ASSERT_TRUE(backend.Answer("GetUserData"));  // the "GameData" read was sent first
                dataAnswered = true;
            } else if (step == "data fails") {
                ASSERT_TRUE(
                    backend.Fail("GetUserData", ScriptedBackend::Error("GetUserData", "ServiceUnavailable")));
                dataAnswered = true;
            } else if (step == "purchases") {
                // While the GameData read waits, the purchases read is second in the queue, index
                // 1; once the first is answered or has failed, it moves up to index 0.
                ASSERT_TRUE(backend.Answer("GetUserData", dataAnswered ? 0 : 1));
            } else if (step == "uploads") {
                // Serves every upload waiting at this point, and none is a valid number too: the
                // rows that try it before the merge expect the queue to be empty.
                while (backend.Answer("UpdateUserData")) {
                }
            }
            // Gives the game a frame between steps, so that what follows from one answer is under
            // way before the next arrives.
            Frame();
            // Saves go on on the device; none reaches the backend before the merge.
            if (!dataAnswered || !row.ReadSucceeds) {
                EXPECT_EQ(backend.CountOf("UpdateUserData"), 0u);
            }
        }
        // Answers what the steps left over. The row that ends with "config", for instance, has its
        // uploads served here.
        Settle();

        // Without the read the device never learns the cloud's progress this run, and never lowers it.
        const Progress after = row.ReadSucceeds ? cloud : Progress{};
        EXPECT_EQ(Progress::Of(Data().ToJson()), after) << "in memory";
        EXPECT_EQ(Progress::Of(SavedLocally()), after) << "in the preference";
        // The expected value is the cloud's in all rows, including those where the device knows
        // nothing of it.
        EXPECT_EQ(Progress::Of(SavedRemotely(player)), cloud) << "in the backend";
        // The configuration is applied and saved on the device even when the login or read failed,
        // so holding back uploads does not hold back local saves.
        EXPECT_TRUE(Data().BannerAd);
        EXPECT_TRUE(SavedLocally().value("BannerAd", false));
        if (row.ReadSucceeds) {
            EXPECT_TRUE(SavedRemotely(player).value("BannerAd", false)) << "the configuration went up too";
            EXPECT_EQ(backend.Statistic(player, "TotalScore"), 1234) << "the score after the merge";
        } else {
            EXPECT_EQ(backend.CountOf("UpdateUserData"), 0u);
            // Compared as text, so even a rewrite with the same progress would be noticed.
            EXPECT_EQ(backend.UserData(player, "GameData"), cloud.ToJson().dump()) << "untouched";
        }
    }
}

// Each way the login can fail must leave the 300 coins, 2 levels and glasses item 2 in place, in
// memory and in the preference, with no upload. The last row leaves the login unanswered for good.
TEST_F(PlayFabManagerTest, TheBackendFailingInEveryWayLeavesTheGamePlayingAndTheLocalProgressIntact) {
    struct Case {
        const char* Name;
        std::optional<std::string> Error;  // none: the login is never answered
        std::string ErrorIs;               // the Android handler's second message
    };
    const Case cases[] = {
        {"refused", "AccountBanned", "Error is The account making this request is currently banned"},
        {"throttled", "APIClientRequestRateLimitExceeded",
         "Error is The rate of requests from this client is too high"},
        {"500", "InternalServerError", "Error is An internal server error occurred"},
        {"503", "ServiceUnavailable", "Error is The service is currently unavailable"},
        {"no answer", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        run.reset();
        prefs = DurablePrefs();
        SeedPrefs([](host::Preferences& p) {
            p.SetString("GameData", Document(300, 2, {0, 0, 1, 0, 0, 0}));
        });
        WriteSettings({.Andriod = true});
        Boot("device-1");
        // The login goes out in the start-up frame and is then waiting, so the row can fail it by
        // name.
        Frame();
        if (c.Error) {
            ASSERT_TRUE(backend.Fail("LoginWithAndroidDeviceID",
                                     ScriptedBackend::Error("LoginWithAndroidDeviceID", *c.Error)));
        }
        const std::int64_t frames = run->engine.GetTime().FrameCount;
        // Plain frames instead of Settle(), which would answer the login that the last row leaves
        // open.
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_EQ(run->engine.GetTime().FrameCount, frames + 10);
        EXPECT_FALSE(Manager()->IsLogin);
        EXPECT_EQ(Count("Andriod Login Failed"), c.Error ? 1u : 0u);
        if (!c.ErrorIs.empty()) ExpectInOrder({"Andriod Login Failed", c.ErrorIs});
        EXPECT_EQ(Data().TotalCoins, 300);
        EXPECT_EQ(Data().LevelCompleted, 2);
        EXPECT_EQ(Data().Glasses[2], 1);
        EXPECT_EQ(SavedLocally().value("TotalCoins", 0), 300);
        EXPECT_EQ(SavedLocally().value("LevelCompleted", 0), 2);
        EXPECT_EQ(backend.CountOf("UpdateUserData"), 0u);
    }
}

// The account is chosen so that the failing call is made at all: data reads and the device login's
// statistic need an existing player, while the save after login needs a new one.
TEST_F(PlayFabManagerTest, FailuresAfterLoginLogTheirHandlersMessages) {
    struct Case {
        const char* Call;
        bool Existing;
        std::vector<std::string> InOrder;
        std::string Absent;
    };
    const Case cases[] = {
        {"GetUserData",
         true,
         {"Failed to Fetch Data From Server", "Failed to Fetch Data From Server"},
         "Data Send to PlayFab Server Sucessfully"},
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
        run.reset();
        prefs = DurablePrefs();
        const std::string device = "device-" + std::to_string(n++);
        if (c.Existing) backend.CreatePlayer("AndroidDeviceId", device);
        SeedPrefs([](host::Preferences& p) { p.SetString("GameData", Document(300, 2)); });
        // Set before Boot() so that the first such call already fails, and cleared at the end of
        // the row because all the rows share this backend.
        backend.FailEvery(c.Call, ScriptedBackend::Error(c.Call, "ServiceUnavailable"));
        WriteSettings({.Andriod = true});
        Boot(device);
        Settle();
        EXPECT_TRUE(Manager()->IsLogin);
        // For GetUserData the same message is listed twice, once for each of the two reads.
        ExpectInOrder(c.InOrder);
        if (!c.Absent.empty()) {
            EXPECT_EQ(Count(c.Absent), 0u);
        }
        EXPECT_EQ(SavedLocally().value("TotalCoins", 0), 300);
        backend.ClearFailures();
    }
}

// The cloud has 1234 coins and the run never learns it. The later save of 40 would lower that if
// it were uploaded, so it must stay in the preference.
TEST_F(PlayFabManagerTest, AFailedDataReadKeepsEverySaveOfTheRunOnTheDevice) {
    const std::string player = backend.CreatePlayer("AndroidDeviceId", "device-1");
    backend.SetUserData(player, "GameData", Document(1234, 5));
    backend.FailEvery("GetUserData", ScriptedBackend::Error("GetUserData", "InternalServerError"));
    WriteSettings({.Andriod = true});
    Boot("device-1");
    Settle();
    Data().TotalCoins = 40;
    Manager()->SendGameData();
    Settle();
    EXPECT_EQ(SavedLocally().value("TotalCoins", 0), 40);
    EXPECT_EQ(backend.CountOf("UpdateUserData"), 0u);
    EXPECT_EQ(SavedRemotely(player).value("TotalCoins", 0), 1234);
    // Logged once, although the run saves again after the failure.
    EXPECT_EQ(run->host.Log.Count(host::LogLevel::Warning, "saves stay on this device"), 1u);
    // Each failed read says which copy and why.
    EXPECT_EQ(run->host.Log.Count(host::LogLevel::Warning,
                                  "The backend's copy of GameData could not be read (/Client/GetUserData: "),
              1u);
    EXPECT_EQ(run->host.Log.Count(
                  host::LogLevel::Warning,
                  "The backend's copy of InAppPurchasesData could not be read (/Client/GetUserData: "),
              1u);

    // The next run reads the backend's copy and merges both.
    backend.ClearFailures();
    // The device now holds 40 coins and the cloud 1234, so the merge gives max(40, 1234) = 1234;
    // the 40 flushed earlier does not replace the larger number.
    Boot("device-1");
    Settle();
    EXPECT_EQ(Data().TotalCoins, 1234);
    EXPECT_EQ(Data().LevelCompleted, 5);
    EXPECT_EQ(SavedRemotely(player).value("TotalCoins", 0), 1234);
}

// Saves made while one is in flight: however the backend orders the writes it holds, an older save is never
// served after a newer one, and the newest always arrives.
TEST_F(PlayFabManagerTest, SavesInFlightNeverLetAnOlderSaveReplaceANewerOne) {
    // Four saves are asked for in a row. The one with 100 coins goes out, and those with 200, 300
    // and 400 come while it is in flight; of these only the newest is sent once the first is done.
    struct Case {
        const char* Name;
        bool NewestFirst;        // the backend serves the newest write it holds first
        bool FailTheFirstWrite;  // the first write fails: the next save still goes
    };
    const Case cases[] = {
        {"oldest first", false, false},
        {"newest first", true, false},
        {"the first write fails", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        run.reset();
        prefs = DurablePrefs();
        backend.Reset();
        WriteSettings({.PC = true});
        Boot();
        Settle();  // a new account, logged in: its first save went up
        const std::string player = backend.PlayerOf("CustomId", "shared-custom-id").value_or("");
        // Settle() left automatic answers on, and with them no write would stay in flight long
        // enough to be overtaken.
        backend.AnswerEverything(false);
        for (int coins : {100, 200, 300, 400}) {
            Data().TotalCoins = coins;
            Manager()->SendGameData();
        }
        bool first = true;
        int highest = 0;
        for (int i = 0; i < 10; ++i) {
            const std::vector<std::string> waiting = backend.Waiting();
            const std::size_t writes =
                static_cast<std::size_t>(std::count(waiting.begin(), waiting.end(), "UpdateUserData"));
            if (writes > 0) {
                // An index among the waiting writes. With a single write in flight both orders
                // pick index 0; the choice matters only if the game ever has several out at once,
                // which is what this would expose.
                const std::size_t pick = c.NewestFirst ? writes - 1 : 0;
                // Only the first write fails. It is not sent again, since the newer save holds
                // everything it did, so the total of three writes is the same in this row.
                if (first && c.FailTheFirstWrite) {
                    backend.Fail("UpdateUserData",
                                 ScriptedBackend::Error("UpdateUserData", "InternalServerError"), pick);
                } else {
                    backend.Answer("UpdateUserData", pick);
                }
                first = false;
            }
            Frame();
            // Whatever the backend holds is never an older save than one it held before.
            const int held = SavedRemotely(player).value("TotalCoins", 0);
            // Starts from 0, the coins of the first save, and may only rise. A write served late
            // with fewer coins would fail here even if the final value came out right.
            EXPECT_GE(held, highest);
            highest = std::max(highest, held);
        }
        EXPECT_EQ(SavedRemotely(player).value("TotalCoins", 0), 400);
        EXPECT_EQ(SavedLocally().value("TotalCoins", 0), 400);
        EXPECT_EQ(backend.CountOf("UpdateUserData"), 3u)
            << "the first save, then one in flight and the newest";
    }
}

// The copy is added while the first manager is registered. It must be disabled and make no calls,
// since a second login and a second chain of saves would run beside the first.
TEST_F(PlayFabManagerTest, ASecondManagerWhileTheFirstLivesStaysIdleAndGoesWithItsScene) {
    WriteSettings({.PC = true});
    Boot();
    PlayFabManager* first = Manager();
    ASSERT_NE(first, nullptr);
    Settle();
    // Taken once the first manager has finished its calls, so any call after this would have to
    // come from the copy.
    const std::size_t calls = backend.Received().size();
    engine::Object& copy = run->engine.CreateObject("LateCopy");
    PlayFabManager* second = copy.AddComponent<PlayFabManager>();
    EXPECT_EQ(Manager(), first);
    EXPECT_FALSE(second->Enabled());
    Settle();
    EXPECT_EQ(backend.Received().size(), calls) << "the copy neither signs in nor saves";
    // Ends both managers, so copy and second may not be used past this point. Instance being null
    // shows that the copy did not take over the registration as the first one went.
    ASSERT_TRUE(run->engine.LoadSceneNow("Empty"));
    EXPECT_EQ(Manager(), nullptr);  // the registered one went with its scene
    EXPECT_EQ(run->engine.Find("LateCopy"), nullptr) << "and so did the copy";
}

// The scene changes while calls are waiting: the login in the first row, both data reads in the
// second. Their handlers belong to a manager that is gone when the answers arrive, so nothing may
// be logged, saved or sent.
TEST_F(PlayFabManagerTest, AnswersForADestroyedManagerAreDropped) {
    struct Case {
        const char* Name;
        std::vector<std::string> AnsweredBefore;  // answered while the manager lives
    };
    const Case cases[] = {
        {"the login", {}},
        {"the data reads", {"LoginWithAndroidDeviceID"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        run.reset();
        prefs = DurablePrefs();
        const std::string device = "gone-" + std::to_string(n++);
        const std::string player = backend.CreatePlayer("AndroidDeviceId", device);
        backend.SetUserData(player, "GameData", Document(900, 6));
        WriteSettings({.Andriod = true});
        Boot(device);
        Frame();
        for (const std::string& call : c.AnsweredBefore) {
            ASSERT_TRUE(backend.Answer(call));
            Frame();
        }
        // If nothing were waiting, the later checks would pass without testing a late answer.
        ASSERT_FALSE(backend.Waiting().empty());
        ASSERT_TRUE(run->engine.LoadSceneNow("Empty"));
        // Clears the start-up messages, so that any line found afterwards was caused by the late
        // answers.
        run->host.Log.Clear();
        const Json saved = SavedLocally();
        Settle();
        EXPECT_EQ(Messages().size(), 0u) << testing::PrintToString(Messages());
        EXPECT_EQ(SavedLocally(), saved);
        EXPECT_EQ(backend.CountOf("UpdateUserData"), 0u);
        // In the second row this also shows that a dropped GameData answer leads to no upload in
        // its place.
        EXPECT_EQ(SavedRemotely(player).value("TotalCoins", 0), 900);
    }
}

// No settings file is written before Boot(), so the manager has no title or login choice. It must
// report that once and leave the backend alone.
TEST_F(PlayFabManagerTest, WithoutSettingsItLogsAnErrorAndMakesNoLogin) {
    Boot();
    Settle();
    EXPECT_EQ(run->host.Log.Count(host::LogLevel::Error, "PlayFabManager has no settings"), 1u);
    EXPECT_EQ(backend.Received().size(), 0u);
}

// Tells an answer with no list apart from one with an empty list: the first counts as an empty
// board and leaves the ready flag off, the second is ready although nobody is on it.
TEST_F(PlayFabManagerTest, ALeaderboardAnswerWithoutABoardIsEmptyAndOneWithNoEntriesIsReady) {
    struct Case {
        const char* Name;
        bool Board;  // the answer has a board, with no entries
    };
    for (const Case c : {Case{"no board", false}, Case{"a board of no entries", true}}) {
        SCOPED_TRACE(c.Name);
        WriteSettings({});
        Boot();
        Frame();
        // A backend of its own for this answer: the board has nobody on it.
        struct Board final : host::Backend {
            // Only GetLeaderboard answers here, and it does so before returning, so the result can
            // be checked without running a frame. The other calls drop their handlers.
            bool WithBoard = false;
            void LoginWithCustomID(const host::LoginWithCustomIDRequest&, ResultHandler<host::LoginResult>,
                                   ErrorHandler) override {}
            void LoginWithAndroidDeviceID(const host::LoginWithAndroidDeviceIDRequest&,
                                          ResultHandler<host::LoginResult>, ErrorHandler) override {}
            void LoginWithGameCenter(const host::LoginWithGameCenterRequest&,
                                     ResultHandler<host::LoginResult>, ErrorHandler) override {}
            void UpdateUserData(const host::UpdateUserDataRequest&, ResultHandler<host::UpdateUserDataResult>,
                                ErrorHandler) override {}
            void GetUserData(const host::GetUserDataRequest&, ResultHandler<host::GetUserDataResult>,
                             ErrorHandler) override {}
            void UpdatePlayerStatistics(const host::UpdatePlayerStatisticsRequest&,
                                        ResultHandler<host::UpdatePlayerStatisticsResult>,
                                        ErrorHandler) override {}
            void GetLeaderboard(const host::GetLeaderboardRequest&,
                                ResultHandler<host::GetLeaderboardResult> ok, ErrorHandler) override {
                host::GetLeaderboardResult result;
                // Puts an empty list into the optional; without this line the optional holds
                // nothing at all.
                if (WithBoard) result.Leaderboard.emplace();
                ok(result);
            }
            void UpdateUserTitleDisplayName(const host::UpdateUserTitleDisplayNameRequest&,
                                            ResultHandler<host::UpdateUserTitleDisplayNameResult>,
                                            ErrorHandler) override {}
            void Pump() override {}
        } board;
        board.WithBoard = c.Board;
        run->engine.Services().Backend = &board;
        // These settings make no login, so the flag is set by hand to stand for one.
        Manager()->IsLogin = true;
        Manager()->GetLeaderboard("TotalScore");
        // Puts the fixture's backend back before this iteration ends. The local one is destroyed
        // then, while the engine lives on until the next Boot() and would be left with a dangling
        // pointer.
        run->engine.Services().Backend = &backend;
        EXPECT_EQ(Manager()->_isLeaderboardReady, c.Board);
        EXPECT_EQ(Count("Leader Board is Empty"), c.Board ? 0u : 1u);
    }
}

// Needs no engine, since the conversion is a static function of the answer. The second entry has
// neither a name nor a profile: the name becomes an empty string, while the origination stays
// without a value.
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
    // An answer without a board gives an empty list rather than a failure, so callers need not
    // check for it first.
    EXPECT_TRUE(PlayFabManager::ReadLeaderboard({}).empty());
}

// The whole stack over loopback: libcurl, the REST client and the emulator, where the session ticket lives.
TEST(PlayFabManagerOverLoopback, TheSessionTicketNeverReachesTheLog) {
    using namespace std::chrono_literals;
    // There is no fixture here to do this, and registered instances are static, so state from an
    // earlier test could otherwise reach this one.
    testing_support::ResetGameStatics();
    testing_support::TempContent content;
    content.CopyFromGame("data/GameData.json");
    content.Scene("Cloud", R"({"objects": [{"name": "PlayFab", "components": [
        {"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
    // Two platforms are on, so the game logs in twice, by custom id and by device, and the
    // emulator issues two tickets. BackendUrl is not used, because the REST client gets the
    // emulator's address directly.
    content.Write("data/Settings.json", Json{{"TitleId", kTitle},
                                             {"CustomId", "shared-custom-id"},
                                             {"BackendUrl", "http://unused.invalid"},
                                             {"JsonURL", ""},
                                             {"PC", true},
                                             {"Andriod", true},
                                             {"iOS", false}}
                                            .dump());
    backend_emulator::BackendEmulator emulator;
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    platform::HeadlessHost host;
    // Adds the display name call to the traffic, one more request made after login whose messages
    // are then searched.
    host.Prefs().SetInt("SetPlayerName", 1);
    // Each request gives up after two seconds, well inside the ten-second limit of the loop below.
    platform::CurlHttp http({.ConnectTimeout = 2000ms, .Timeout = 2000ms});
    platform::RestBackend rest(http, {emulator.BaseUrl(), kTitle, false});
    {
        // The engine lives only in this block, so the log searched below also holds whatever it
        // wrote while shutting down. The client, HTTP and emulator objects it uses are declared
        // outside and outlive it.
        host::Services services = host.Services();
        services.Http = &http;
        services.Backend = &rest;
        engine::Engine engine(services, engine::EngineConfig{.ContentDir = content.Dir()});
        game::RegisterGame(engine.Classes());
        ASSERT_TRUE(engine.LoadSceneNow("Cloud"));
        // Real sockets: frames until nothing is in flight for a few in a row, bounded.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // One idle frame is not enough: the game may handle an answer and send its next request a
        // frame later, with nothing pending in between. Five idle frames in a row are taken as the
        // end, and any pending request starts the count again.
        int quiet = 0;
        while (quiet < 5 && std::chrono::steady_clock::now() < deadline) {
            engine.Tick(1.0 / 60);
            std::this_thread::sleep_for(1ms);
            quiet = http.Pending() == 0 ? quiet + 1 : 0;
        }
        // Fails when the loop stopped at its deadline with requests still open, in which case the
        // log would be incomplete.
        EXPECT_EQ(http.Pending(), 0u);
    }
    const std::vector<std::string> tickets = emulator.IssuedTickets();
    // Guards the search: with no tickets the loop would compare nothing and pass.
    ASSERT_EQ(tickets.size(), 2u);
    for (const auto& line : host.Log.Lines()) {
        for (const std::string& ticket : tickets)
            EXPECT_EQ(line.Message.find(ticket), std::string::npos) << line.Message;
    }
}

}  // namespace
