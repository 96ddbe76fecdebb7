#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/backend.hpp"
#include "host/http.hpp"
#include "session.hpp"

// An online session's answers, kept in its recording and handed back by a replay that never touches the
// network. Every request the game made is noted in order, per service (HTTP, the backend), with the answer
// it got and the frame that delivered it; a replay matches the game's requests in that order, checks each
// against the recorded one and delivers the recorded answer on the same frame, in the same order.
namespace runner {

// Which frame the engine is in (answers are delivered from the frame's first stage).
using FrameSource = std::function<std::int64_t()>;

// The recording's "online" part as it is written.
class OnlineRecorder {
public:
    explicit OnlineRecorder(FrameSource frame);
    ~OnlineRecorder();
    OnlineRecorder(const OnlineRecorder&) = delete;
    OnlineRecorder& operator=(const OnlineRecorder&) = delete;

    // Puts recording services in front of the game's: they note what passes and hand everything on.
    // `http` and `backend` then point at them; the recorder must outlive every answer of the inner ones.
    void Wrap(host::Http*& http, host::Backend*& backend);
    // What was noted; once taken, answers that still come (the shutdown's) are passed on unnoted.
    Json Take();

    // The recording services' side.
    std::size_t Request(const char* service, Json request);
    void Answered(const char* service, std::size_t index, Json answer);

private:
    class Http;
    class Backend;
    FrameSource frame_;
    Json http_ = Json::array();
    Json backend_ = Json::array();
    std::uint64_t delivered_ = 0;
    bool taken_ = false;
    std::unique_ptr<Http> httpTap_;
    std::unique_ptr<Backend> backendTap_;
};

// A recording's "online" part read back. False with the reason ("online: http 3: ...") when it does not fit.
struct RecordedOnline {
    struct Exchange {
        std::string Service;                // "http" or "backend"
        Json Request;                       // as the game's request is written, to be matched
        std::optional<std::int64_t> Frame;  // when answered
        std::uint64_t Order = 0;            // the answer's place among all delivered
        Json Answer;
    };
    std::vector<Exchange> Http, Backend;
};
bool ReadOnline(const Json& online, RecordedOnline& out, std::string& error);

// HTTP and the backend of a replay: the game's requests are matched with the recorded ones, in order, and
// answered as recorded, on the recorded frames. The first request that differs from the recording (or that
// the recording does not have) is a mismatch; it is answered with a network error so that nothing waits.
// One object for both services, so that one Pump delivers a frame's answers in their recorded order.
class ReplayedOnline final : public host::Http, public host::Backend {
public:
    ReplayedOnline(RecordedOnline recorded, FrameSource frame);

    // The first mismatch ("the backend's request 2 (UpdateUserData) differs from the recording: ..."),
    // empty while there is none. `OnMismatch` hears it when it happens.
    const std::string& Mismatch() const { return mismatch_; }
    std::function<void(const std::string&)> OnMismatch;

    void Get(const std::string& url, host::HttpCallback done) override;
    void PostJson(const std::string& url, const host::HttpHeaders& headers, const std::string& body,
                  host::HttpCallback done) override;

    void LoginWithCustomID(const host::LoginWithCustomIDRequest& request, ResultHandler<host::LoginResult> ok,
                           ErrorHandler failed) override;
    void LoginWithAndroidDeviceID(const host::LoginWithAndroidDeviceIDRequest& request,
                                  ResultHandler<host::LoginResult> ok, ErrorHandler failed) override;
    void LoginWithGameCenter(const host::LoginWithGameCenterRequest& request,
                             ResultHandler<host::LoginResult> ok, ErrorHandler failed) override;
    void UpdateUserData(const host::UpdateUserDataRequest& request,
                        ResultHandler<host::UpdateUserDataResult> ok, ErrorHandler failed) override;
    void GetUserData(const host::GetUserDataRequest& request, ResultHandler<host::GetUserDataResult> ok,
                     ErrorHandler failed) override;
    void UpdatePlayerStatistics(const host::UpdatePlayerStatisticsRequest& request,
                                ResultHandler<host::UpdatePlayerStatisticsResult> ok,
                                ErrorHandler failed) override;
    void GetLeaderboard(const host::GetLeaderboardRequest& request,
                        ResultHandler<host::GetLeaderboardResult> ok, ErrorHandler failed) override;
    void UpdateUserTitleDisplayName(const host::UpdateUserTitleDisplayNameRequest& request,
                                    ResultHandler<host::UpdateUserTitleDisplayNameResult> ok,
                                    ErrorHandler failed) override;

    void Pump() override;

private:
    using Deliver = std::function<void(const Json& answer)>;
    struct Made {
        Deliver Run;  // empty once answered, or when it did not match
    };
    template <class Result>
    void Call(const char* name, Json request, ResultHandler<Result> ok, ErrorHandler failed);
    // Matches the next request of `service`; false (and the mismatch noted) when it is not the recorded one.
    bool Match(std::vector<RecordedOnline::Exchange>& recorded, std::vector<Made>& made, const char* service,
               const Json& request, Deliver run);
    void Differs(const std::string& text);

    RecordedOnline recorded_;
    FrameSource frame_;
    std::vector<Made> httpMade_, backendMade_;
    struct Answer {
        std::int64_t Frame;
        std::uint64_t Order;
        bool Http;
        std::size_t Index;
    };
    std::vector<Answer> answers_;  // in the order delivered
    std::size_t next_ = 0;
    std::vector<std::function<void()>> refused_;  // requests not in the recording, failed at the next Pump
    std::string mismatch_;
};

}  // namespace runner
