/*
 * Runs HTTP requests through libcurl's multi interface on one worker thread and answers them on
 * the thread that calls Pump. Submit numbers a request, keeps its callback, checks settings,
 * address and headers, and queues it in incoming_; Run starts and drives the transfers and leaves
 * their results in answers_, where Pump matches them to callbacks by id. The mutex covers the two
 * queues and the stop flag but not callbacks_ or nextId_, so Get, PostJson and Pump belong on one
 * thread. Redirects are handled in Run between two transfers, so that every new target passes the
 * same address check as the first.
 */
#include "platform/common/curl_http.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr const char* kTooLarge = "response too large";

// The static runs curl_global_init once, even when the main loop and the worker arrive together,
// as C++ guards the initialisation of a local static. A failure is remembered as well: later calls
// return false without another attempt.
bool InitialiseCurl() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 0x7F would be where char is signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct UrlParts {
    std::string Scheme;  // lower case
    std::string Host;    // as libcurl reads it: "example.com", "127.0.0.1", "[::1]"
    std::string Error;   // why the address could not be read
};

// On failure Error is set and the other two stay empty. A scheme or host that cannot be got is no
// error here: it stays empty, and the caller decides what that means.
UrlParts ReadUrl(std::string_view url) {
    UrlParts parts;
    if (!InitialiseCurl()) {
        parts.Error = "libcurl could not be initialised";
        return parts;
    }
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle) {
        parts.Error = "out of memory";
        return parts;
    }
    // A string_view need not end in a null character, which curl_url_set relies on, hence the
    // copy.
    const std::string text(url);
    // Other schemes are read too, so that a refusal can name them.
    if (const CURLUcode code =
            curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
        code != CURLUE_OK) {
        parts.Error = curl_url_strerror(code);
        return parts;
    }
    char* scheme = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) {
        parts.Scheme = Lower(scheme);
    }
    // The texts curl_url_get returns belong to the caller. curl_free accepts null, so it can run
    // whether or not the part was found.
    curl_free(scheme);
    char* host = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host) parts.Host = host;
    curl_free(host);
    return parts;
}

bool LoopbackHost(const std::string& name) {
    std::string host = Lower(name);
    if (host == "localhost") return true;  // libcurl answers it with the loopback addresses itself
    // inet_pton knows no brackets, so "[::1]" becomes "::1". The size test leaves "[]" as it is,
    // which then fails both parses.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    }
    return false;
}

bool HeaderSafe(const std::string& text) {
    // The length 3 is spelled out because a view made from the bare literal would end at the null
    // character and leave it out of the search.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// Other 3xx codes, 300 and 304 among them, are not followed and reach the caller as ordinary
// answers.
bool RedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Sets a transfer's options and keeps the first one libcurl refused: a rule that did not take fails the
// request instead of letting it run weaker than asked.
class Options {
public:
    explicit Options(CURL* easy) : easy_(easy) {}
    template <class Value>
    Options& Set(CURLoption option, Value value) {
        const CURLcode code = curl_easy_setopt(easy_, option, value);
        if (code != CURLE_OK && error_.empty()) {
            // The lookup gives null for an option the running libcurl does not know; the message
            // then shows "?" for the name.
            const curl_easyoption* known = curl_easy_option_by_id(option);
            error_ = std::string("libcurl refused the option CURLOPT_") + (known ? known->name : "?") + ": " +
                     curl_easy_strerror(code);
        }
        return *this;
    }
    const std::string& Error() const { return error_; }

private:
    CURL* easy_;
    std::string error_;
};

}  // namespace

std::string AddressRefusal(std::string_view url) {
    const UrlParts parts = ReadUrl(url);
    if (!parts.Error.empty()) return "refused an address that cannot be read: " + parts.Error;
    if (parts.Scheme != "http" && parts.Scheme != "https") {
        return "refused " + parts.Scheme + "://: only http:// and https:// addresses are fetched";
    }
    if (parts.Host.empty()) return "refused " + parts.Scheme + "://: the address has no host";
    if (parts.Scheme == "http" && !LoopbackHost(parts.Host)) {
        return "refused http://" + parts.Host +
               ": plain http:// is only for a loopback address (127.0.0.1, ::1, localhost); use https://";
    }
    return {};
}

// One transfer in flight, owned by the worker thread.
struct CurlHttp::Transfer {
    std::uint64_t Id = 0;
    CURL* Easy = nullptr;
    curl_slist* Headers = nullptr;
    // Redirect leaves a POST alone, so a 3xx answer to one is returned with its own status and
    // body.
    bool Post = false;
    bool Secure = false;  // the current hop is https://
    int Redirects = 0;
    // Set once in Begin. Later hops get what is left of it, not a fresh timeout.
    std::chrono::steady_clock::time_point Deadline;
    std::string Body;
    std::size_t Limit = 0;
    // Tells an oversized body from other write errors, which libcurl reports with the same code.
    bool TooLarge = false;
    // libcurl writes here during the transfer, so the buffer has to stay at one address for as
    // long as the easy handle lives.
    char ErrorText[CURL_ERROR_SIZE] = {};

