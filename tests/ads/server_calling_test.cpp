/*
 * Runs the fetch of the remote configuration against a scripted HTTP service and checks what
 * reaches the game data, the fetcher's own fields, the log and the saved preferences. A test
 * serves an answer, adds a fetcher and runs frames: the request leaves on the fetcher's first
 * frame and the answer is handled in the frame that delivers it. SetUp first starts a scene with
 * the cloud save, keeps a snapshot of the record and clears the log, so what is found afterwards
 * comes from the fetch. A JSON object is applied and saved once, with missing switches turned off
 * and missing texts left alone; other answers and network failures change and save nothing.
 */
#include "ads/server_calling.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "platform/headless/scripted_http.hpp"
#include "state/play_fab_manager.hpp"
#include "state/save_merge.hpp"
#include "support/counting_prefs.hpp"
#include "support/engine_fixture.hpp"

namespace {

using game::ServerCalling;
using host::LogLevel;
using platform::ScriptedHttp;

// What the service sends back. The status is kept apart from the body because the fetcher judges
// the document by its body alone.
struct Answer {
    long Status = 200;
    std::string Body;
};

constexpr const char* kHost = "https://files.test";

using testing_support::CountingPrefs;

// Outlives the engine, so nothing the engine tears down can call into a service that is gone.
struct Network {
    // Held in a base listed before GameFixture. Bases are destroyed in reverse order, so this goes
    // after the engine; as a member of the test class it would go before.
    ScriptedHttp Http;
};

// The order in which the switches are logged, which is not the order of the keys in the document.
// The names serve as document keys, as keys of the record's JSON and as the start of each message,
// so they must match in all three.
constexpr const char* kSwitchOrder[] = {"MenuAd",    "SelectionAd", "BannerAd", "ModeAd",
                                        "LoadingAd", "LevelAd",     "CompAd",   "FailAd",
                                        "HomeAd",    "PauseAd",     "RestartAd"};
// Used for counting only; the order in which they are logged is spelled out in the test of the
// empty document. "APP ID is Empty" is about AppOpen, not AppID.
constexpr const char* kEmptyMessages[] = {"APP ID is Empty", "Banner is Empty", "Inter1 is Empty",
                                          "Inter2 is Empty", "Inter3 is Empty", "Reward is Empty",
                                          "BigBan is Empty"};

// Fills every switch and text the fetcher applies, with a different value for each text, so that a
// value stored in the wrong field is noticed. AppID and the push texts are there to show that they
// are left unused.
const char* const kAllTrue = R"({"Name": "Zemko", "MenuAd": "true", "LevelAd": "true", "ModeAd": "true",
    "CompAd": "true", "FailAd": "true", "HomeAd": "true", "PauseAd": "true", "RestartAd": "true",
    "LoadingAd": "true", "SelectionAd": "true", "BannerAd": "true", "AppID": "remote-app",
    "AppOpen": "remote-open", "Banner": "remote-banner", "BigBan": "remote-big", "Inter1": "remote-i1",
    "Inter2": "remote-i2", "Inter3": "remote-i3", "Reward": "remote-reward", "UnityID": "remote-unity",
    "RateUs": "remote-rate", "PushTitle": "Come back", "PushBody": "Zemko misses you"})";

