// Online sessions recorded and replayed without the network: the recording services note every request
// and the answer it got on its frame; a replay hands the same answers to the same requests on the same
// frames, and names the first request that went another way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend_emulator/backend_emulator.hpp"
#include "backend_emulator/loopback_server.hpp"
#include "platform/headless/scripted_backend.hpp"
#include "platform/headless/scripted_http.hpp"
#include "runner/command_line.hpp"
#include "runner/headless_run.hpp"
#include "runner/online_session.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::GameLines;
using testing_support::ReadText;
using Json = nlohmann::ordered_json;

// A small session of both services: a login whose answer asks for the user data, a save, a file fetched.
// Every answer is logged with the frame it came on.
struct Session {
    // The session's clock, advanced by the pumping loops and read by the recorder or the replay
    // through a lambda. It is 0 while Begin makes its requests, so the first pump happens on frame
    // 1.
    std::int64_t Frame = 0;
    std::vector<std::string> Log;
    std::string CustomId = "player-1";
    // A distinctive text, so a search of the recording can tell whether it leaked in.
    std::string DeviceId = "the-device-itself";
    // When false, Begin leaves out the HTTP request, which gives a replay a recorded answer with
    // no request to match.
    bool Fetch = true;

    // Puts the frame before the text, as in "2: data version 0", so comparing two logs compares
    // timing as well as content.
    void Note(const std::string& what) { Log.push_back(std::to_string(Frame) + ": " + what); }
    // Makes the two logins and the file request at once; the read and the save are made only when
    // the custom login succeeds. Backend requests therefore number 0 custom login, 1 device login,
    // 2 read, 3 save. The handlers are unowned and hold this session and the backend by reference,
    // so both must outlive the pumping.
    void Begin(host::Http& http, host::Backend& backend) {
        host::LoginWithCustomIDRequest login;
        login.TitleId = "ZEMKO";
        login.CustomId = CustomId;
        login.CreateAccount = true;
        backend.LoginWithCustomID(
            login,
            host::Backend::ResultHandler<host::LoginResult>::Unowned(
                [this, &backend](const host::LoginResult& r) {
                    Note("login " + r.PlayFabId + (r.NewlyCreated ? " new" : ""));
                    backend.GetUserData({},
                                        host::Backend::ResultHandler<host::GetUserDataResult>::Unowned(
                                            [this](const host::GetUserDataResult& d) {
                                                Note("data version " + std::to_string(d.DataVersion));
                                            }),
                                        Failed());
                    // Sent without waiting for the read's answer, so two requests are pending
                    // together when the handler returns.
                    host::UpdateUserDataRequest save;
                    save.Data["GameData"] = "{\"TotalCoins\":5}";
                    backend.UpdateUserData(save,
                                           host::Backend::ResultHandler<host::UpdateUserDataResult>::Unowned(
                                               [this](const host::UpdateUserDataResult& u) {
                                                   Note("saved " + std::to_string(u.DataVersion));
                                               }),
                                           Failed());
                }),
            Failed());
        host::LoginWithAndroidDeviceIDRequest device;
        device.TitleId = "ZEMKO";
        device.AndroidDeviceId = DeviceId;
        backend.LoginWithAndroidDeviceID(device,
                                         host::Backend::ResultHandler<host::LoginResult>::Unowned(
                                             [this](const host::LoginResult&) { Note("device login"); }),
                                         Failed());
        if (Fetch)
            http.Get("http://127.0.0.1:9/ads.json",
                     host::HttpCallback::Unowned([this](const host::HttpResponse& r) {
                         Note("http " + std::to_string(r.Status) + " " + r.Body +
                              (r.NetworkError ? " network error: " + r.Error : ""));
                     }));
    }
    // Builds a new handler on each call. Every failure is logged in one form, "failed", the
    // error's name and its message, whichever request it belongs to.
    host::Backend::ErrorHandler Failed() {
        return host::Backend::ErrorHandler::Unowned(
            [this](const host::BackendError& e) { Note("failed " + e.Error + " " + e.ErrorMessage); });
    }
};

// Records the session against the scripted services (the file's answer on frame 4), returns the "online"
// part.
Json RecordSession(Session& s) {
    platform::ScriptedHttp http;
    platform::ScriptedBackend backend;
    // The backend answers by itself, while the HTTP request waits for the explicit Answer on frame
    // 4. That gives the recording answers on different frames.
    backend.AnswerEverything(true);
    runner::OnlineRecorder recorder([&s] { return s.Frame; });
    host::Http* h = &http;
    host::Backend* b = &backend;
    // The session must start with the pointers as they are after this call. Requests made on the
    // scripted services directly would not pass through the recorder.
    recorder.Wrap(h, b);
    s.Begin(*h, *b);
    // The loop counter is the session's own clock, so answers are noted on the frame being pumped.
    // The login is answered on frame 1, and what its handler asks for on frame 2.
    for (s.Frame = 1; s.Frame <= 6; ++s.Frame) {
        // Answered on the scripted service before the pump, so the callback runs within frame 4
        // and not a frame later.
        if (s.Frame == 4) http.Answer("", platform::ScriptedHttp::Ok("{\"MenuAd\": \"true\"}"));
        h->Pump();  // the engine's order: HTTP, then the backend
        b->Pump();
    }
    return recorder.Take();
}

