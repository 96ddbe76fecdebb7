/*
 * Tests the libcurl-based HTTP client against real servers on the loopback interface, first over
 * plain HTTP and then over TLS. Transfers go on in the background, while callbacks run inside Pump
 * on the thread that calls it; a test therefore sends a request, pumps until the answer has
 * arrived and then checks it. Server handlers run on other threads, so what they share with a test
 * is atomic or guarded by a mutex. Counters in the handlers show which requests really reached a
 * server, which is how the tests prove that something was refused rather than sent.
 */
#include "platform/common/curl_http.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend_emulator/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;

// Pumps until `done` holds, for at most `limit` of wall-clock time.
bool PumpUntil(host::Http& http, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 5000ms) {
    // The steady clock does not jump when the system time is set, so the limit holds.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Pumps before the check, because the condition usually depends on a callback that runs
        // inside Pump.
        http.Pump();
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// Keeps the answer in `answer`, which outlives the transfer in every test.
host::HttpCallback Into(std::optional<host::HttpResponse>& answer) {
    // Copies the response, so the test can read it after the callback has returned.
    return host::HttpCallback::Unowned([&answer](const host::HttpResponse& r) { answer = r; });
}

// Waits, without pumping, until `done` holds, for at most `limit`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    // Asks once more after the deadline, so a condition that came true during the last sleep still
    // counts.
    return done();
}

// A loopback server with a few pages, one of which answers only when released.
class CurlHttpTest : public ::testing::Test {
protected:
    // Registers the pages before the server starts, so no request can arrive while the routes are
    // still being built.
    CurlHttpTest() {
        auto& routes = server.Routes();
        routes.Get("/hello", [this](const httplib::Request&, httplib::Response& res) {
            // Only this page counts in `served`; a test that expects 0 shows that its requests
            // never got here.
            ++served;
            res.set_content("hi", "text/plain");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html><body>not here</body></html>", "text/html");
        });
        // Joins both headers and the body into one string, so a single comparison shows that they
        // all arrived unchanged.
        routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Test") + "|" + req.body,
                "text/plain");
        });
        // The size is known beforehand and announced in Content-Length, so a client can turn the
        // body down early. The chunked page below announces none, and its size shows only while
        // the data comes in.
        routes.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
        });
        routes.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t n = std::stoul(req.get_param_value("n"));
            res.set_chunked_content_provider("text/plain", [n](std::size_t offset, httplib::DataSink& sink) {
                // `offset` is the number of bytes sent so far, and the provider is called again
                // until it reports the end. For n = 1001 it writes three chunks of 256 and one of
                // 233, then finishes at offset 1001.
                if (offset >= n) {
                    sink.done();
                    return true;
                }
                const std::string chunk(std::min<std::size_t>(256, n - offset), 'y');
                sink.write(chunk.data(), chunk.size());
                return true;
            });
        });
        // Redirecting pages: to ?url= (with ?status=, 302 by default), down a chain of n hops, in a loop.
        routes.Get("/to", [this](const httplib::Request& req, httplib::Response& res) {
            ++redirects;
            const int status = req.has_param("status") ? std::stoi(req.get_param_value("status")) : 302;
            res.set_redirect(req.get_param_value("url"), status);
        });
        routes.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            // Counts the last page as well: /hop/5 is answered by 5, 4, 3, 2, 1 and 0, six answers
            // for five redirects.
            ++redirects;
            const int left = std::stoi(req.matches[1].str());
            if (left == 0) {
                res.set_content("arrived", "text/plain");
            } else {
                res.set_redirect("/hop/" + std::to_string(left - 1));
            }
        });
        routes.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
            ++redirects;
            res.set_redirect("/loop");
        });
        routes.Get("/moved-nowhere", [](const httplib::Request&, httplib::Response& res) {
            // A redirect status set by hand, without the Location header that set_redirect would
            // add.
            res.status = 302;
            res.set_content("moved nowhere", "text/plain");
        });
        // 307 asks the client to repeat the request with the same method, so a client that did
        // follow would have to send the POST again.
        routes.Post("/moved",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello", 307); });
        routes.Get(R"(/slow/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The delay comes before each answer, so /slow/3 spends 4 * 200 = 800 ms on the way to
            // /hello.
            std::this_thread::sleep_for(200ms);
            const int left = std::stoi(req.matches[1].str());
            res.set_redirect(left == 0 ? std::string("/hello") : "/slow/" + std::to_string(left - 1));
        });
        routes.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            ++waiting;
            // Waiting gives up the mutex, so Waiting() can read the count meanwhile. The 10 s
            // bound lets the handler end even if nobody releases it.
            released.wait_for(lock, 10s, [this] { return release; });
            res.set_content("late", "text/plain");
        });
        // EXPECT rather than ASSERT, because a failing ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(server.Start());
    }
    // Releases the requests held in /silent before stopping the server, so their handlers return
    // at once instead of sitting out their 10 s. The flag is set under the mutex, so a handler
    // about to wait cannot miss it.
    ~CurlHttpTest() override {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        server.Stop();
    }
    std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
    // Tells how many requests have reached /silent so far; the count does not go down when they
    // are released. It takes the lock because a server thread writes the count.
    int Waiting() {
        std::lock_guard lock(mutex);
        return waiting;
    }

    // Declared before the counters and the mutex, and so destroyed after them, although its
    // handlers use them. That is why the destructor stops it explicitly, while they still exist.
    backend_emulator::LoopbackServer server;
    std::atomic<int> served{0};
    std::atomic<int> redirects{0};  // answers of the redirecting pages
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by `mutex`, like `waiting`; it is the condition that handlers in /silent wait for.
    bool release = false;
    int waiting = 0;
};

