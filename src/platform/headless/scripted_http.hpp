#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/http.hpp"

namespace platform {

// HTTP whose answers the test gives, in the order it chooses: no sockets, no threads, no clock. A request
// waits until the test answers it; an answer is delivered by the next Pump (the engine's frame), so game
// logic sees it exactly where a real transfer's callback would run. Requests made by a callback during a
// Pump wait for the next one.
class ScriptedHttp final : public host::Http {
public:
    struct Request {
        std::size_t Id = 0;  // 0, 1, 2... in the order the requests were made
        std::string Method;  // "GET" or "POST"
        std::string Url;
        host::HttpHeaders Headers;
        std::string Body;
    };

    static host::HttpResponse Ok(std::string body, long status = 200);
    static host::HttpResponse NetworkFailure(std::string error = "could not connect", bool timedOut = false);

    void Get(const std::string& url, host::HttpCallback done) override;
    void PostJson(const std::string& url, const host::HttpHeaders& headers, const std::string& body,
                  host::HttpCallback done) override;
    void Pump() override;

    // Answers the oldest waiting request to `url` (any, when empty) at the next Pump; false when none waits.
    bool Answer(std::string_view url, host::HttpResponse response);
    // Every request to `url` (any, when empty), waiting now or made later, is answered with `response` at
    // the next Pump; a later Serve of the same `url` replaces the answer.
    void Serve(std::string url, host::HttpResponse response);

    // Every request made so far, answered or not.
    const std::vector<Request>& Requests() const { return requests_; }
    // Requests not answered yet (an answer given but not yet delivered counts as answered).
    std::size_t Waiting() const { return waiting_.size(); }
    // Answers given and not yet delivered by a Pump.
    std::size_t Undelivered() const { return answered_.size(); }

private:
    struct Call {
        std::size_t Id;
        std::string Url;
        host::HttpCallback Done;
        host::HttpResponse Response;
    };
    struct Standing {
        std::string Url;
        host::HttpResponse Response;
    };

    void Add(std::string method, const std::string& url, host::HttpHeaders headers, std::string body,
             host::HttpCallback done);
    void ApplyStanding();

    std::vector<Request> requests_;
    std::vector<Call> waiting_;
    std::vector<Call> answered_;  // in the order the test answered them
    std::vector<Standing> standing_;
};

}  // namespace platform