// Returns nothing because ASSERT_TRUE can only be used in a void function; the result goes out
// through mismatch, which is left untouched if the recording cannot be read.
void ReplaySession(Session& s, const Json& online, std::string& mismatch) {
    runner::RecordedOnline recorded;
    std::string error;
    ASSERT_TRUE(runner::ReadOnline(online, recorded, error)) << error;
    runner::ReplayedOnline replayed(std::move(recorded), [&s] { return s.Frame; });
    // One object stands in for both services, so a single Pump per frame replaces the HTTP and
    // backend pair used while recording.
    s.Begin(replayed, replayed);
    for (s.Frame = 1; s.Frame <= 6; ++s.Frame) replayed.Pump();
    mismatch = replayed.Mismatch();
}

TEST(OnlineSession, AReplayDeliversEachRecordedAnswerToItsRequestOnItsFrameInTheRecordedOrder) {
    Session recorded;
    const Json online = RecordSession(recorded);
    EXPECT_EQ(online["http"].size(), 1u);
    // Two logins made by Begin, then the read and the save made by the login's handler.
    EXPECT_EQ(online["backend"].size(), 4u);
    // What the login's handler asked for came a frame later, the file on the frame it was answered; a
    // failed login is an answer too.
    std::string log;
    for (const std::string& line : recorded.Log) log += line + "\n";
    SCOPED_TRACE(log);
    // One entry per request: four from the backend, the failed device login included, and one for
    // the file.
    ASSERT_GE(recorded.Log.size(), 5u);
    EXPECT_NE(std::find(recorded.Log.begin(), recorded.Log.end(), "2: data version 0"), recorded.Log.end());
    EXPECT_NE(std::find(recorded.Log.begin(), recorded.Log.end(), "1: failed AccountNotFound User not found"),
              recorded.Log.end());
    EXPECT_NE(std::find(recorded.Log.begin(), recorded.Log.end(), "4: http 200 {\"MenuAd\": \"true\"}"),
              recorded.Log.end());
    // The device's own id stays out of the recording.
    EXPECT_EQ(online.dump().find(recorded.DeviceId), std::string::npos) << online.dump();

    Session replayed;
    // Must differ from the recorded id; with the same one the test could not show that the id is
    // left out of the comparison.
    replayed.DeviceId = "another-device";  // a replay runs on another device: its id is not compared
    std::string mismatch;
    ReplaySession(replayed, online, mismatch);
    EXPECT_EQ(mismatch, "");
    // Equal vectors mean the same answers, on the same frames, in the same sequence, since each
    // entry starts with its frame.
    EXPECT_EQ(replayed.Log, recorded.Log);
}

TEST(OnlineSession, ARequestThatDiffersFromTheRecordingIsNamedAndFailsInsteadOfTakingItsAnswer) {
    Session recorded;
    const Json online = RecordSession(recorded);
    Session replayed;
    // The only difference from the recorded session, and it sits in the very first backend
    // request.
    replayed.CustomId = "player-2";
    std::string mismatch;
    ReplaySession(replayed, online, mismatch);
    EXPECT_EQ(mismatch,
              "backend request 0 (LoginWithCustomID) differs from the recording's (LoginWithCustomID): "
              "request.CustomId: the game sent \"player-2\", the recording has \"player-1\"");
    // Stops here on an empty log, since front() on an empty vector is undefined.
    ASSERT_FALSE(replayed.Log.empty());
    // The refused request fails through the ordinary error handler on frame 1. The login handler
    // never runs, so the game does not go on as if it had logged in.
    EXPECT_EQ(replayed.Log.front(), "1: failed ConnectionError not in the recording");
}

TEST(OnlineSession, AnAnswerToARequestTheGameHasNotMadeByItsFrameIsAMismatch) {
    Session recorded;
    const Json online = RecordSession(recorded);
    Session replayed;
    // The backend requests still match; only the file request is missing. Its recorded answer
    // falls due on frame 4 with nothing to receive it.
    replayed.Fetch = false;
    std::string mismatch;
    ReplaySession(replayed, online, mismatch);
    EXPECT_EQ(
        mismatch,
        "the recording answered HTTP request 0 (GET http://127.0.0.1:9/ads.json) on frame 4, but the game "
        "had not made it by then");
}