TEST_F(CurlHttpTest, AnswersReachTheCallbackOnlyFromPump) {
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.Get(Url("/hello"), Into(answer));
    // Waits without pumping: that the request is served at all shows the transfer does not need
    // Pump to move on.
    ASSERT_TRUE(WaitUntil([&] { return served == 1; }));
    std::this_thread::sleep_for(100ms);  // the answer is back by now and waits in the service
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->NetworkError);
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Body, "hi");
    // A request no longer counts as pending once its answer has been handed over.
    EXPECT_EQ(http.Pending(), 0u);
}

TEST_F(CurlHttpTest, PostsJsonWithItsHeaders) {
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    const std::string body(5000, 'b');  // long enough that curl would otherwise ask "Expect: 100-continue"
    http.PostJson(Url("/echo"), {{"Content-Type", "application/json"}, {"X-Test", "42"}}, body, Into(answer));
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Body, "application/json|42|" + body);
}

TEST_F(CurlHttpTest, AnErrorStatusIsAnAnswerWithItsBody) {
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.Get(Url("/missing"), Into(answer));
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    // An HTTP error still means that the server answered, so only the status tells it from a
    // success.
    EXPECT_FALSE(answer->NetworkError);
    EXPECT_EQ(answer->Status, 404);
    EXPECT_EQ(answer->Body, "<html><body>not here</body></html>");
}

TEST_F(CurlHttpTest, ARefusedConnectionIsANetworkError) {
    backend_emulator::LoopbackServer closed;
    ASSERT_TRUE(closed.Start());
    // Taken while the server still runs, since the port is known only then.
    const std::string url = closed.BaseUrl() + "/hello";
    closed.Stop();  // its port is free again: nothing listens there
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.Get(url, Into(answer));
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->NetworkError);
    EXPECT_FALSE(answer->TimedOut);
    EXPECT_FALSE(answer->Error.empty());
    // No response came in, so there is no HTTP status to report.
    EXPECT_EQ(answer->Status, 0);
}

TEST_F(CurlHttpTest, AServerThatNeverAnswersTimesOutWithoutHoldingUpOtherTransfers) {
    platform::CurlHttp http({.ConnectTimeout = 1000ms, .Timeout = 600ms});
    std::optional<host::HttpResponse> silent;
    std::optional<host::HttpResponse> quick;
    http.Get(Url("/silent"), Into(silent));
    // Makes sure that the silent request is already held by the server before the quick one is
    // sent.
    ASSERT_TRUE(PumpUntil(http, [&] { return Waiting() == 1; }));
    http.Get(Url("/hello"), Into(quick));
    ASSERT_TRUE(PumpUntil(http, [&] { return quick.has_value(); }));
    // The quick answer must arrive within the 600 ms that the silent request has, so it cannot
    // have waited for that one to end.
    EXPECT_FALSE(silent.has_value());
    EXPECT_EQ(quick->Body, "hi");
    ASSERT_TRUE(PumpUntil(http, [&] { return silent.has_value(); }));
    EXPECT_TRUE(silent->NetworkError);
    EXPECT_TRUE(silent->TimedOut);
}

