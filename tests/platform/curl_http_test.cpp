#include "platform/common/curl_http.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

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
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        http.Pump();
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// Waits, without pumping, until `done` holds, for at most `limit`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    return done();
}

// A loopback server with a few pages, one of which answers only when released.
class CurlHttpTest : public ::testing::Test {
protected:
    CurlHttpTest() {
        auto& routes = server.Routes();
        routes.Get("/hello", [this](const httplib::Request&, httplib::Response& res) {
            ++served;
            res.set_content("hi", "text/plain");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html><body>not here</body></html>", "text/html");
        });
        routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Test") + "|" + req.body,
                "text/plain");
        });
        routes.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
        });
        routes.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t n = std::stoul(req.get_param_value("n"));
            res.set_chunked_content_provider("text/plain", [n](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= n) {
                    sink.done();
                    return true;
                }
                const std::string chunk(std::min<std::size_t>(256, n - offset), 'y');
                sink.write(chunk.data(), chunk.size());
                return true;
            });
        });
        routes.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            ++waiting;
            released.wait_for(lock, 10s, [this] { return release; });
            res.set_content("late", "text/plain");
        });
        EXPECT_TRUE(server.Start());
    }
    ~CurlHttpTest() override {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        server.Stop();
    }
    std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
    int Waiting() {
        std::lock_guard lock(mutex);
        return waiting;
    }

    backend_emulator::LoopbackServer server;
    std::atomic<int> served{0};
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    int waiting = 0;
};

TEST_F(CurlHttpTest, AnswersReachTheCallbackOnlyFromPump) {
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.Get(Url("/hello"), [&](const host::HttpResponse& r) { answer = r; });
    ASSERT_TRUE(WaitUntil([&] { return served == 1; }));
    std::this_thread::sleep_for(100ms);  // the answer is back by now and waits in the service
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->NetworkError);
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Body, "hi");
    EXPECT_EQ(http.Pending(), 0u);
}

TEST_F(CurlHttpTest, PostsJsonWithItsHeaders) {
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    const std::string body(5000, 'b');  // long enough that curl would otherwise ask "Expect: 100-continue"
    http.PostJson(Url("/echo"), {{"Content-Type", "application/json"}, {"X-Test", "42"}}, body,
                  [&](const host::HttpResponse& r) { answer = r; });
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Body, "application/json|42|" + body);
}

TEST_F(CurlHttpTest, AnErrorStatusIsAnAnswerWithItsBody) {
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.Get(Url("/missing"), [&](const host::HttpResponse& r) { answer = r; });
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->NetworkError);
    EXPECT_EQ(answer->Status, 404);
    EXPECT_EQ(answer->Body, "<html><body>not here</body></html>");
}

TEST_F(CurlHttpTest, ARefusedConnectionIsANetworkError) {
    backend_emulator::LoopbackServer closed;
    ASSERT_TRUE(closed.Start());
    const std::string url = closed.BaseUrl() + "/hello";
    closed.Stop();  // its port is free again: nothing listens there
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.Get(url, [&](const host::HttpResponse& r) { answer = r; });
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->NetworkError);
    EXPECT_FALSE(answer->TimedOut);
    EXPECT_FALSE(answer->Error.empty());
    EXPECT_EQ(answer->Status, 0);
}

TEST_F(CurlHttpTest, AServerThatNeverAnswersTimesOutWithoutHoldingUpOtherTransfers) {
    platform::CurlHttp http({.ConnectTimeout = 1000ms, .Timeout = 600ms});
    std::optional<host::HttpResponse> silent;
    std::optional<host::HttpResponse> quick;
    http.Get(Url("/silent"), [&](const host::HttpResponse& r) { silent = r; });
    ASSERT_TRUE(PumpUntil(http, [&] { return Waiting() == 1; }));
    http.Get(Url("/hello"), [&](const host::HttpResponse& r) { quick = r; });
    ASSERT_TRUE(PumpUntil(http, [&] { return quick.has_value(); }));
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
    const Case cases[] = {
        {"/big?n=1000", true},      {"/big?n=1001", false},       {"/chunked?n=1000", true},
        {"/chunked?n=1001", false}, {"/chunked?n=500000", false},
    };
    platform::CurlHttp http({.MaxResponseBytes = 1000});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        std::optional<host::HttpResponse> answer;
        http.Get(Url(c.Path), [&](const host::HttpResponse& r) { answer = r; });
        ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
        if (c.Fits) {
            EXPECT_FALSE(answer->NetworkError);
            EXPECT_EQ(answer->Body.size(), 1000u);
        } else {
            EXPECT_TRUE(answer->NetworkError);
            EXPECT_EQ(answer->Error, "response too large");
            EXPECT_TRUE(answer->Body.empty());
        }
    }
}

TEST_F(CurlHttpTest, ARequestMadeFromACallbackIsServedToo) {
    platform::CurlHttp http;
    std::vector<std::string> bodies;
    http.Get(Url("/hello"), [&](const host::HttpResponse& first) {
        bodies.push_back(first.Body);
        http.Get(Url("/missing"), [&](const host::HttpResponse& second) { bodies.push_back(second.Body); });
    });
    ASSERT_TRUE(PumpUntil(http, [&] { return bodies.size() == 2; }));
    EXPECT_EQ(bodies[0], "hi");
}

TEST_F(CurlHttpTest, DestroyingTheServiceDropsPendingRequestsWithoutCallingBack) {
    int calls = 0;
    {
        platform::CurlHttp http;
        http.Get(Url("/silent"), [&](const host::HttpResponse&) { ++calls; });
        http.Get(Url("/hello"), [&](const host::HttpResponse&) { ++calls; });
        ASSERT_TRUE(WaitUntil([&] { return Waiting() == 1 && served == 1; }));
        std::this_thread::sleep_for(50ms);  // the quick answer waits unpumped in the service
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(CurlHttpTest, OnlyHttpAndHttpsAreFetched) {
    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.Get("file:///etc/hostname", [&](const host::HttpResponse& r) { answer = r; });
    ASSERT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->NetworkError);
    EXPECT_TRUE(answer->Body.empty());
}

// A certificate nobody vouches for, made on the spot.
struct SelfSigned {
    SelfSigned() {
        key = EVP_RSA_gen(2048);
        cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

TEST(CurlHttp, RefusesATlsPeerItCannotVerify) {
    SelfSigned certificate;
    httplib::SSLServer tls(certificate.cert, certificate.key);
    ASSERT_TRUE(tls.is_valid());
    std::atomic<int> served{0};
    tls.Get("/hello", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("hi", "text/plain");
    });
    const int port = tls.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { tls.listen_after_bind(); });
    for (int i = 0; i < 5000 && !tls.is_running(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(tls.is_running());

    platform::CurlHttp http;
    std::optional<host::HttpResponse> answer;
    http.Get("https://127.0.0.1:" + std::to_string(port) + "/hello",
             [&](const host::HttpResponse& r) { answer = r; });
    const bool answered = PumpUntil(http, [&] { return answer.has_value(); });
    tls.stop();
    serving.join();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answer->NetworkError);
    EXPECT_NE(answer->Error.find("certificate"), std::string::npos) << answer->Error;
    EXPECT_EQ(served, 0);
}

}  // namespace