    // The easy handle goes first because it still refers to the header list. By then the handle
    // must be out of the multi handle; Run sees to that.
    ~Transfer() {
        if (Easy) curl_easy_cleanup(Easy);
        if (Headers) curl_slist_free_all(Headers);
    }

    // libcurl calls this for each piece of the body as it arrives. Returning a number other than
    // the bytes offered ends the transfer.
    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t bytes = size * count;
        // Body never grows past Limit, so the subtraction cannot wrap, whereas adding the sizes
        // could. With a limit of 10 and 8 bytes held, a piece of 2 fits and one of 3 is refused
        // whole.
        if (bytes > t->Limit - t->Body.size()) {
            t->TooLarge = true;
            return 0;  // makes curl end the transfer with a write error
        }
        t->Body.append(data, bytes);
        return bytes;
    }
};

CurlHttp::CurlHttp(CurlHttpSettings settings) : settings_(std::move(settings)) {
    // Set before the thread starts, since Run reads multi_ without a lock. If it stays null, Run
    // returns at once and Submit fails each request.
    if (InitialiseCurl()) multi_ = curl_multi_init();
    worker_ = std::thread([this] { Run(); });
}

CurlHttp::~CurlHttp() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The worker may be sleeping in curl_multi_poll for up to a second. The flag is set before the
    // wake-up, so that the woken loop sees it.
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    // The join has to come before the cleanup: until Run returns it still uses the multi handle
    // and detaches its transfers from it.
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

// Queues the failure like any other answer, so the callback runs from Pump and not inside the Get
// or PostJson that caused it.
void CurlHttp::Fail(std::uint64_t id, std::string error) {
    Answer failed;
    failed.Id = id;
    failed.Response.NetworkError = true;
    failed.Response.Error = std::move(error);
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(failed));
}

// The callback is stored ahead of the checks, so that a refused request still has one for Pump to
// find. The first check that fails ends the request through Fail, and the worker does not see it.
void CurlHttp::Submit(Request request, host::HttpCallback done) {
    request.Id = nextId_++;
    // The callback stays on the main loop side: the worker only ever sees the request's id.
    callbacks_.emplace(request.Id, std::move(done));
    if (!multi_) {
        Fail(request.Id, "libcurl could not be initialised");
        return;
    }
    // libcurl takes a timeout of zero or less as none at all.
    if (settings_.ConnectTimeout.count() <= 0 || settings_.Timeout.count() <= 0) {
        Fail(request.Id, "refused to run without a timeout: ConnectTimeout " +
                             std::to_string(settings_.ConnectTimeout.count()) + " ms, Timeout " +
                             std::to_string(settings_.Timeout.count()) + " ms");
        return;
    }
    if (std::string refusal = AddressRefusal(request.Url); !refusal.empty()) {
        Fail(request.Id, std::move(refusal));
        return;
    }
    // A line break in a header would start a header of the sender's choosing. The value is not quoted: it
    // may be a credential.
    for (const auto& [name, value] : request.Headers) {
        if (!HeaderSafe(name) || !HeaderSafe(value)) {
            Fail(request.Id, HeaderSafe(name)
                                 ? "refused the header " + name + ": its value holds a line break"
                                 : std::string("refused a header whose name holds a line break"));
            return;
        }
    }
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(request));
    }
    // A wake-up sent while the worker is not polling is kept by libcurl and makes the next poll
    // return at once, so a request queued just before the poll does not wait out the second.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlHttp::Pump() {
    std::vector<Answer> answering;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list lets the callbacks run without the mutex. A callback may call Get
        // or PostJson, whose Submit locks the same mutex and would deadlock. Answers that arrive
        // meanwhile wait for the next Pump.
        answering.swap(answers_);
    }
    for (Answer& answer : answering) {
        const auto it = callbacks_.find(answer.Id);
        if (it == callbacks_.end()) continue;
        // Moved out and erased before the call: a callback that sends a new request inserts into
        // callbacks_, which may rehash and invalidate the iterator. Pending also no longer counts
        // this request while its callback runs.
        host::HttpCallback done = std::move(it->second);
        callbacks_.erase(it);
        if (done) done(answer.Response);
    }
}