TEST_F(CurlHttpTest, ABodyOverTheLimitFailsAsTooLarge) {
    struct Case {
        const char* Path;
        bool Fits;
    };
    // The limit itself still fits: 1000 bytes pass and 1001 fail, with the length announced and
    // without it. The 500000 bytes check a body that runs far past the limit.
    const Case cases[] = {
        {"/big?n=1000", true},      {"/big?n=1001", false},       {"/chunked?n=1000", true},
        {"/chunked?n=1001", false}, {"/chunked?n=500000", false},
    };
    // One client serves the whole table, so a transfer that was cut off must not spoil the next
    // one.
    platform::CurlHttp http({.MaxResponseBytes = 1000});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        std::optional<host::HttpResponse> answer;
        http.Get(Url(c.Path), Into(answer));
        ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
        if (c.Fits) {
            EXPECT_FALSE(answer->NetworkError);
            EXPECT_EQ(answer->Body.size(), 1000u);
        } else {
            EXPECT_TRUE(answer->NetworkError);
            EXPECT_EQ(answer->Error, "response too large");
            // The part received before the limit was passed is not handed over.
            EXPECT_TRUE(answer->Body.empty());
        }
    }
}

TEST_F(CurlHttpTest, ARequestMadeFromACallbackIsServedToo) {
    platform::CurlHttp http;
    std::vector<std::string> bodies;
    // The second request is made while Pump is still delivering the first answer, so Pump must
    // cope with new requests arriving in the middle of its work. Both callbacks refer to locals of
    // this test, which last until the pumping is over.
    http.Get(Url("/hello"), host::HttpCallback::Unowned([&](const host::HttpResponse& first) {
                 bodies.push_back(first.Body);
                 http.Get(Url("/missing"), host::HttpCallback::Unowned([&](const host::HttpResponse& second) {
                              bodies.push_back(second.Body);
                          }));
             }));
    ASSERT_TRUE(PumpUntil(http, [&] { return bodies.size() == 2; }));
    // The order is certain, because the second request is sent from the callback of the first.
    EXPECT_EQ(bodies[0], "hi");
}