// A splash scene with the cloud save, as the game has it, and a content folder of the test's own.
class ServerCallingTest : public testing_support::ContentHolder,
                          public Network,
                          public testing_support::GameFixture {
protected:
    // ContentHolder is the first base, so its folder exists when GameFixture is given the path.
    // The services are replaced before any scene loads, so the cloud save uses the counting
    // preferences from the start.
    ServerCallingTest() : GameFixture(content.Dir()), prefs(host.Prefs()) {
        engine.Services().Http = &Http;
        engine.Services().Prefs = &prefs;
        content.CopyFromGame("data/GameData.json");
        // This address is the fallback for a fetcher whose layout gives none. Tests that call
        // AddFetcher pass their own instead.
        content.Write("data/Settings.json", R"({"TitleId": "T1", "JsonURL": ")" + Url("/settings") + R"("})");
        content.Scene("Splash", R"({"objects": [{"name": "PlayFabManager", "components": [
            {"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
    }
    // The engine flushes its preferences as it shuts down, after this fixture's own members are gone.
    ~ServerCallingTest() override { engine.Services().Prefs = &host.Prefs(); }
    // Here and not in the constructor, because ASSERT macros return from the function and so
    // cannot be used there. The frame lets the cloud save start before the snapshot is taken.
    // Later tests compare the save count with 0 or 1, so they also rely on this start-up making no
    // save.
    void SetUp() override {
        ASSERT_TRUE(engine.LoadSceneNow("Splash"));
        Frame();
        ASSERT_NE(game::PlayFabManager::Instance.Get(), nullptr);
        before = Data()->ToJson();
        host.Log.Clear();
    }

    // Gives the record the fetcher is handed and the cloud save names, so tests can both prepare
    // it and read the result through this.
    std::shared_ptr<game::GameData> Data() {
        std::string error;
        return engine.Assets().Get<game::GameData>("GameData", error);
    }

    // A fetcher made as a layout would make it; it fetches on its first frame.
    ServerCalling& AddFetcher(const std::string& url) {
        engine::Object& object = engine.CreateObject("ServerCalling");
        ServerCalling& fetcher = *object.AddComponent<ServerCalling>();
        // The fields can still be set after the component is added, because nothing is requested
        // until the first frame. A caller may change them too before it runs a frame.
        fetcher.JsonURL = url;
        fetcher.GData = Data();
        return fetcher;
    }

    static std::string Url(const std::string& path) { return kHost + path; }

    // Frames until every answer given has been delivered and handled (the fetch resumes in the frame its
    // answer is delivered).
    void RunUntilAnswered() {
        // The first frame starts a new fetcher and sends its request; the others leave room for
        // the answer to be delivered and handled.
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(Http.Undelivered(), 0u);
    }

    // Fetches one document served at `path`.
    ServerCalling& Fetch(const std::string& path, Answer answer) {
        // Served before the fetcher exists, so the answer is ready when the request goes out.
        Http.Serve(Url(path), ScriptedHttp::Ok(std::move(answer.Body), answer.Status));
        ServerCalling& fetcher = AddFetcher(Url(path));
        RunUntilAnswered();
        // A request to some other address would still be waiting here, so this catches a fetch
        // that never met its answer.
        EXPECT_EQ(Http.Waiting(), 0u);
        return fetcher;
    }

    // The log from the first line that contains `from`, as level and text.
    std::vector<std::pair<LogLevel, std::string>> LogFrom(const std::string& from) const {
        std::vector<std::pair<LogLevel, std::string>> lines;
        for (const auto& line : host.Log.Lines()) {
            // Skips lines only while nothing has been kept. From the first match on, every line is
            // taken, whether it contains the text or not. Without a match the list is empty, so
            // callers check its size.
            if (lines.empty() && line.Message.find(from) == std::string::npos) continue;
            lines.emplace_back(line.Level, line.Message);
        }
        return lines;
    }

    // Counts the lines of every switch at once, on or off. Zero means the document was never
    // applied, since even an empty object logs one line for each switch.
    std::size_t SwitchMessages() const { return host.Log.Count(" is True") + host.Log.Count(" is False"); }

    CountingPrefs prefs;
    // The record as JSON after start-up, to compare whole or by field once a fetch is done.
    engine::Json before;
};

TEST_F(ServerCallingTest, EverySwitchTrueAndEveryTextFilledIsAppliedLoggedInOrderAndSavedOnce) {
    ServerCalling& fetcher = Fetch("/all-true", {200, kAllTrue});

    // 11 switch lines followed by 9 texts, 20 in all. A switch that is on and a text that is
    // applied are logged as information, the text as its bare value.
    std::vector<std::pair<LogLevel, std::string>> expected;
    for (const char* name : kSwitchOrder)
        expected.emplace_back(LogLevel::Info, std::string(name) + " is True");
    for (const char* value : {"remote-open", "remote-banner", "remote-big", "remote-i1", "remote-i2",
                              "remote-i3", "remote-reward", "remote-unity", "remote-rate"}) {
        expected.emplace_back(LogLevel::Info, value);
    }
    std::vector<std::pair<LogLevel, std::string>> logged = LogFrom("MenuAd is");
    ASSERT_GE(logged.size(), expected.size());
    // Cuts off whatever is logged after the configuration, such as lines about the save. The size
    // is asserted first because resize would otherwise fill a short list with empty entries.
    logged.resize(expected.size());
    EXPECT_EQ(logged, expected);

    const game::GameData& data = *Data();
    for (bool on : {data.MenuAd, data.LevelAd, data.ModeAd, data.CompAd, data.FailAd, data.HomeAd,
                    data.PauseAd, data.RestartAd, data.LoadingAd, data.SelectionAd, data.BannerAd}) {
        EXPECT_TRUE(on);
    }
    // The fetcher keeps its own copy of each switch besides the one in the record, and both have
    // to agree.
    for (bool on :
         {fetcher.MenuAd, fetcher.LevelAd, fetcher.ModeAd, fetcher.CompAd, fetcher.FailAd, fetcher.HomeAd,
          fetcher.PauseAd, fetcher.RestartAd, fetcher.LoadingAd, fetcher.SelectionAd, fetcher.BannerAd}) {
        EXPECT_TRUE(on);
    }
    EXPECT_EQ(data.AppOpen, "remote-open");
    EXPECT_EQ(data.Banner, "remote-banner");
    EXPECT_EQ(data.BigBan, "remote-big");
    EXPECT_EQ(data.Inter1, "remote-i1");
    EXPECT_EQ(data.Inter2, "remote-i2");
    EXPECT_EQ(data.Inter3, "remote-i3");
    EXPECT_EQ(data.Reward, "remote-reward");
    EXPECT_EQ(data.UnityID, "remote-unity");
    EXPECT_EQ(data.RateUs, "remote-rate");
    EXPECT_EQ(fetcher.Banner, "remote-banner");
    EXPECT_EQ(fetcher.UnityID, "remote-unity");
    // The document's AppID and push texts are not used, and the record's app id stays.
    EXPECT_EQ(data.AppID, before["AppID"].get<std::string>());
    // Empty on the fetcher although the document has an AppID: the value is neither stored here
    // nor passed on to the record.
    EXPECT_EQ(fetcher.AppID, "");
    EXPECT_EQ(fetcher.PushTitle, "");
    EXPECT_EQ(fetcher.PushBody, "");

    // One save for the whole document, not one for each value.
    EXPECT_EQ(prefs.Saves, 1);
    // The saved text equals the record as it is now, which shows that the save came after the last
    // value was applied.
    EXPECT_EQ(engine::Json::parse(prefs.GetString("GameData", "")), data.ToJson());
    EXPECT_EQ(host.Log.Count(LogLevel::Warning), 0u);
}

// A missing switch means off, but a missing text means no change. The same document therefore
// overwrites one group of fields and leaves the other as it was.
TEST_F(ServerCallingTest, AnEmptyDocumentTurnsEverySwitchOffKeepsEveryIdAndStillSaves) {
    Fetch("/empty", {200, "{}"});

    std::vector<std::pair<LogLevel, std::string>> expected;
    for (const char* name : kSwitchOrder)
        expected.emplace_back(LogLevel::Error, std::string(name) + " is False");
    // Seven messages after the 11 switches, so 18 error lines in all. BigBan comes before the
    // interstitials here, unlike in kEmptyMessages.
    for (const char* message : {"APP ID is Empty", "Banner is Empty", "BigBan is Empty", "Inter1 is Empty",
                                "Inter2 is Empty", "Inter3 is Empty", "Reward is Empty"}) {
        expected.emplace_back(LogLevel::Error, message);
    }
    std::vector<std::pair<LogLevel, std::string>> logged = LogFrom("MenuAd is");
    ASSERT_GE(logged.size(), expected.size());
    logged.resize(expected.size());
    EXPECT_EQ(logged, expected);
    // No message for an empty UnityID or RateUs.
    EXPECT_EQ(host.Log.Count(LogLevel::Error), expected.size());

    engine::Json after = Data()->ToJson();
    for (const char* name : kSwitchOrder) {
        EXPECT_FALSE(after[name].get<bool>()) << name;
        // Puts the old switch back into the copy once it has been checked, so that the comparison
        // below covers all the other fields at once, including ones added to the record later.
        after[name] = before[name];
    }
    EXPECT_EQ(after, before);  // every id, and the progress, as they were
    EXPECT_EQ(prefs.Saves, 1);
}

// Each value is pasted into the document as raw JSON. The unquoted true is a boolean, not a text,
// so it counts as off just like a number, a list or null.
TEST_F(ServerCallingTest, OnlyTheExactLowerCaseTextTrueTurnsASwitchOn) {
    const struct {
        const char* Value;  // as written in the document
        bool On;
    } cases[] = {
        {R"("true")", true},         {R"("True")", false},  {R"("TRUE")", false},  {"true", false},
        {R"(" true")", false},       {R"("true ")", false}, {"1", false},          {R"(["true"])", false},
        {R"({"v": "true"})", false}, {"null", false},       {R"("false")", false}, {R"("")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // Starts from the opposite of the expected result, so a switch that was never written
        // fails the check. Expecting off, for example, starts from on.
        Data()->BannerAd = !c.On;
        // Set again in each round, because the document has no MenuAd key and so the round before
        // turned it off.
        Data()->MenuAd = true;
        const int saves = prefs.Saves;
        host.Log.Clear();
        // For the first case this gives {"BannerAd": "true"}.
        ServerCalling& fetcher = Fetch("/switch", {200, std::string(R"({"BannerAd": )") + c.Value + "}"});
        EXPECT_EQ(Data()->BannerAd, c.On);
        EXPECT_EQ(fetcher.BannerAd, c.On);
        EXPECT_EQ(host.Log.Count(c.On ? LogLevel::Info : LogLevel::Error,
                                 c.On ? "BannerAd is True" : "BannerAd is False"),
                  1u);
        EXPECT_FALSE(Data()->MenuAd);  // a missing key is off too
        EXPECT_EQ(prefs.Saves, saves + 1);
        // Removes the fetcher before the next round, which adds a new one at the same address.
        engine.Destroy(fetcher.Owner());
    }
}

// A wrong type is treated like a missing key: the old value stays, the rest of the document is
// still applied and the save still happens. UnityID and RateUs keep their values without a
// message.
TEST_F(ServerCallingTest, ATextThatIsNotAStringCountsAsMissing) {
    Fetch("/types", {200, R"({"Banner": 12, "BigBan": null, "Inter1": ["x"], "Inter2": {"id": "x"},
        "Inter3": true, "Reward": "", "AppOpen": "remote-open", "UnityID": 5, "RateUs": 1.5})"});

    const game::GameData& data = *Data();
    EXPECT_EQ(data.AppOpen, "remote-open");
    EXPECT_EQ(data.Banner, before["Banner"].get<std::string>());
    EXPECT_EQ(data.BigBan, before["BigBan"].get<std::string>());
    EXPECT_EQ(data.Inter1, before["Inter1"].get<std::string>());
    EXPECT_EQ(data.Inter2, before["Inter2"].get<std::string>());
    EXPECT_EQ(data.Inter3, before["Inter3"].get<std::string>());
    EXPECT_EQ(data.Reward, before["Reward"].get<std::string>());
    EXPECT_EQ(data.UnityID, before["UnityID"].get<std::string>());
    EXPECT_EQ(data.RateUs, before["RateUs"].get<std::string>());
    for (const char* message : kEmptyMessages) {
        // AppOpen is the one valid text here, so its message must be absent and the other six must
        // appear once each. The std::string makes this a comparison of characters and not of
        // pointers.
        EXPECT_EQ(host.Log.Count(LogLevel::Error, message),
                  message == std::string("APP ID is Empty") ? 0u : 1u)
            << message;
    }
    EXPECT_EQ(prefs.Saves, 1);
}

// The status does not decide anything: a JSON object sent with a 500 is applied like any other, so
// BannerAd, which it lacks, is turned off as well.
TEST_F(ServerCallingTest, AnAnswerWithAnErrorStatusIsStillReadAsTheDocument) {
    Fetch("/error-status", {500, R"({"MenuAd": "true", "Banner": "from-a-500"})"});
    EXPECT_TRUE(Data()->MenuAd);
    EXPECT_EQ(Data()->Banner, "from-a-500");
    EXPECT_FALSE(Data()->BannerAd);
    EXPECT_EQ(prefs.Saves, 1);
}

// What is refused is the body as a whole. Valid JSON is not enough, it has to be one object with
// nothing after it. A document that breaks off after a good MenuAd applies nothing, not even that
// switch.
TEST_F(ServerCallingTest, ABodyThatIsNotAJsonObjectChangesNothingSavesNothingAndSaysWhy) {
    const struct {
        const char* Name;
        Answer Served;
    } cases[] = {
        {"a 404 with an HTML body", {404, "<!DOCTYPE html><html><body><h1>404 Not Found</h1></body></html>"}},
        {"text that is not JSON", {200, "MenuAd=true"}},
        {"an empty body", {200, ""}},
        {"a document cut short", {200, R"({"MenuAd": "true", "Banner": "cut)"}},
        {"an array", {200, R"([{"MenuAd": "true"}])"}},
        {"a JSON text", {200, R"("true")"}},
        {"a JSON number", {200, "42"}},
        {"an object followed by more", {200, R"({"MenuAd": "true"} {"BannerAd": "true"})"}},
        {"text that is not UTF-8", {200, "{\"MenuAd\": \"true\", \"Banner\": \"\xff\xfe\"}"}},
    };
    // No round may change the record or save, so one snapshot and a total of 0 saves hold for all
    // of them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Log.Clear();
        ServerCalling& fetcher = Fetch("/not-an-object", c.Served);
        EXPECT_EQ(Data()->ToJson(), before);
        EXPECT_FALSE(fetcher.MenuAd);
        EXPECT_EQ(fetcher.Banner, "");
        EXPECT_EQ(SwitchMessages(), 0u);
        EXPECT_EQ(host.Log.Count(LogLevel::Warning, "Remote configuration is not a JSON object"), 1u);
        // That message belongs to requests that got no answer; here an answer came and only its
        // content was refused.
        EXPECT_EQ(host.Log.Count("URL is not Valid"), 0u);
        EXPECT_EQ(prefs.Saves, 0);
        engine.Destroy(fetcher.Owner());
    }
}

// Whatever the cause, the outcome is the same: two log lines, one fixed and one with the address
// and the reason, and no change to the record. The last three causes are limits on what is
// accepted, but they arrive as failures of the same kind.
TEST_F(ServerCallingTest, ANetworkErrorLogsUrlIsNotValidWithItsReasonAndChangesNothing) {
    const struct {
        const char* Name;
        host::HttpResponse Response;
    } cases[] = {
        {"connection refused", ScriptedHttp::NetworkFailure("Couldn't connect to server")},
        {"timed out", ScriptedHttp::NetworkFailure("Timeout was reached", true)},
        {"a body over the size limit", ScriptedHttp::NetworkFailure("the answer is larger than 65536 bytes")},
        {"a redirect loop", ScriptedHttp::NetworkFailure("too many redirects: gave up after 5")},
        {"a redirect down to plain http",
         ScriptedHttp::NetworkFailure("refused a redirect from https:// down to http://files.example")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Log.Clear();
        // Served directly, because Fetch takes a status and a body, and a network failure has
        // neither.
        Http.Serve(Url("/config"), c.Response);
        ServerCalling& fetcher = AddFetcher(Url("/config"));
        RunUntilAnswered();
        EXPECT_EQ(host.Log.Count(LogLevel::Info, "URL is not Valid"), 1u);
        // What went wrong, and where, is named beside it.
        EXPECT_EQ(
            host.Log.Count(LogLevel::Warning, Url("/config") + " could not be fetched: " + c.Response.Error),
            1u);
        EXPECT_EQ(SwitchMessages(), 0u);
        EXPECT_EQ(Data()->ToJson(), before);
        EXPECT_EQ(prefs.Saves, 0);
        engine.Destroy(fetcher.Owner());
    }
}

TEST_F(ServerCallingTest, AFetcherDestroyedBeforeTheAnswerAppliesNothing) {
    ServerCalling& fetcher = AddFetcher(Url("/slow"));
    Frame();  // its first frame: the request goes out
    ASSERT_EQ(Http.Waiting(), 1u);
    // The request is still open at this point. The frame after it passes before the answer
    // arrives, so the answer comes for a fetcher that is gone.
    engine.Destroy(fetcher.Owner());
    Frame();
    // Asserted, because the test would prove nothing if there were no open request left to answer.
    ASSERT_TRUE(Http.Answer(Url("/slow"), ScriptedHttp::Ok(kAllTrue)));
    RunUntilAnswered();
    ASSERT_EQ(Http.Requests().size(), 1u);
    EXPECT_EQ(Http.Requests()[0].Url, Url("/slow"));
    EXPECT_EQ(Data()->ToJson(), before);
    EXPECT_EQ(SwitchMessages(), 0u);
    EXPECT_EQ(prefs.Saves, 0);
}

TEST_F(ServerCallingTest, WithoutACloudSaveTheConfigurationIsAppliedAndTheMissingSaveReported) {
    // Takes away the cloud save that SetUp started. The frame that follows lets it go before the
    // fetcher looks for it.
    engine.Destroy(game::PlayFabManager::Instance->Owner());
    Frame();
    Fetch("/all-true", {200, kAllTrue});
    EXPECT_TRUE(Data()->BannerAd);
    // The values are used for this run all the same; only the writing is left out, and the warning
    // says so.
    EXPECT_EQ(prefs.Saves, 0);
    EXPECT_EQ(host.Log.Count(LogLevel::Warning, "not saved: there is no PlayFabManager"), 1u);
}

TEST_F(ServerCallingTest, WithoutAGameDataNothingIsFetched) {
    ServerCalling& fetcher = AddFetcher(Url("/all-true"));
    // Cleared before the first frame, so the fetcher finds no record to fill when it starts and
    // sends no request at all.
    fetcher.GData = nullptr;
    Frame();
    EXPECT_TRUE(Http.Requests().empty());
    EXPECT_EQ(host.Log.Count(LogLevel::Error, "ServerCalling has no GameData"), 1u);
}

// The layout's fields, and the address of the settings when the layout gives none.
TEST_F(ServerCallingTest, TheAddressIsTheSettingsOneUnlessTheLayoutGivesOne) {
    // Both addresses have an answer, so either choice would complete and the recorded request
    // tells which one was made.
    Http.Serve(Url("/settings"), ScriptedHttp::Ok(R"({"BannerAd": "true"})"));
    Http.Serve(Url("/layout"), ScriptedHttp::Ok(R"({"MenuAd": "true"})"));
    const struct {
        const char* Name;
        std::string Fields;
        const char* Requested;
    } cases[] = {
        {"no address in the layout", R"({"GData": "GameData"})", "/settings"},
        {"an address in the layout", R"({"GData": "GameData", "JsonURL": ")" + Url("/layout") + R"("})",
         "/layout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Written anew in each round with that round's fields. Loading it goes through the
        // layout's own field reading, which AddFetcher passes over.
        content.Scene("Fetch", R"({"objects": [{"name": "ServerCalling", "components": [
            {"type": "ServerCalling", "fields": )" +
                                   c.Fields + "}]}]}");
        ASSERT_TRUE(engine.LoadSceneNow("Fetch"));
        // Counted after the load but before any frame, since the request goes out on the fetcher's
        // first frame.
        const std::size_t requests = Http.Requests().size();
        RunUntilAnswered();
        // Exactly one more: loading the scene again must not leave the fetcher of the round before
        // asking a second time.
        ASSERT_EQ(Http.Requests().size(), requests + 1);
        EXPECT_EQ(Http.Requests().back().Url, Url(c.Requested));
        EXPECT_EQ(Http.Requests().back().Method, "GET");
    }
}

// Ids and links are short; a text past the cap is no id, counts as missing and is named in a warning, so a
// configuration host serving a huge document can never make a save that the next start refuses.
TEST_F(ServerCallingTest, ATextLongerThanAnyIdCountsAsMissingAndIsNamed) {
    const std::string atCap(ServerCalling::kMaxTextBytes, 'b');
    const std::string overCap(ServerCalling::kMaxTextBytes + 1, 'b');
    // 1,048,476 characters. The rest of the document in that case takes 49 bytes, so the whole
    // stays just under 1 MiB.
    const std::string nearBodyLimit(1024 * 1024 - 100, 'r');
    const struct {
        const char* Name;
        std::string Banner;
        std::string RateUs;
        bool BannerApplied;
        bool RateUsApplied;
    } cases[] = {
        {"texts at the cap", atCap, atCap, true, true},
        {"a banner one byte over", overCap, "rate", false, true},
        {"a link near the body limit", "banner", nearBodyLimit, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Log.Clear();
        // Known values that occur in no document, so a text that was kept cannot be taken for one
        // that was applied.
        Data()->Banner = "kept-banner";
        Data()->RateUs = "kept-rate";
        const int saves = prefs.Saves;
        // A list of pairs that each begin with a text becomes a JSON object, and dump takes care
        // of the quoting.
        const nlohmann::json document = {{"BannerAd", "true"}, {"Banner", c.Banner}, {"RateUs", c.RateUs}};
        ServerCalling& fetcher = Fetch("/long", {200, document.dump()});
        EXPECT_EQ(Data()->Banner, c.BannerApplied ? c.Banner : "kept-banner");
        EXPECT_EQ(Data()->RateUs, c.RateUsApplied ? c.RateUs : "kept-rate");
        // One text that is too long does not spoil the document: the switch beside it is still
        // applied.
        EXPECT_TRUE(Data()->BannerAd);
        EXPECT_EQ(host.Log.Count(LogLevel::Warning, "Remote configuration: Banner is longer than"),
                  c.BannerApplied ? 0u : 1u);
        EXPECT_EQ(host.Log.Count(LogLevel::Warning, "Remote configuration: RateUs is longer than"),
                  c.RateUsApplied ? 0u : 1u);
        // The long banner is reported twice, once by name in the warning and once as empty,
        // because after the length check it is handled like a missing text.
        EXPECT_EQ(host.Log.Count(LogLevel::Error, "Banner is Empty"), c.BannerApplied ? 0u : 1u);
        EXPECT_EQ(prefs.Saves, saves + 1);
        engine.Destroy(fetcher.Owner());
    }
}

// The largest save the game can produce: every text at the cap and of the characters JSON escapes the
// longest. The restore still reads it whole, so the next start merges it instead of refusing it.
TEST_F(ServerCallingTest, TheLargestConfigurationMakesASaveTheRestoreReadsWhole) {
    // The cap is checked on the text itself, before escaping, so this one passes it and still
    // grows sixfold in the save.
    const std::string worst(ServerCalling::kMaxTextBytes, '\x01');  // written as \u0001, six bytes each
    nlohmann::json document = nlohmann::json::object();
    for (const char* key : {"AppID", "AppOpen", "Banner", "BigBan", "Inter1", "Inter2", "Inter3", "Reward",
                            "UnityID", "RateUs", "PushTitle", "PushBody", "Name"}) {
        document[key] = worst;
    }
    // Progress is set before the fetch, so that it is in the save the fetch makes and can be
    // looked for after the merge.
    Data()->TotalCoins = 1234;
    Data()->LevelCompleted = 5;
    Fetch("/worst", {200, document.dump()});
    // Shows that the long texts really were applied; otherwise the save would be small and the
    // size check below would mean nothing.
    ASSERT_EQ(Data()->Banner, worst);
    const std::string saved = prefs.GetString("GameData", "");
    // Nine of these texts reach the record, so they take about 9 x 6 = 54 times kMaxTextBytes in
    // the save. Raising the cap, or adding texts to the record, uses up this margin.
    EXPECT_LT(saved.size(), game::SaveMerge::kMaxDocumentBytes / 16) << "far under the restore's limit";

    game::GameData fresh = *Data();
    fresh.TotalCoins = 0;
    fresh.LevelCompleted = 0;
    EXPECT_TRUE(game::SaveMerge::Merge(fresh, saved, engine.Log()));
    EXPECT_EQ(fresh.TotalCoins, 1234);
    EXPECT_EQ(fresh.LevelCompleted, 5);
}

}  // namespace
