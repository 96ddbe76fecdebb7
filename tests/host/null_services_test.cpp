#include "host/null_services.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Its address is what the test needs, to tell a log that was kept from one that was filled in.
class CountingSink final : public host::LogSink {
public:
    void Write(const host::LogRecord&) override { ++Lines; }
    int Lines = 0;
};

TEST(WithNullServices, FillsEveryEmptySlotButPhysics) {
    const host::Services services = host::WithNullServices({});
    EXPECT_NE(services.Log, nullptr);
    EXPECT_NE(services.Input, nullptr);
    EXPECT_NE(services.Audio, nullptr);
    EXPECT_NE(services.Prefs, nullptr);
    EXPECT_NE(services.Http, nullptr);
    EXPECT_NE(services.Backend, nullptr);
    EXPECT_NE(services.BannerAds, nullptr);
    EXPECT_NE(services.PlacementAds, nullptr);
    EXPECT_NE(services.Device, nullptr);
    EXPECT_NE(services.App, nullptr);
    EXPECT_NE(services.Clock, nullptr);
    EXPECT_EQ(services.Physics, nullptr);
}

TEST(WithNullServices, KeepsTheServicesGiven) {
    CountingSink sink;
    host::MemoryPreferences prefs;
    host::Services given;
    given.Log = &sink;
    given.Prefs = &prefs;
    // Slots are treated one by one: giving two services must neither replace them nor stop the
    // others from being filled.
    const host::Services services = host::WithNullServices(given);
    EXPECT_EQ(services.Log, &sink);
    EXPECT_EQ(services.Prefs, &prefs);
    EXPECT_NE(services.Http, nullptr);
}

TEST(NullHttp, AnswersEveryRequestWithANetworkErrorOnTheNextPump) {
    host::NullHttp http;
    std::vector<host::HttpResponse> answers;
    // Captures the list by reference, so the list has to outlive the pumps that run the callback.
    const auto heard =
        host::HttpCallback::Unowned([&](const host::HttpResponse& r) { answers.push_back(r); });
    http.Get("https://example.invalid/a", heard);
    http.PostJson("https://example.invalid/b", {{"Content-Type", "application/json"}}, "{}", heard);
    // Nothing may be answered from inside Get or PostJson; callers can finish their own work
    // before a callback runs.
    EXPECT_TRUE(answers.empty());
    http.Pump();
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) {
        EXPECT_TRUE(answer.NetworkError);
        EXPECT_FALSE(answer.Error.empty());
        EXPECT_EQ(answer.Status, 0);
    }
    // An answered request leaves the queue, so a second pump must not repeat it.
    http.Pump();
    EXPECT_EQ(answers.size(), 2u);
}

TEST(NullHttp, ARequestMadeFromACallbackIsAnsweredOnTheFollowingPump) {
    host::NullHttp http;
    int answers = 0;
    // The inner request joins the queue while Pump is running. If the same pump answered it too, a
    // caller that retries on each failure would keep Pump from ever returning.
    http.Get("https://example.invalid/first", host::HttpCallback::Unowned([&](const host::HttpResponse&) {
                 ++answers;
                 http.Get("https://example.invalid/retry",
                          host::HttpCallback::Unowned([&](const host::HttpResponse&) { ++answers; }));
             }));
    http.Pump();
    EXPECT_EQ(answers, 1);
    http.Pump();
    EXPECT_EQ(answers, 2);
}

TEST(NullBackend, FailsEveryCallAsServiceUnavailableOnTheNextPump) {
    host::NullBackend backend;
    int successes = 0;
    std::vector<host::BackendError> failures;
    const auto failed =
        host::Backend::ErrorHandler::Unowned([&](const host::BackendError& e) { failures.push_back(e); });
    // Generic, so one counter can serve handlers of different result types.
    const auto succeeded = [&successes](const auto&) { ++successes; };
    backend.LoginWithCustomID({}, host::Backend::ResultHandler<host::LoginResult>::Unowned(succeeded),
                              failed);
    backend.GetUserData({}, host::Backend::ResultHandler<host::GetUserDataResult>::Unowned(succeeded),
                        failed);
    backend.UpdatePlayerStatistics(
        {}, host::Backend::ResultHandler<host::UpdatePlayerStatisticsResult>::Unowned(succeeded), failed);
    EXPECT_TRUE(failures.empty());
    backend.Pump();
    // Stops here on a wrong count, because failures[1] is read below.
    ASSERT_EQ(failures.size(), 3u);
    for (const auto& failure : failures) {
        EXPECT_EQ(failure.HttpCode, 0);
        EXPECT_EQ(failure.Error, "ServiceUnavailable");
    }
    // Failures come in the order of the calls: login is 0, user data 1 and statistics 2.
    EXPECT_EQ(failures[1].ApiEndpoint, "/Client/GetUserData");
    EXPECT_EQ(successes, 0);
    backend.Pump();
    EXPECT_EQ(failures.size(), 3u);
}

