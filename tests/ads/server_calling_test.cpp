#include "ads/server_calling.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backend_emulator/loopback_server.hpp"
#include "engine/engine.hpp"
#include "platform/common/curl_http.hpp"
#include "state/play_fab_manager.hpp"
#include "support/engine_fixture.hpp"

namespace {

using game::ServerCalling;
using host::LogLevel;

struct Answer {
    int Status = 200;
    std::string Body;
    std::string ContentType = "application/json";
    std::chrono::milliseconds Delay{0};
};

// The configuration documents, served over loopback by path.
class ConfigServer {
public:
    ConfigServer() {
        server_.Routes().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Answer answer{404, "<html><body>Not Found</body></html>", "text/html"};
            {
                const std::lock_guard lock(mutex_);
                requested_.push_back(request.path);
                if (auto it = answers_.find(request.path); it != answers_.end()) answer = it->second;
            }
            std::this_thread::sleep_for(answer.Delay);
            response.status = answer.Status;
            response.set_content(answer.Body, answer.ContentType.c_str());
        });
        started_ = server_.Start();
    }
    bool Started() const { return started_; }
    std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }
    void Serve(const std::string& path, Answer answer) {
        const std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    std::vector<std::string> Requested() {
        const std::lock_guard lock(mutex_);
        return requested_;
    }

private:
    backend_emulator::LoopbackServer server_;
    bool started_ = false;
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> requested_;
};

// The store of the headless host, counting the saves of the progress record.
class CountingPrefs final : public host::Preferences {
public:
    explicit CountingPrefs(host::Preferences& inner) : inner_(inner) {}
    int GetInt(std::string_view key, int fallback) const override { return inner_.GetInt(key, fallback); }
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return inner_.GetString(key, fallback);
    }
    bool HasKey(std::string_view key) const override { return inner_.HasKey(key); }
    void SetInt(std::string_view key, int value) override { inner_.SetInt(key, value); }
    void SetString(std::string_view key, std::string_view value) override {
        if (key == "GameData") ++Saves;
        inner_.SetString(key, value);
    }
    void DeleteKey(std::string_view key) override { inner_.DeleteKey(key); }
    bool Flush() override { return inner_.Flush(); }
    int Saves = 0;

private:
    host::Preferences& inner_;
};

// Outlives the engine, so nothing the engine tears down can call into a stopped service.
struct Network {
    ConfigServer Server;
    platform::CurlHttp Http{platform::CurlHttpSettings{.ConnectTimeout = std::chrono::milliseconds(2000),
                                                       .Timeout = std::chrono::milliseconds(5000),
                                                       .MaxResponseBytes = 64 * 1024}};
};

constexpr const char* kSwitchOrder[] = {"MenuAd",    "SelectionAd", "BannerAd", "ModeAd",
                                        "LoadingAd", "LevelAd",     "CompAd",   "FailAd",
                                        "HomeAd",    "PauseAd",     "RestartAd"};