// Runs on the worker and reads settings_ without a lock, as it is const. On failure it returns
// null with the reason in error, and the unique_ptr frees whatever was set up so far.
CurlHttp::Transfer* CurlHttp::Begin(Request& request, std::string& error) {
    auto transfer = std::make_unique<Transfer>();
    transfer->Id = request.Id;
    transfer->Post = request.Post;
    transfer->Secure = ReadUrl(request.Url).Scheme == "https";
    transfer->Deadline = std::chrono::steady_clock::now() + settings_.Timeout;
    transfer->Limit = settings_.MaxResponseBytes;
    CURL* easy = curl_easy_init();
    if (!easy) {
        error = "the transfer could not be started";
        return nullptr;
    }
    transfer->Easy = easy;
    Options options(easy);
    // CURLOPT_PRIVATE lets Run get from a finished easy handle back to its Transfer. libcurl
    // copies the string options, but keeps the bare pointers to the Transfer and its error buffer.
    // The size option stops a body whose announced length is over the limit; Write catches one
    // that comes without a length.
    options.Set(CURLOPT_PRIVATE, static_cast<void*>(transfer.get()))
        .Set(CURLOPT_URL, request.Url.c_str())
        .Set(CURLOPT_PROTOCOLS_STR, "http,https")
        // Redirects are followed here, hop by hop, never by libcurl; should it ever follow one, only to
        // https.
        .Set(CURLOPT_FOLLOWLOCATION, 0L)
        .Set(CURLOPT_REDIR_PROTOCOLS_STR, "https")
        .Set(CURLOPT_NOSIGNAL, 1L)
        .Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.ConnectTimeout.count()))
        .Set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.Timeout.count()))
        .Set(CURLOPT_SSL_VERIFYPEER, 1L)
        .Set(CURLOPT_SSL_VERIFYHOST, 2L)
        .Set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2))
        .Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.MaxResponseBytes))
        .Set(CURLOPT_USERAGENT, settings_.UserAgent.c_str())
        .Set(CURLOPT_ERRORBUFFER, transfer->ErrorText)
        .Set(CURLOPT_WRITEFUNCTION, &Transfer::Write)
        .Set(CURLOPT_WRITEDATA, static_cast<void*>(transfer.get()));
    if (!settings_.CaCertificates.empty()) {
        // CURL_BLOB_COPY makes libcurl take its own copy, so this local struct may go out of
        // scope. The cast is there because the blob's data pointer is not const.
        curl_blob certificates{const_cast<char*>(settings_.CaCertificates.data()),
                               settings_.CaCertificates.size(), CURL_BLOB_COPY};
        options.Set(CURLOPT_CAINFO_BLOB, &certificates);
    }
    if (request.Post) {
        // No "Expect: 100-continue" round trip for larger bodies.
        transfer->Headers = curl_slist_append(transfer->Headers, "Expect:");
        for (const auto& [name, value] : request.Headers) {
            transfer->Headers = curl_slist_append(transfer->Headers, (name + ": " + value).c_str());
        }
        // The size has to be set before COPYPOSTFIELDS: libcurl then copies that many bytes, where
        // it would otherwise measure the text and stop at the first null character.
        options.Set(CURLOPT_POST, 1L)
            .Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()))
            .Set(CURLOPT_COPYPOSTFIELDS, request.Body.c_str())
            .Set(CURLOPT_HTTPHEADER, transfer->Headers);
    }
    // Looked at before the handle joins the multi handle, so that no byte is sent with an option
    // missing.
    if (!options.Error().empty()) {
        error = options.Error();
        return nullptr;
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        error = "the transfer could not be started";
        return nullptr;
    }
    // Ownership passes to Run, which keeps the transfer in its active list.
    return transfer.release();
}

