#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/device.hpp"
#include "host/log_sink.hpp"
#include "host/services.hpp"

namespace desktop {

// Quitting ends the host's loop (the game's quit dialog and a closed window alike); web pages open in the
// system's browser, and only web pages: an address the game was handed is never run as anything else.
class DesktopApp final : public host::App {
public:
    explicit DesktopApp(host::LogSink* log = nullptr) : log_(log) {}
    void Quit() override { quit_ = true; }
    bool QuitRequested() const override { return quit_; }
    void OpenUrl(const std::string& url) override;
    // Whether `url` is one the system browser may be handed: http:// or https://, printable, no spaces.
    static bool IsWebAddress(const std::string& url);

private:
    host::LogSink* log_;
    bool quit_ = false;
};

class SystemClock final : public host::UtcClock {
public:
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

// The log of a windowed run: every line to `out` as "[frame 12 | t=0.200 | real=0.200] Warning: text",
// errors also to `errors` as "game: error: text"; and on to `also` (a test's recording sink) when given.
class ConsoleLog final : public host::LogSink {
public:
    ConsoleLog(std::FILE* out, std::FILE* errors, host::LogSink* also = nullptr)
        : out_(out), errors_(errors), also_(also) {}
    void Write(const host::LogRecord& record) override;

private:
    std::FILE* out_;
    std::FILE* errors_;
    host::LogSink* also_;
};

// A device id kept in the player's folder ("device-id", made once from random bytes), so a reinstall on
// the same account finds the same cloud save; the model and system are SDL's platform name.
host::DeviceInfo DesktopDeviceInfo(const std::filesystem::path& prefsFolder, host::LogSink* log);

}  // namespace desktop
