/*
 * Runs the HTTP server on a background thread. Start binds the port in the caller's thread, so a
 * bind failure is reported directly and the port is known before serving begins, then waits for
 * the server to run. The serving thread sets finished_ when it leaves, which ends the waits in
 * Start and Stop.
 */
#include "backend_emulator/loopback_server.hpp"

namespace backend_emulator {

LoopbackServer::~LoopbackServer() {
    Stop();
}

bool LoopbackServer::Start(int port, std::chrono::milliseconds wait) {
    // A second Start binds nothing and only reports the current state.
    if (thread_.joinable()) return Running();
    if (port == 0) {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
    } else {
        if (!server_.bind_to_port("127.0.0.1", port)) return false;
        port_ = port;
    }
    finished_ = false;
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        finished_ = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!server_.is_running() && !finished_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server_.is_running();
}

void LoopbackServer::Stop() {
    if (!thread_.joinable()) return;
    // stop() only takes effect once the server runs: ask until the serving thread has left.
    for (int attempt = 0; attempt < 10000 && !finished_; ++attempt) {
        server_.stop();
        if (!finished_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}

}  // namespace backend_emulator