// There are three outcomes. True means the handle is set up for the next hop and has to be added
// to the multi handle again; false with failure untouched means the answer stands as it came;
// false with failure.NetworkError means the redirect was refused. The handle must be out of the
// multi handle during the call.
bool CurlHttp::Redirect(Transfer& transfer, host::HttpResponse& failure) {
    if (transfer.Post) return false;
    long status = 0;
    curl_easy_getinfo(transfer.Easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    if (!RedirectStatus(status) ||
        curl_easy_getinfo(transfer.Easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) {
        return false;  // not a redirect, or one without a target: the answer as it came
    }
    // The text at location belongs to the easy handle, which gets a new address further down,
    // hence the copy.
    const std::string target = location;  // already made absolute against the current address
    // Set ahead of the checks, so that each refusal needs to add just its text; the success path
    // resets failure at the end.
    failure.NetworkError = true;
    // Redirects counts the hops already taken. With a maximum of 5, the fifth redirect arrives at
    // a count of 4 and is followed; the sixth arrives at 5 and fails.
    if (transfer.Redirects >= settings_.MaxRedirects) {
        failure.Error = "too many redirects: gave up after " + std::to_string(settings_.MaxRedirects);
        return false;
    }
    const UrlParts parts = ReadUrl(target);
    if (transfer.Secure && parts.Scheme == "http") {
        failure.Error = "refused a redirect from https:// down to http://" + parts.Host;
        return false;
    }
    if (std::string refusal = AddressRefusal(target); !refusal.empty()) {
        failure.Error = "redirect " + std::move(refusal);
        return false;
    }
    // The whole chain shares the request's deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(transfer.Deadline -
                                                                            std::chrono::steady_clock::now());
    // The cast drops fractions, so 0.9 ms left counts as 0. That must end here, because libcurl
    // would take a timeout of 0 as no limit.
    if (left.count() <= 0) {
        failure.TimedOut = true;
        failure.Error = curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
        return false;
    }
    Options options(transfer.Easy);
    options.Set(CURLOPT_URL, target.c_str()).Set(CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    if (!options.Error().empty()) {
        failure.Error = options.Error();
        return false;
    }
    ++transfer.Redirects;
    transfer.Secure = parts.Scheme == "https";
    // The redirect answer may have had a body of its own; kept, it would be prefixed to the next
    // one and count against Limit.
    transfer.Body.clear();
    transfer.TooLarge = false;
    transfer.ErrorText[0] = '\0';
    failure = {};
    return true;
}

host::HttpResponse CurlHttp::Finish(Transfer& transfer, int result) {
    host::HttpResponse response;
    const auto code = static_cast<CURLcode>(result);
    // Tested first, because a body stopped by Write also ends with a libcurl error code and would
    // otherwise be reported as a plain write error.
    if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.NetworkError = true;
        response.Error = kTooLarge;
    } else if (code != CURLE_OK) {
        response.NetworkError = true;
        response.TimedOut = code == CURLE_OPERATION_TIMEDOUT;
        response.Error = curl_easy_strerror(code);
        if (transfer.ErrorText[0] != '\0') response.Error += std::string(": ") + transfer.ErrorText;
    } else {
        // An HTTP error such as 404 or 500 is an answer, not a network error: it comes back with
        // its status and body.
        long status = 0;
        curl_easy_getinfo(transfer.Easy, CURLINFO_RESPONSE_CODE, &status);
        response.Status = status;
        response.Body = std::move(transfer.Body);
    }
    return response;
}

// Each round takes the new requests, lets libcurl do what it can without blocking, collects the
// finished transfers, publishes their answers and then waits for traffic or a wake-up.
void CurlHttp::Run() {
    if (!multi_) return;
    auto* multi = static_cast<CURLM*>(multi_);
    std::vector<std::unique_ptr<Transfer>> active;
    for (;;) {
        std::vector<Request> starting;
        {
            std::lock_guard lock(mutex_);
            // Leaving here drops the queued requests unstarted and the active transfers
            // unanswered.
            if (stopping_) break;
            starting.swap(incoming_);
        }
        std::vector<Answer> finished;
        for (Request& request : starting) {
            std::string error;
            if (Transfer* t = Begin(request, error)) {
                active.emplace_back(t);
            } else {
                Answer failed;
                failed.Id = request.Id;
                failed.Response.NetworkError = true;
                failed.Response.Error = std::move(error);
                finished.push_back(std::move(failed));
            }
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        bool redirected = false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
            // Read before the handle is removed, since removal makes the message invalid.
            const int result = message->data.result;
            // Both ways on need the handle detached: Redirect changes its options and adds it
            // again, while erasing the Transfer destroys it.
            curl_multi_remove_handle(multi, easy);
            const auto it = std::find_if(active.begin(), active.end(),
                                         [transfer](const auto& t) { return t.get() == transfer; });
            if (it == active.end()) continue;
            host::HttpResponse failure;
            if (result == CURLE_OK && !transfer->TooLarge && Redirect(*transfer, failure)) {
                if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
                    redirected = true;
                    continue;
                }
                // Redirect cleared failure when it succeeded, so the flag has to be set again for
                // the choice below.
                failure.NetworkError = true;
                failure.Error = "the redirect could not be started";
            }
            finished.push_back({transfer->Id, failure.NetworkError ? failure : Finish(*transfer, result)});
            active.erase(it);
        }
        // Published before the wait below, so that finished answers are not held back while the
        // poll sleeps.
        if (!finished.empty()) {
            std::lock_guard lock(mutex_);
            for (Answer& a : finished) answers_.push_back(std::move(a));
        }
        // A redirect's next hop starts at once.
        if (!redirected) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Detached before active goes out of scope, since destroying a Transfer cleans up its easy
    // handle.
    for (auto& transfer : active) curl_multi_remove_handle(multi, transfer->Easy);
}

}  // namespace platform