// Each case damages one spot of a recording that is otherwise good, so the error can only come
// from that spot.
TEST(OnlineSession, AMalformedOnlinePartIsRefusedNamingWhere) {
    Session s;
    const Json good = RecordSession(s);
    struct Case {
        const char* Name;
        std::function<void(Json&)> Change;
        const char* Says;
    };
    // The cases go from the outer shape inwards: a list that is a number, an unknown call name, a
    // result field of the wrong type, and an order of 40 where the few answers must count up from
    // 0.
    const Case cases[] = {
        {"no list", [](Json& o) { o["http"] = 3; }, "online: http: must be a list"},
        {"a call this build does not make", [](Json& o) { o["backend"][0]["request"]["call"] = "DeleteAll"; },
         "online: backend 0: the request must name a backend call this build makes"},
        {"a result that does not read", [](Json& o) { o["backend"][0]["answer"]["result"]["PlayFabId"] = 7; },
         "online: backend 0: the answer's \"result\": LoginResult.PlayFabId: expected a string"},
        {"answers out of order", [](Json& o) { o["http"][0]["answer"]["order"] = 40; },
         "the answers' \"order\" must number them 0, 1, 2..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy for each case, so that one case's damage does not carry into the next.
        Json online = good;
        c.Change(online);
        runner::RecordedOnline read;
        std::string error;
        EXPECT_FALSE(runner::ReadOnline(online, read, error));
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    }
}

// The "remote-" values are easy to recognise in a transcript, which lets a test tell that this
// configuration reached the game.
constexpr const char* kRemoteConfiguration =
    R"({"MenuAd": "true", "BannerAd": "true", "Banner": "remote-banner",
    "BigBan": "remote-big", "AppID": "remote-app"})";

// The game's splash online: the backend emulator and a server of the remote configuration on loopback,
// recorded; the replays run with both gone.
class OnlineReplay : public testing::Test {
protected:
    void SetUp() override {
        testing_support::ResetGameStatics();
        // The process id and the test's name keep test processes running side by side from writing
        // to the same recording.
        recording_ = fs::temp_directory_path() /
                     ("online-session-" + std::to_string(::getpid()) + "-" +
                      testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw, so a test that never wrote its recording still
        // tears down normally.
        fs::remove(recording_, ec);
        testing_support::ResetGameStatics();
    }
    // Records three seconds of the splash online (the shipped Android login, the remote configuration).
    std::string Record() {
        // Both servers are locals and end with this function, so a replay made afterwards cannot
        // reach them.
        backend_emulator::BackendEmulator backend;
        backend_emulator::LoopbackServer files;
        files.Routes().Get("/ads.json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kRemoteConfiguration, "application/json");
        });
        // Both must be running before their base URLs are put into the settings below.
        EXPECT_TRUE(backend.Start() && files.Start());
        runner::RunOptions options;
        options.ContentDir = GAME_CONTENT_DIR;
        options.Scene = "Splash";
        options.Seconds = 3;
        options.Online = true;
        options.Errors = nullptr;
        options.Settings = {{"BackendUrl", backend.BaseUrl()}, {"JsonURL", files.BaseUrl() + "/ads.json"}};
        options.RecordFile = recording_;
        const std::string text = testing_support::RunTranscript(options);
        return text;
    }
    // Gives only the content folder and the recording. Scene, length and settings are not repeated
    // here, and neither is the online switch.
    std::string Replayed() {
        runner::RunOptions options;
        options.ContentDir = GAME_CONTENT_DIR;
        options.Errors = nullptr;
        options.ReplayFile = recording_;
        return testing_support::RunTranscript(options);
    }
    // Changes only the online part and writes the rest back as it was, with keys in their order
    // because Json is the ordered kind. The temporary stream closes at the end of its statement,
    // so the file is complete for the next reader.
    void Edit(const std::function<void(Json&)>& change) {
        Json doc = Json::parse(ReadText(recording_));
        change(doc["recording"]["online"]);
        std::ofstream(recording_, std::ios::binary | std::ios::trunc) << doc.dump();
    }
    // Replays through the command line to get the exit status, which the transcript helper does
    // not give. Returns the status and fills errors with all that was written to the error stream;
    // the normal output is discarded.
    int ReplayStatus(std::string& errors) {
        // A test may already have run the game in this process, so the statics are reset again
        // before this run.
        testing_support::ResetGameStatics();
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = runner::RunCommandLine(
            {"--replay", recording_.string(), "--content", GAME_CONTENT_DIR}, out, err);
        // The stream stands at its end after the run. Lines longer than the buffer are read in
        // pieces and joined again by the append.
        std::rewind(err);
        char buffer[4096];
        errors.clear();
        while (std::fgets(buffer, sizeof buffer, err)) errors += buffer;
        std::fclose(out);
        std::fclose(err);
        return status;
    }

