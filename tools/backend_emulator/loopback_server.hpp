#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

namespace backend_emulator {

// An HTTP server on 127.0.0.1 only, on a free port (or a given one), serving from threads of its own.
// Every wait is bounded: a server that does not come up within the wait counts as not started.
class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Add the routes before Start.
    httplib::Server& Routes() { return server_; }
    bool Start(int port = 0, std::chrono::milliseconds wait = std::chrono::seconds(5));
    void Stop();
    bool Running() const { return server_.is_running(); }
    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    int port_ = 0;
};

}  // namespace backend_emulator