constexpr const char* kEmptyMessages[] = {"APP ID is Empty", "Banner is Empty", "Inter1 is Empty",
                                          "Inter2 is Empty", "Inter3 is Empty", "Reward is Empty",
                                          "BigBan is Empty"};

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
    ServerCallingTest() : GameFixture(content.Dir()), prefs(host.Prefs()) {
        engine.Services().Http = &Http;
        engine.Services().Prefs = &prefs;
        content.CopyFromGame("data/GameData.json");
        content.Write("data/Settings.json",
                      R"({"TitleId": "T1", "JsonURL": ")" + Server.Url("/settings") + R"("})");
        content.Scene("Splash", R"({"objects": [{"name": "PlayFabManager", "components": [
            {"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
    }
    // The engine flushes its preferences as it shuts down, after this fixture's own members are gone.
    ~ServerCallingTest() override { engine.Services().Prefs = &host.Prefs(); }
    void SetUp() override {
        ASSERT_TRUE(Server.Started());
        ASSERT_TRUE(engine.LoadSceneNow("Splash"));
        Frame();
        ASSERT_NE(game::PlayFabManager::Instance.Get(), nullptr);
        before = Data()->ToJson();
        host.Log.Clear();
    }

    std::shared_ptr<game::GameData> Data() {
        std::string error;
        return engine.Assets().Get<game::GameData>("GameData", error);
    }

    // A fetcher made as a layout would make it; it fetches on its first frame.
    ServerCalling& AddFetcher(const std::string& url) {
        engine::Object& object = engine.CreateObject("ServerCalling");
        ServerCalling& fetcher = *object.AddComponent<ServerCalling>();
        fetcher.JsonURL = url;
        fetcher.GData = Data();
        return fetcher;
    }

    // Runs frames until every request has been answered and handled, for a few seconds of real time at most.
    bool RunUntilAnswered() {
        Frame();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Http.Pending() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        Frame();
        return Http.Pending() == 0;
    }

    // Fetches one document served at `path`.
    ServerCalling& Fetch(const std::string& path, Answer answer) {
        Server.Serve(path, std::move(answer));
        ServerCalling& fetcher = AddFetcher(Server.Url(path));
        EXPECT_TRUE(RunUntilAnswered());
        return fetcher;
    }

    // The log from the first line that contains `from`, as level and text.
    std::vector<std::pair<LogLevel, std::string>> LogFrom(const std::string& from) const {
        std::vector<std::pair<LogLevel, std::string>> lines;
        for (const auto& line : host.Log.Lines()) {
            if (lines.empty() && line.Message.find(from) == std::string::npos) continue;
            lines.emplace_back(line.Level, line.Message);
        }
        return lines;
    }

    std::size_t SwitchMessages() const { return host.Log.Count(" is True") + host.Log.Count(" is False"); }

    CountingPrefs prefs;
    engine::Json before;
};

TEST_F(ServerCallingTest, EverySwitchTrueAndEveryTextFilledIsAppliedLoggedInOrderAndSavedOnce) {
    ServerCalling& fetcher = Fetch("/all-true", {200, kAllTrue});

    std::vector<std::pair<LogLevel, std::string>> expected;
    for (const char* name : kSwitchOrder)
        expected.emplace_back(LogLevel::Info, std::string(name) + " is True");
    for (const char* value : {"remote-open", "remote-banner", "remote-big", "remote-i1", "remote-i2",
                              "remote-i3", "remote-reward", "remote-unity", "remote-rate"}) {
        expected.emplace_back(LogLevel::Info, value);
    }
    std::vector<std::pair<LogLevel, std::string>> logged = LogFrom("MenuAd is");
    ASSERT_GE(logged.size(), expected.size());
    logged.resize(expected.size());
    EXPECT_EQ(logged, expected);

    const game::GameData& data = *Data();
    for (bool on : {data.MenuAd, data.LevelAd, data.ModeAd, data.CompAd, data.FailAd, data.HomeAd,
                    data.PauseAd, data.RestartAd, data.LoadingAd, data.SelectionAd, data.BannerAd}) {
        EXPECT_TRUE(on);
    }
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
    EXPECT_EQ(fetcher.AppID, "");
    EXPECT_EQ(fetcher.PushTitle, "");
    EXPECT_EQ(fetcher.PushBody, "");

    EXPECT_EQ(prefs.Saves, 1);
    EXPECT_EQ(engine::Json::parse(prefs.GetString("GameData", "")), data.ToJson());
    EXPECT_EQ(host.Log.Count(LogLevel::Warning), 0u);
}

TEST_F(ServerCallingTest, AnEmptyDocumentTurnsEverySwitchOffKeepsEveryIdAndStillSaves) {
    Fetch("/empty", {200, "{}"});

    std::vector<std::pair<LogLevel, std::string>> expected;
    for (const char* name : kSwitchOrder)
        expected.emplace_back(LogLevel::Error, std::string(name) + " is False");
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
        after[name] = before[name];
    }
    EXPECT_EQ(after, before);  // every id, and the progress, as they were
    EXPECT_EQ(prefs.Saves, 1);
}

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
        Data()->BannerAd = !c.On;
        Data()->MenuAd = true;
        const int saves = prefs.Saves;
        host.Log.Clear();
        ServerCalling& fetcher = Fetch("/switch", {200, std::string(R"({"BannerAd": )") + c.Value + "}"});
        EXPECT_EQ(Data()->BannerAd, c.On);
        EXPECT_EQ(fetcher.BannerAd, c.On);
        EXPECT_EQ(host.Log.Count(c.On ? LogLevel::Info : LogLevel::Error,
                                 c.On ? "BannerAd is True" : "BannerAd is False"),
                  1u);
        EXPECT_FALSE(Data()->MenuAd);  // a missing key is off too
        EXPECT_EQ(prefs.Saves, saves + 1);
        engine.Destroy(fetcher.Owner());
    }
}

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
        EXPECT_EQ(host.Log.Count(LogLevel::Error, message),
                  message == std::string("APP ID is Empty") ? 0u : 1u)
            << message;
    }
    EXPECT_EQ(prefs.Saves, 1);
}