    // Written by Record, altered by Edit, read by both ways of replaying and removed in TearDown.
    fs::path recording_;
};

TEST_F(OnlineReplay, AnOnlineRunRecordedReplaysWithoutTheNetworkToTheSameTranscriptAndProgress) {
    const std::string recorded = Record();
    SCOPED_TRACE("--- recorded ---\n" + recorded);
    // Preconditions: if the remote configuration had not arrived while recording, equal
    // transcripts would say nothing about replaying online answers.
    ASSERT_NE(recorded.find("Info: MenuAd is True"), std::string::npos);
    ASSERT_NE(recorded.find("remote-banner"), std::string::npos);
    const Json online = Json::parse(ReadText(recording_))["recording"]["online"];
    ASSERT_FALSE(online["http"].empty());
    // Only the path is checked, because the base URL belongs to the server started for this run.
    EXPECT_NE(online["http"][0]["request"]["url"].get<std::string>().find("/ads.json"), std::string::npos);
    EXPECT_EQ(online["backend"][0]["request"]["call"], "LoginWithAndroidDeviceID");
    // The recording holds this fixed text in place of the device's id.
    EXPECT_EQ(online["backend"][0]["request"]["request"]["AndroidDeviceId"], "(the device's, not kept)");

    // The emulator and the file server are gone: every answer comes from the recording.
    const std::string replayed = Replayed();
    SCOPED_TRACE("--- replayed ---\n" + replayed);
    EXPECT_NE(replayed.find("--- replay matches the recording: "), std::string::npos);
    EXPECT_NE(replayed.find("online answers from the recording"), std::string::npos);
    // The replay's transcript has lines of its own, such as the verdict looked for above, so both
    // texts go through GameLines before they are compared.
    EXPECT_EQ(GameLines(replayed), GameLines(recorded));
    EXPECT_NE(GameLines(replayed).find("\"Banner\":\"remote-banner\""), std::string::npos);
    std::string errors;
    EXPECT_EQ(ReplayStatus(errors), 0) << errors;
}

TEST_F(OnlineReplay, AnOnlineRunReplayedWithARequestThatDiffersSaysWhichAndExitsWithFour) {
    Record();
    // The intact recording, kept to restore the file before each case.
    const std::string good = ReadText(recording_);
    struct Case {
        const char* Name;
        std::function<void(Json&)> Change;
        const char* Says;
    };
    // The recording is altered, not the game: the game sends what it sent before, and the altered
    // request no longer agrees. The first expected text stops before the port, which is not fixed
    // by the test.
    const Case cases[] = {
        {"the remote configuration's address",
         [](Json& o) { o["http"][0]["request"]["url"] = "http://127.0.0.1:9/other.json"; },
         "the game's requests went another way: HTTP request 0 (GET http://127.0.0.1:"},
        {"the login's title", [](Json& o) { o["backend"][0]["request"]["request"]["TitleId"] = "OTHER"; },
         "the game's requests went another way: backend request 0 (LoginWithAndroidDeviceID) differs from "
         "the recording's (LoginWithAndroidDeviceID): request.TitleId: the game sent "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Undoes the previous case's edit, so each replay meets exactly one difference.
        std::ofstream(recording_, std::ios::binary | std::ios::trunc) << good;
        Edit(c.Change);
        const std::string text = Replayed();
        EXPECT_NE(text.find(std::string("--- replay differs from the recording: ") + c.Says),
                  std::string::npos)
            << text;
        std::string errors;
        // The same difference must show in both places: the transcript above, and the exit status
        // and error stream here.
        EXPECT_EQ(ReplayStatus(errors), runner::kReplayDiffersStatus);
        EXPECT_NE(errors.find(c.Says), std::string::npos) << errors;
    }
    // A recording whose online part does not read is not replayed.
    Edit([](Json& o) { o["backend"] = "none"; });
    // This replay is expected to be refused while reading, unlike the cases above, which ran and
    // then differed.
    runner::RunOptions options;
    options.ContentDir = GAME_CONTENT_DIR;
    options.Errors = nullptr;
    options.ReplayFile = recording_;
    const std::string refused = testing_support::RunTranscript(options, false);
    EXPECT_NE(refused.find("online: backend: must be a list"), std::string::npos) << refused;
    // No progress record is printed, which is how the transcript shows that the game was not
    // played to an end.
    EXPECT_EQ(refused.find("--- progress ---"), std::string::npos);
}

}  // namespace