TEST_F(CurlHttpTest, DestroyingTheServiceDropsPendingRequestsWithoutCallingBack) {
    // Lives outside the inner block, so a callback made during the client's destruction would
    // still be counted.
    int calls = 0;
    {
        platform::CurlHttp http;
        http.Get(Url("/silent"), host::HttpCallback::Unowned([&](const host::HttpResponse&) { ++calls; }));
        http.Get(Url("/hello"), host::HttpCallback::Unowned([&](const host::HttpResponse&) { ++calls; }));
        // Covers two states at once: one request in flight with no answer, and one whose answer is
        // ready but was not delivered.
        ASSERT_TRUE(WaitUntil([&] { return Waiting() == 1 && served == 1; }));
        std::this_thread::sleep_for(50ms);  // the quick answer waits unpumped in the service
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(CurlHttpTest, OnlyHttpAndHttpsAreFetched) {
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    // libcurl can read local files through this scheme, so the client itself has to rule it out;
    // the empty body shows that nothing was read.
    http.Get("file:///etc/hostname", Into(answer));
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->NetworkError);
    EXPECT_TRUE(answer->Body.empty());
}

TEST_F(CurlHttpTest, AGetFollowsUpToFiveRedirectsAndTheLastAnswerCounts) {
    struct Case {
        std::string Name;
        std::string Path;
        int Redirects;     // answers of the redirecting pages
        long Status = 0;   // 0: a network error...
        std::string Body;  // ...and this in its text, else the body
    };
    // A target with scheme, host and port, to be followed like a relative one because it stays on
    // this machine.
    const std::string here = "http://localhost:" + std::to_string(server.Port());
    // Five redirects may be followed and a sixth is an error. /hop/5 gives five redirects and then
    // the page, six answers in all. /hop/6 also gives six, but the sixth is one redirect too many;
    // /loop ends the same way, after the first answer and five followed ones. Where the target
    // itself is refused, the count stays at 1.
    const std::vector<Case> cases = {
        {"one redirect to a relative target", "/to?url=/hello", 1, 200, "hi"},
        {"301", "/to?status=301&url=/hello", 1, 200, "hi"},
        {"303", "/to?status=303&url=/hello", 1, 200, "hi"},
        {"307", "/to?status=307&url=/hello", 1, 200, "hi"},
        {"308", "/to?status=308&url=/hello", 1, 200, "hi"},
        {"one redirect to an absolute loopback target", "/to?url=" + here + "/hello", 1, 200, "hi"},
        {"a chain of five", "/hop/5", 6, 200, "arrived"},
        {"a chain of six", "/hop/6", 6, 0, "too many redirects"},
        {"a loop", "/loop", 6, 0, "too many redirects"},
        {"to an error page", "/to?url=/missing", 1, 404, "<html><body>not here</body></html>"},
        {"to plain http off this device", "/to?url=http://example.com/uc", 1, 0,
         "refused http://example.com"},
        {"to another scheme", "/to?url=file:///etc/hostname", 1, 0, "refused file://"},
        {"a redirect status without a target", "/moved-nowhere", 0, 302, "moved nowhere"},
    };
    platform::CurlHttp http;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The counter belongs to the fixture and would otherwise add up over the cases.
        redirects = 0;
        std::optional<host::HttpResponse> answer;
        http.Get(Url(c.Path), Into(answer));
        ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
        EXPECT_EQ(redirects, c.Redirects);
        if (c.Status == 0) {
            EXPECT_TRUE(answer->NetworkError);
            // Looks for a part of the text, so the rest of the message may change freely.
            EXPECT_NE(answer->Error.find(c.Body), std::string::npos) << answer->Error;
            // The status of the redirecting answer must not show through when the request as a
            // whole has failed.
            EXPECT_EQ(answer->Status, 0);
            EXPECT_TRUE(answer->Body.empty());
        } else {
            EXPECT_FALSE(answer->NetworkError) << answer->Error;
            EXPECT_EQ(answer->Status, c.Status);
            EXPECT_EQ(answer->Body, c.Body);
        }
    }
}

TEST_F(CurlHttpTest, APostIsNotRedirected) {
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.PostJson(Url("/moved"), {{"Content-Type", "application/json"}}, "{}", Into(answer));
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->NetworkError);
    // The redirect itself is handed back as the answer, and the caller decides what to do with it.
    EXPECT_EQ(answer->Status, 307);
    EXPECT_EQ(served, 0);
}

TEST_F(CurlHttpTest, ARedirectChainSharesTheRequestsDeadline) {
    // Each hop takes 200 ms, well inside the timeout; the four of them together do not.
    platform::CurlHttp http({.ConnectTimeout = 1000ms, .Timeout = 600ms});
    std::optional<host::HttpResponse> answer;
    http.Get(Url("/slow/3"), Into(answer));
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->NetworkError);
    EXPECT_TRUE(answer->TimedOut) << answer->Error;
    // The answers of the hops are due at about 200, 400, 600 and 800 ms, so the 600 ms run out
    // before /hello is asked for.
    EXPECT_EQ(served, 0);
}