TEST(NullBackend, ACallWithoutAFailureHandlerIsDroppedQuietly) {
    host::NullBackend backend;
    int successes = 0;
    std::vector<std::string> failures;
    const auto failed = host::Backend::ErrorHandler::Unowned(
        [&](const host::BackendError& e) { failures.push_back(e.ApiEndpoint); });
    const auto succeeded = [&successes](const auto&) { ++successes; };
    // With no handler at all there is nobody to tell, and with only a success handler, as in the
    // next call, the failure must not be turned into a success.
    backend.GetLeaderboard({}, nullptr, nullptr);
    backend.UpdateUserData({}, host::Backend::ResultHandler<host::UpdateUserDataResult>::Unowned(succeeded),
                           nullptr);
    backend.GetUserData({}, host::Backend::ResultHandler<host::GetUserDataResult>::Unowned(succeeded),
                        failed);
    // Calling an empty handler would throw; the calls around the dropped ones are answered as usual.
    EXPECT_NO_THROW(backend.Pump());
    EXPECT_EQ(failures, std::vector<std::string>{"/Client/GetUserData"});
    EXPECT_EQ(successes, 0) << "a dropped call is not answered as a success either";
    backend.Pump();
    EXPECT_EQ(failures.size(), 1u) << "nor kept for a later pump";

    // Only the failure handler decides whether a call is dropped: without a success handler the
    // failure is still reported.
    backend.GetLeaderboard({}, nullptr, failed);
    backend.Pump();
    EXPECT_EQ(failures, (std::vector<std::string>{"/Client/GetUserData", "/Client/GetLeaderboard"}));
}

TEST(MemoryPreferences, KeepsOneValuePerKeyAndFallsBackOnTheOtherKind) {
    host::MemoryPreferences prefs;
    prefs.SetInt("coins", 12);
    prefs.SetString("name", "Ada");
    // A value is read back only as the kind it was stored as. Asking for the other kind gives the
    // caller's fallback, with no conversion of 12 to text.
    EXPECT_EQ(prefs.GetInt("coins", -1), 12);
    EXPECT_EQ(prefs.GetString("coins", "none"), "none");
    EXPECT_EQ(prefs.GetString("name", "none"), "Ada");
    EXPECT_EQ(prefs.GetInt("name", -1), -1);

    // Storing a string under the same key replaces the integer; if each kind had its own store,
    // GetInt would still find 12.
    prefs.SetString("coins", "many");
    EXPECT_EQ(prefs.GetInt("coins", -1), -1);
    EXPECT_EQ(prefs.GetString("coins"), "many");

    prefs.DeleteKey("coins");
    EXPECT_FALSE(prefs.HasKey("coins"));
    EXPECT_TRUE(prefs.HasKey("name"));
    EXPECT_EQ(prefs.GetString("coins", "gone"), "gone");
    EXPECT_TRUE(prefs.Flush());
}

TEST(NullAudioOutput, HandsOutDistinctVoiceIds) {
    host::NullAudioOutput audio;
    // A set drops duplicates, so four entries after four calls mean four different ids. Zero must
    // not be among them.
    std::set<host::AudioOutput::VoiceId> voices;
    for (int i = 0; i < 4; ++i) voices.insert(audio.Play("Hero", "jump", "audio/jump.wav", false, 1.0f));
    EXPECT_EQ(voices.size(), 4u);
    EXPECT_EQ(voices.count(0), 0u);
}

TEST(NullDevice, HasFixedInfoAndFailsSignIn) {
    host::NullDevice device;
    const host::DeviceInfo info = device.Info();
    EXPECT_EQ(info.UniqueId, "headless-device");
    EXPECT_EQ(info.Model, "Headless");
    EXPECT_EQ(info.OperatingSystem, "Linux");

    int answers = 0;
    // Starts as true, so the false checked below can only come from the callback.
    bool result = true;
    device.Authenticate(host::Handler<void(bool)>::Unowned([&](bool ok) {
        ++answers;
        result = ok;
    }));
    // The answer has come by the time Authenticate returns, with no pump in between.
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(result);
    EXPECT_FALSE(device.IsAuthenticated());
    EXPECT_EQ(device.GameServicesUserId(), "");
}

TEST(NullApp, RemembersThatQuitWasAsked) {
    host::NullApp app;
    app.OpenUrl("https://example.invalid");
    // Opening a link must not count as asking to quit.
    EXPECT_FALSE(app.QuitRequested());
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
}

TEST(SystemUtcClock, ReadsTheSystemClock) {
    host::SystemUtcClock clock;
    // The reading is bracketed by two direct ones, and equal times are allowed since the clock may
    // not have ticked between them.
    const auto before = std::chrono::system_clock::now();
    const auto now = clock.Now();
    const auto after = std::chrono::system_clock::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

}  // namespace