TEST_F(ServerCallingTest, AnAnswerWithAnErrorStatusIsStillReadAsTheDocument) {
    Fetch("/error-status", {500, R"({"MenuAd": "true", "Banner": "from-a-500"})"});
    EXPECT_TRUE(Data()->MenuAd);
    EXPECT_EQ(Data()->Banner, "from-a-500");
    EXPECT_FALSE(Data()->BannerAd);
    EXPECT_EQ(prefs.Saves, 1);
}

TEST_F(ServerCallingTest, ABodyThatIsNotAJsonObjectChangesNothingSavesNothingAndSaysWhy) {
    const struct {
        const char* Name;
        Answer Served;
    } cases[] = {
        {"a 404 with an HTML body",
         {404, "<!DOCTYPE html><html><body><h1>404 Not Found</h1></body></html>", "text/html"}},
        {"text that is not JSON", {200, "MenuAd=true", "text/plain"}},
        {"an empty body", {200, ""}},
        {"a document cut short", {200, R"({"MenuAd": "true", "Banner": "cut)"}},
        {"an array", {200, R"([{"MenuAd": "true"}])"}},
        {"a JSON text", {200, R"("true")"}},
        {"a JSON number", {200, "42"}},
        {"an object followed by more", {200, R"({"MenuAd": "true"} {"BannerAd": "true"})"}},
        {"text that is not UTF-8", {200, "{\"MenuAd\": \"true\", \"Banner\": \"\xff\xfe\"}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Log.Clear();
        ServerCalling& fetcher = Fetch("/not-an-object", c.Served);
        EXPECT_EQ(Data()->ToJson(), before);
        EXPECT_FALSE(fetcher.MenuAd);
        EXPECT_EQ(fetcher.Banner, "");
        EXPECT_EQ(SwitchMessages(), 0u);
        EXPECT_EQ(host.Log.Count(LogLevel::Warning, "Remote configuration is not a JSON object"), 1u);
        EXPECT_EQ(host.Log.Count("URL is not Valid"), 0u);
        EXPECT_EQ(prefs.Saves, 0);
        engine.Destroy(fetcher.Owner());
    }
}

TEST_F(ServerCallingTest, ANetworkErrorLogsUrlIsNotValidAndChangesNothing) {
    // A port that was just closed refuses connections.
    std::string closedUrl;
    {
        backend_emulator::LoopbackServer closed;
        ASSERT_TRUE(closed.Start());
        closedUrl = closed.BaseUrl() + "/config";
    }
    Server.Serve("/huge",
                 {200, R"({"MenuAd": "true", "Banner": ")" + std::string(100 * 1024, 'x') + R"("})"});
    const struct {
        const char* Name;
        std::string Url;
    } cases[] = {
        {"connection refused", closedUrl},
        {"a body over the size limit", Server.Url("/huge")},
        {"an address that is not one", "not a url"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Log.Clear();
        ServerCalling& fetcher = AddFetcher(c.Url);
        ASSERT_TRUE(RunUntilAnswered());
        EXPECT_EQ(host.Log.Count(LogLevel::Info, "URL is not Valid"), 1u);
        EXPECT_EQ(SwitchMessages(), 0u);
        EXPECT_EQ(Data()->ToJson(), before);
        EXPECT_EQ(prefs.Saves, 0);
        engine.Destroy(fetcher.Owner());
    }
}

TEST_F(ServerCallingTest, AFetcherDestroyedBeforeTheAnswerAppliesNothing) {
    Server.Serve("/slow", {200, kAllTrue, "application/json", std::chrono::milliseconds(300)});
    ServerCalling& fetcher = AddFetcher(Server.Url("/slow"));
    Frame();  // its first frame: the request goes out
    ASSERT_EQ(Http.Pending(), 1u);
    engine.Destroy(fetcher.Owner());
    ASSERT_TRUE(RunUntilAnswered());
    EXPECT_EQ(Server.Requested(), std::vector<std::string>{"/slow"});
    EXPECT_EQ(Data()->ToJson(), before);
    EXPECT_EQ(SwitchMessages(), 0u);
    EXPECT_EQ(prefs.Saves, 0);
}

TEST_F(ServerCallingTest, WithoutACloudSaveTheConfigurationIsAppliedAndTheMissingSaveReported) {
    engine.Destroy(game::PlayFabManager::Instance->Owner());
    Frame();
    Fetch("/all-true", {200, kAllTrue});
    EXPECT_TRUE(Data()->BannerAd);
    EXPECT_EQ(prefs.Saves, 0);
    EXPECT_EQ(host.Log.Count(LogLevel::Warning, "not saved: there is no PlayFabManager"), 1u);
}

TEST_F(ServerCallingTest, WithoutAGameDataNothingIsFetched) {
    ServerCalling& fetcher = AddFetcher(Server.Url("/all-true"));
    fetcher.GData = nullptr;
    Frame();
    EXPECT_EQ(Http.Pending(), 0u);
    EXPECT_EQ(host.Log.Count(LogLevel::Error, "ServerCalling has no GameData"), 1u);
    EXPECT_TRUE(Server.Requested().empty());
}

// The layout's fields, and the address of the settings when the layout gives none.
TEST_F(ServerCallingTest, TheAddressIsTheSettingsOneUnlessTheLayoutGivesOne) {
    Server.Serve("/settings", {200, R"({"BannerAd": "true"})"});
    Server.Serve("/layout", {200, R"({"MenuAd": "true"})"});
    const struct {
        const char* Name;
        std::string Fields;
        const char* Requested;
    } cases[] = {
        {"no address in the layout", R"({"GData": "GameData"})", "/settings"},
        {"an address in the layout",
         R"({"GData": "GameData", "JsonURL": ")" + Server.Url("/layout") + R"("})", "/layout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        content.Scene("Fetch", R"({"objects": [{"name": "ServerCalling", "components": [
            {"type": "ServerCalling", "fields": )" +
                                   c.Fields + "}]}]}");
        ASSERT_TRUE(engine.LoadSceneNow("Fetch"));
        const std::size_t requests = Server.Requested().size();
        ASSERT_TRUE(RunUntilAnswered());
        const std::vector<std::string> requested = Server.Requested();
        ASSERT_EQ(requested.size(), requests + 1);
        EXPECT_EQ(requested.back(), c.Requested);
    }
}

}  // namespace