TEST_F(CurlHttpTest, SettingsThatWouldWeakenATransferFailItInstead) {
    struct Case {
        const char* Name;
        platform::CurlHttpSettings Settings;
        const char* Error;
    };
    // To libcurl a total timeout of 0 means no limit and a connect timeout of 0 means its own
    // default, so such values would not end a transfer early. The client reports an error for them
    // instead of passing them on.
    const Case cases[] = {
        {"no connect timeout", {.ConnectTimeout = 0ms}, "refused to run without a timeout"},
        {"a negative timeout", {.Timeout = -1ms}, "refused to run without a timeout"},
        // libcurl itself refuses it: the request fails rather than run with no size limit.
        {"a body limit past what libcurl can count",
         {.MaxResponseBytes = ~std::size_t{0}},
         "libcurl refused the option CURLOPT_MAXFILESIZE_LARGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        platform::CurlHttp http(c.Settings);
        // The bad settings do not stop the client from being built; they show up as the answer to
        // each request.
        std::optional<host::HttpResponse> answer;
        http.Get(Url("/hello"), Into(answer));
        ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
        EXPECT_TRUE(answer->NetworkError);
        EXPECT_NE(answer->Error.find(c.Error), std::string::npos) << answer->Error;
    }
    // Not one of these requests may have reached the server.
    EXPECT_EQ(served, 0);
}

// Calls the address check directly, with no transfer, so names and addresses of other machines can
// be tried without any network traffic.
TEST(CurlHttp, PlainHttpIsOnlyForLoopbackAddresses) {
    struct Case {
        const char* Url;
        const char* Refusal;  // nullptr: allowed; else a part of the refusal's text
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/Client/GetUserData", nullptr},
        {"http://127.9.8.7/", nullptr},
        {"http://localhost:1/", nullptr},
        {"http://LocalHost/", nullptr},
        {"http://[::1]:99/", nullptr},
        {"http://[::ffff:127.0.0.1]/", nullptr},
        {"http://2130706433/", nullptr},  // libcurl reads numeric forms as 127.0.0.1, and connects there
        {"http://0x7f.1/", nullptr},
        {"https://example.com/uc?export=download&id=1", nullptr},
        {"HTTPS://Example.com/", nullptr},
        {"http://example.com/uc?export=download&id=1", "refused http://example.com: plain http://"},
        {"HTTP://example.com/", "refused http://example.com"},
        {"http://127.0.0.1.example.com/", "refused http://127.0.0.1.example.com"},
        {"http://127.0.0.1@example.com/", "refused http://example.com"},
        {"http://localhost.example.com/", "refused http://localhost.example.com"},
        {"http://128.0.0.1/", "refused http://128.0.0.1"},
        {"http://10.0.0.2/", "refused http://10.0.0.2"},
        {"http://[::2]/", "refused http://[::2]"},
        {"ftp://127.0.0.1/", "refused ftp://"},
        {"file:///etc/hostname", "refused file://"},
        {"127.0.0.1/no-scheme", "cannot be read"},
        {"", "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Url);
        const std::string refusal = platform::AddressRefusal(c.Url);
        if (!c.Refusal) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_NE(refusal.find(c.Refusal), std::string::npos) << refusal;
        }
    }
}

TEST_F(CurlHttpTest, RefusedAddressesAndHeadersFailOnTheNextPumpWithoutBeingSent) {
    struct Case {
        const char* Name;
        // A function instead of a URL, because the cases differ in the method they call and in the
        // headers they pass.
        std::function<void(platform::CurlHttp&, host::HttpCallback)> Send;
        const char* Error;
    };
    const std::string echo = Url("/echo");
    // A CR or LF in a header would end its line early and turn the rest into a header of its own,
    // so the request is refused. The message names the header when the value is at fault, but not
    // when the name itself holds the line break.
    const Case cases[] = {
        {"a GET over plain http off this device",
         [](platform::CurlHttp& h, host::HttpCallback done) { h.Get("http://example.com/uc", done); },
         "refused http://example.com"},
        {"a POST over plain http off this device",
         [](platform::CurlHttp& h, host::HttpCallback done) {
             h.PostJson("http://example.com/Client/GetUserData", {{"X-Authorization", "secret-ticket"}}, "{}",
                        done);
         },
         "refused http://example.com"},
        {"a header value holding CR LF",
         [echo](platform::CurlHttp& h, host::HttpCallback done) {
             h.PostJson(echo, {{"X-Authorization", "secret-ticket\r\nX-Injected: 1"}}, "{}", done);
         },
         "refused the header X-Authorization"},
        {"a header value holding a bare LF",
         [echo](platform::CurlHttp& h, host::HttpCallback done) {
             h.PostJson(echo, {{"X-Authorization", "secret-ticket\nX-Injected: 1"}}, "{}", done);
         },
         "refused the header X-Authorization"},
        {"a header name holding CR LF",
         [echo](platform::CurlHttp& h, host::HttpCallback done) {
             h.PostJson(echo, {{"X-Injected: 1\r\nX-Authorization", "secret-ticket"}}, "{}", done);
         },
         "refused a header"},
    };
    std::atomic<int> echoes{0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        platform::CurlHttp http;
        std::optional<host::HttpResponse> answer;
        c.Send(http, Into(answer));
        // Even a refusal known at once is not delivered from inside Get or PostJson, so callers
        // need not expect a callback while they are still sending.
        EXPECT_FALSE(answer.has_value());
        // A single Pump has to be enough, since there is no transfer to wait for.
        http.Pump();
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->NetworkError);
        EXPECT_NE(answer->Error.find(c.Error), std::string::npos) << answer->Error;
        // Error texts may end up in logs, so they must contain neither the header's value nor any
        // text that came after a line break.
        EXPECT_EQ(answer->Error.find("secret-ticket"), std::string::npos) << answer->Error;
        EXPECT_EQ(answer->Error.find("X-Injected"), std::string::npos) << answer->Error;
    }
    EXPECT_EQ(served, 0);
}

