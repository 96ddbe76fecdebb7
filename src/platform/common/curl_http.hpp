#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/http.hpp"

namespace platform {

struct CurlHttpSettings {
    std::chrono::milliseconds ConnectTimeout{10000};
    std::chrono::milliseconds Timeout{10000};    // the whole transfer, connection included
    std::size_t MaxResponseBytes = 1024 * 1024;  // a longer body fails as "response too large"
    std::string UserAgent = "ZemkosRun/1.0";
};

// HTTP and HTTPS over libcurl. Transfers run side by side on one worker thread of its own; their
// answers wait there until Pump hands them, and every callback, to the main loop. TLS peers are verified
// and redirects are not followed. Destroying the service drops what is still pending without calling back.
class CurlHttp final : public host::Http {
public:
    explicit CurlHttp(CurlHttpSettings settings = {});
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void Get(const std::string& url, host::HttpCallback done) override;
    void PostJson(const std::string& url, const host::HttpHeaders& headers, const std::string& body,
                  host::HttpCallback done) override;
    void Pump() override;

    // Requests whose callback has not run yet.
    std::size_t Pending() const { return callbacks_.size(); }

private:
    struct Request {
        std::uint64_t Id = 0;
        std::string Url;
        bool Post = false;
        host::HttpHeaders Headers;
        std::string Body;
    };
    struct Answer {
        std::uint64_t Id = 0;
        host::HttpResponse Response;
    };
    struct Transfer;

    void Submit(Request request, host::HttpCallback done);
    void Run();
    Transfer* Begin(Request& request);
    host::HttpResponse Finish(Transfer& transfer, int result);

    const CurlHttpSettings settings_;
    void* multi_ = nullptr;  // the CURLM, used by the worker only (and woken from outside)
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, host::HttpCallback> callbacks_;  // main loop only

    std::mutex mutex_;  // guards the three below
    std::vector<Request> incoming_;
    std::vector<Answer> answers_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace platform
