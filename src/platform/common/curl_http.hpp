#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/http.hpp"

namespace platform {

// A setting that would let a transfer run weaker than asked (a timeout of zero or less, a limit libcurl
// refuses) fails every request with a network error saying which.
struct CurlHttpSettings {
    std::chrono::milliseconds ConnectTimeout{10000};
    std::chrono::milliseconds Timeout{10000};    // the whole transfer, connection and redirects included
    std::size_t MaxResponseBytes = 1024 * 1024;  // a longer body fails as "response too large"
    std::string UserAgent = "ZemkosRun/1.0";
    int MaxRedirects = 5;  // GET only; one more fails the request
    // PEM certificates to trust instead of the system's store (empty: the system's).
    std::string CaCertificates = {};
};

// Why `url` may not be fetched, or an empty text when it may: only http:// and https:// addresses, and
// plain http:// only to a loopback host (127.0.0.0/8, ::1, localhost: the local backend emulator and test
// servers), so that a mistyped address never sends a session ticket or a download in clear. The address is
// read by libcurl's own URL parser, the one the transfer uses, so both see the same host.
std::string AddressRefusal(std::string_view url);

// HTTP and HTTPS over libcurl. Transfers run side by side on one worker thread of its own; their
// answers wait there until Pump hands them, and every callback, to the main loop. TLS peers are verified.
// A GET follows up to MaxRedirects redirects, each target checked by AddressRefusal and never from https://
// down to http://, under the same deadline and TLS checks; the last answer's status and body count. POSTs
// are never redirected. A refused address or header fails as a network error on the next Pump, without
// touching the network. Destroying the service drops what is still pending without calling back.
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
    void Fail(std::uint64_t id, std::string error);
    void Run();
    Transfer* Begin(Request& request, std::string& error);
    // Points a finished GET at its redirect's target; false when the answer is the last one.
    bool Redirect(Transfer& transfer, host::HttpResponse& failure);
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