// A certificate nobody vouches for, made on the spot, for 127.0.0.1 and localhost.
struct SelfSigned {
    // Builds the certificate field by field and signs it last, since the signature covers
    // everything set before it.
    SelfSigned() {
        key = EVP_RSA_gen(2048);
        cert = X509_new();
        // The field counts from zero, so 2 stands for X.509 version 3, the one that allows the
        // extension added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from now on for 3600 s, one hour, which is ample for a test run.
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same, so no other authority stands behind it. A client
        // accepts it only if it is given this very certificate to trust.
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // The certificate is passed both as issuer and as subject, in keeping with its being
        // self-signed.
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        if (X509_EXTENSION* names =
                X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")) {
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_add_ext(cert, names, -1);
            X509_EXTENSION_free(names);
        }
        X509_sign(cert, key, EVP_sha256());
    }
    // X509_set_pubkey took a reference of its own to the key, so certificate and key are each
    // freed once here.
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    // A copy would hold the same two pointers and free them a second time.
    SelfSigned(const SelfSigned&) = delete;
    SelfSigned& operator=(const SelfSigned&) = delete;
    std::string Pem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        // `data` points into the buffer that the BIO owns, so the text must be copied into `pem`
        // before BIO_free.
        const long size = BIO_get_mem_data(bio, &data);
        std::string pem(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return pem;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

// An HTTPS server on 127.0.0.1 with a certificate of its own, serving from a thread of its own; every wait
// is bounded.
class TlsServer {
public:
    TlsServer() : server_(certificate_.cert, certificate_.key) {}
    // Calls stop() again and again because a call made before the thread is listening may have no
    // effect. It goes on until the thread says it has finished, for about 10 s at most, and then
    // joins it. If Start failed before creating the thread, there is nothing to join and both
    // parts are skipped.
    ~TlsServer() {
        for (int attempt = 0; attempt < 10000 && thread_.joinable() && !finished_; ++attempt) {
            server_.stop();
            std::this_thread::sleep_for(1ms);
        }
        if (thread_.joinable()) thread_.join();
    }
    httplib::SSLServer& Routes() { return server_; }
    // Binds before starting the thread, so the port is known as soon as this returns. Then it
    // waits up to about 5 s for the server to run, and stops waiting early if the thread has
    // already ended; the result is false if it is not running by then.
    bool Start() {
        if (!server_.is_valid()) return false;
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] {
            server_.listen_after_bind();
            finished_ = true;
        });
        for (int i = 0; i < 5000 && !server_.is_running() && !finished_; ++i)
            std::this_thread::sleep_for(1ms);
        return server_.is_running();
    }
    int Port() const { return port_; }
    // Correct only after Start, which sets the port.
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string Pem() const { return certificate_.Pem(); }

private:
    // Must stay above `server_`: members are built in the order of their declaration, and the
    // server's constructor uses this certificate and key.
    SelfSigned certificate_;
    httplib::SSLServer server_;
    std::thread thread_;
    // Set by the serving thread as its last act and polled by Start and the destructor, hence
    // atomic.
    std::atomic<bool> finished_{false};
    int port_ = 0;
};

TEST(CurlHttp, RefusesATlsPeerItCannotVerify) {
    TlsServer tls;
    std::atomic<int> served{0};
    tls.Routes().Get("/hello", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("hi", "text/plain");
    });
    ASSERT_TRUE(tls.Start());

    // Default settings, which know nothing of the server's certificate.
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.Get(tls.Url("/hello"), Into(answer));
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->NetworkError);
    EXPECT_NE(answer->Error.find("certificate"), std::string::npos) << answer->Error;
    // The handshake fails before any HTTP request is sent, so the handler must not have run.
    EXPECT_EQ(served, 0);
}

