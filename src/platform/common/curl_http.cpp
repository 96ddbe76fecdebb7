#include "platform/common/curl_http.hpp"

#include <curl/curl.h>

#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr const char* kTooLarge = "response too large";

bool InitialiseCurl() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

}  // namespace

// One transfer in flight, owned by the worker thread.
struct CurlHttp::Transfer {
    std::uint64_t Id = 0;
    CURL* Easy = nullptr;
    curl_slist* Headers = nullptr;
    std::string Body;
    std::size_t Limit = 0;
    bool TooLarge = false;
    char ErrorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (Easy) curl_easy_cleanup(Easy);
        if (Headers) curl_slist_free_all(Headers);
    }

    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t bytes = size * count;
        if (bytes > t->Limit - t->Body.size()) {
            t->TooLarge = true;
            return 0;  // makes curl end the transfer with a write error
        }
        t->Body.append(data, bytes);
        return bytes;
    }
};

CurlHttp::CurlHttp(CurlHttpSettings settings) : settings_(std::move(settings)) {
    if (InitialiseCurl()) multi_ = curl_multi_init();
    worker_ = std::thread([this] { Run(); });
}

CurlHttp::~CurlHttp() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlHttp::Get(const std::string& url, host::HttpCallback done) {
    Request request;
    request.Url = url;
    Submit(std::move(request), std::move(done));
}

void CurlHttp::PostJson(const std::string& url, const host::HttpHeaders& headers, const std::string& body,
                        host::HttpCallback done) {
    Request request;
    request.Url = url;
    request.Post = true;
    request.Headers = headers;
    request.Body = body;
    Submit(std::move(request), std::move(done));
}

void CurlHttp::Submit(Request request, host::HttpCallback done) {
    request.Id = nextId_++;
    // The callback stays on the main loop side: the worker only ever sees the request's id.
    callbacks_.emplace(request.Id, std::move(done));
    if (!multi_) {
        Answer failed;
        failed.Id = request.Id;
        failed.Response.NetworkError = true;
        failed.Response.Error = "libcurl could not be initialised";
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(failed));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(request));
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlHttp::Pump() {
    std::vector<Answer> answering;
    {
        std::lock_guard lock(mutex_);
        answering.swap(answers_);
    }
    for (Answer& answer : answering) {
        const auto it = callbacks_.find(answer.Id);
        if (it == callbacks_.end()) continue;
        host::HttpCallback done = std::move(it->second);
        callbacks_.erase(it);
        if (done) done(answer.Response);
    }
}

CurlHttp::Transfer* CurlHttp::Begin(Request& request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->Id = request.Id;
    transfer->Limit = settings_.MaxResponseBytes;
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    transfer->Easy = easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.ConnectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.Timeout.count()));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.MaxResponseBytes));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.UserAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->ErrorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    if (request.Post) {
        // No "Expect: 100-continue" round trip for larger bodies.
        transfer->Headers = curl_slist_append(transfer->Headers, "Expect:");
        for (const auto& [name, value] : request.Headers) {
            transfer->Headers = curl_slist_append(transfer->Headers, (name + ": " + value).c_str());
        }
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.Body.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->Headers);
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) return nullptr;
    return transfer.release();
}

host::HttpResponse CurlHttp::Finish(Transfer& transfer, int result) {
    host::HttpResponse response;
    const auto code = static_cast<CURLcode>(result);
    if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.NetworkError = true;
        response.Error = kTooLarge;
    } else if (code != CURLE_OK) {
        response.NetworkError = true;
        response.TimedOut = code == CURLE_OPERATION_TIMEDOUT;
        response.Error = curl_easy_strerror(code);
        if (transfer.ErrorText[0] != '\0') response.Error += std::string(": ") + transfer.ErrorText;
    } else {
        long status = 0;
        curl_easy_getinfo(transfer.Easy, CURLINFO_RESPONSE_CODE, &status);
        response.Status = status;
        response.Body = std::move(transfer.Body);
    }
    return response;
}

void CurlHttp::Run() {
    if (!multi_) return;
    auto* multi = static_cast<CURLM*>(multi_);
    std::vector<std::unique_ptr<Transfer>> active;
    for (;;) {
        std::vector<Request> starting;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            starting.swap(incoming_);
        }
        std::vector<Answer> finished;
        for (Request& request : starting) {
            if (Transfer* t = Begin(request)) {
                active.emplace_back(t);
            } else {
                Answer failed;
                failed.Id = request.Id;
                failed.Response.NetworkError = true;
                failed.Response.Error = "the transfer could not be started";
                finished.push_back(std::move(failed));
            }
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
            const int result = message->data.result;
            curl_multi_remove_handle(multi, message->easy_handle);
            for (auto it = active.begin(); it != active.end(); ++it) {
                if (it->get() != transfer) continue;
                finished.push_back({transfer->Id, Finish(*transfer, result)});
                active.erase(it);
                break;
            }
        }
        if (!finished.empty()) {
            std::lock_guard lock(mutex_);
            for (Answer& a : finished) answers_.push_back(std::move(a));
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& transfer : active) curl_multi_remove_handle(multi, transfer->Easy);
}

}  // namespace platform
