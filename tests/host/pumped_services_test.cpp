#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/null_services.hpp"
#include "host/services.hpp"

namespace {

using Journal = std::vector<std::string>;

// Services that only note when they are pumped.
class NotedHttp final : public host::Http {
public:
    explicit NotedHttp(Journal& journal) : journal_(journal) {}
    void Get(const std::string&, host::HttpCallback) override {}
    void PostJson(const std::string&, const host::HttpHeaders&, const std::string&,
                  host::HttpCallback) override {}
    void Pump() override { journal_.push_back("http"); }

private:
    Journal& journal_;
};

// A backend that answers nothing; what it does when pumped is up to the class below it.
class QuietBackend : public host::Backend {
public:
    void LoginWithCustomID(const host::LoginWithCustomIDRequest&, ResultHandler<host::LoginResult>,
                           ErrorHandler) override {}
    void LoginWithAndroidDeviceID(const host::LoginWithAndroidDeviceIDRequest&,
                                  ResultHandler<host::LoginResult>, ErrorHandler) override {}
    void LoginWithGameCenter(const host::LoginWithGameCenterRequest&, ResultHandler<host::LoginResult>,
                             ErrorHandler) override {}
    void UpdateUserData(const host::UpdateUserDataRequest&, ResultHandler<host::UpdateUserDataResult>,
                        ErrorHandler) override {}
    void GetUserData(const host::GetUserDataRequest&, ResultHandler<host::GetUserDataResult>,
                     ErrorHandler) override {}
    void UpdatePlayerStatistics(const host::UpdatePlayerStatisticsRequest&,
                                ResultHandler<host::UpdatePlayerStatisticsResult>, ErrorHandler) override {}
    void GetLeaderboard(const host::GetLeaderboardRequest&, ResultHandler<host::GetLeaderboardResult>,
                        ErrorHandler) override {}
    void UpdateUserTitleDisplayName(const host::UpdateUserTitleDisplayNameRequest&,
                                    ResultHandler<host::UpdateUserTitleDisplayNameResult>,
                                    ErrorHandler) override {}
};

class NotedBackend final : public QuietBackend {
public:
    explicit NotedBackend(Journal& journal) : journal_(journal) {}
    void Pump() override { journal_.push_back("backend"); }

private:
    Journal& journal_;
};

void PumpAll(const host::Services& services) {
    for (host::MainLoopService* s : host::PumpedServices(services)) s->Pump();
}

}  // namespace

TEST(PumpedServices, ListsHttpThenTheBackendWhateverElseIsPlugged) {
    Journal journal;
    NotedHttp http(journal);
    NotedBackend backend(journal);
    host::Services services;
    services.Backend = &backend;
    services.Http = &http;
    host::NullDevice device;  // services that answer nothing on the main loop are not on the list
    services.Device = &device;
    PumpAll(services);
    EXPECT_EQ(journal, (Journal{"http", "backend"}));
}

TEST(PumpedServices, EmptySlotsAreLeftOutAndNullServicesStillJoin) {
    Journal journal;
    NotedBackend backend(journal);
    host::Services services;
    services.Backend = &backend;
    EXPECT_EQ(host::PumpedServices(services).size(), 1u);

    // Filled with the null HTTP, which fails its requests from its own Pump: it must be on the list, and
    // so must the null ad networks, in slot order.
    const host::Services filled = host::WithNullServices(services);
    const std::vector<host::MainLoopService*> pumped = host::PumpedServices(filled);
    ASSERT_EQ(pumped.size(), 4u);
    EXPECT_EQ(pumped[0], static_cast<host::MainLoopService*>(filled.Http));
    EXPECT_EQ(pumped[1], static_cast<host::MainLoopService*>(&backend));
    EXPECT_EQ(pumped[2], static_cast<host::MainLoopService*>(filled.BannerAds));
    EXPECT_EQ(pumped[3], static_cast<host::MainLoopService*>(filled.PlacementAds));
}

TEST(PumpedServices, NullHttpAnswersOnlyWhenPumpedThroughTheList) {
    host::Services services = host::WithNullServices({});
    int answers = 0;
    services.Http->Get("https://example.invalid/config",
                       host::HttpCallback::Unowned([&answers](const host::HttpResponse& r) {
                           EXPECT_TRUE(r.NetworkError);
                           ++answers;
                       }));
    EXPECT_EQ(answers, 0);
    PumpAll(services);
    EXPECT_EQ(answers, 1);
}

// One object serving two slots (a backend client that is its own HTTP, or one SDK for both ad networks)
// is pumped once per frame, not once per slot.
class HttpAndBackend final : public host::Http, public QuietBackend {
public:
    void Get(const std::string&, host::HttpCallback) override {}
    void PostJson(const std::string&, const host::HttpHeaders&, const std::string&,
                  host::HttpCallback) override {}
    void Pump() override { ++pumps; }
    int pumps = 0;
};

TEST(PumpedServices, AServiceInTwoSlotsIsPumpedOnce) {
    HttpAndBackend both;
    host::Services services;
    services.Http = &both;
    services.Backend = &both;
    EXPECT_EQ(host::PumpedServices(services).size(), 1u);
    PumpAll(services);
    EXPECT_EQ(both.pumps, 1);
}