// A trusted HTTPS server, one whose certificate nobody vouches for, and a plain loopback server, with
// pages that redirect between them.
class CurlHttpTlsTest : public ::testing::Test {
protected:
    // The handlers ask for the other servers' addresses only when a request comes in. That lets
    // them be registered here, before the servers have started and have their ports.
    CurlHttpTlsTest() {
        plain.Routes().Get("/hello", [this](const httplib::Request&, httplib::Response& res) {
            // The pages that lead down to plain http point here, so a count above 0 would mean
            // that such a redirect had been followed.
            ++plainServed;
            res.set_content("plain hi", "text/plain");
        });
        plain.Routes().Get("/up", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(trusted.Url("/hello"));
        });
        // Leads from plain http to https and back down. The first address is plain, so the last
        // hop can be refused only by looking at the hop before it, not at where the request began.
        plain.Routes().Get("/up-then-down", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(trusted.Url("/down"));
        });
        auto& routes = trusted.Routes();
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secure hi", "text/plain");
        });
        routes.Get("/to-hello",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        routes.Get("/down", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(plain.BaseUrl() + "/hello");
        });
        routes.Get("/down-off-device", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://example.com/hello");
        });
        routes.Get("/to-unverified", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(unverified.Url("/hello"));
        });
        // Reached only if the client goes on after failing to verify this server, which the
        // counter would show.
        unverified.Routes().Get("/hello", [this](const httplib::Request&, httplib::Response& res) {
            ++unverifiedServed;
            res.set_content("who am I", "text/plain");
        });
        EXPECT_TRUE(plain.Start());
        EXPECT_TRUE(trusted.Start());
        EXPECT_TRUE(unverified.Start());
    }

    backend_emulator::LoopbackServer plain;
    TlsServer trusted;
    TlsServer unverified;
    std::atomic<int> plainServed{0};
    std::atomic<int> unverifiedServed{0};
};

TEST_F(CurlHttpTlsTest, RedirectsKeepTheTlsChecksAndNeverGoDownToPlainHttp) {
    struct Case {
        const char* Name;
        std::string Url;
        const char* Body;   // the answer's body, or nullptr for a network error...
        const char* Error;  // ...holding this
    };
    // Going up to https is allowed, and so is staying on it. Going down is refused even to
    // loopback, where plain http is otherwise accepted, and certificates are checked again at a
    // redirect's target.
    const Case cases[] = {
        {"https without a redirect", trusted.Url("/hello"), "secure hi", nullptr},
        {"https to https", trusted.Url("/to-hello"), "secure hi", nullptr},
        {"loopback http up to https", plain.BaseUrl() + "/up", "secure hi", nullptr},
        {"https down to loopback http", trusted.Url("/down"), nullptr,
         "from https:// down to http://127.0.0.1"},
        {"https down to http off this device", trusted.Url("/down-off-device"), nullptr,
         "from https:// down to http://example.com"},
        {"up to https, then down again", plain.BaseUrl() + "/up-then-down", nullptr, "from https:// down"},
        {"https to a peer it cannot verify", trusted.Url("/to-unverified"), nullptr, "certificate"},
    };
    // With its own certificate given as the authority, `trusted` passes the check. `unverified`
    // has a certificate for the same names but with another key, so it does not.
    platform::CurlHttp http({.CaCertificates = trusted.Pem()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<host::HttpResponse> answer;
        http.Get(c.Url, Into(answer));
        ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
        if (c.Body) {
            EXPECT_FALSE(answer->NetworkError) << answer->Error;
            EXPECT_EQ(answer->Status, 200);
            EXPECT_EQ(answer->Body, c.Body);
        } else {
            EXPECT_TRUE(answer->NetworkError);
            EXPECT_NE(answer->Error.find(c.Error), std::string::npos) << answer->Error;
            // A failed redirect hands over nothing of what the earlier hops sent.
            EXPECT_TRUE(answer->Body.empty());
        }
    }
    // Checked after the whole table, so it covers each of the refused redirects: the client turned
    // back before sending a request to the target.
    EXPECT_EQ(plainServed, 0);
    EXPECT_EQ(unverifiedServed, 0);
}

}  // namespace
