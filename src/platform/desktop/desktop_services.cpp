/*
 * Links a windowed run to the system around it: web addresses go to the browser through SDL, log
 * records go to C streams, and the device gets a description with a lasting id. The parts stand
 * alone and share no state; opening a page and keeping the id report their failures to an optional
 * log sink.
 */
#include "platform/desktop/desktop_services.hpp"

#include <SDL2/SDL.h>

#include <cinttypes>
#include <fstream>
#include <random>
#include <system_error>

namespace desktop {

bool DesktopApp::IsWebAddress(const std::string& url) {
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web || url.size() > 2048) return false;
    for (const char c : url) {
        // Plain char may be signed, so a byte above 0x7f is refused by the first test where it is
        // negative and by the second where it is not.
        if (c <= ' ' || c >= 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
    }
    return true;
}

void DesktopApp::OpenUrl(const std::string& url) {
    if (!IsWebAddress(url)) {
        if (log_)
            log_->Write({host::LogLevel::Warning, "App: not opening \"" + url + "\": not a web address"});
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0 && log_) {
        log_->Write(
            {host::LogLevel::Warning, "App: " + url + " could not be opened (" + SDL_GetError() + ")"});
    }
}

void ConsoleLog::Write(const host::LogRecord& record) {
    const std::string_view level = host::LogLevelName(record.Level);
    const int levelSize = static_cast<int>(level.size());
    const int size = static_cast<int>(record.Message.size());
    if (out_) {
        std::fprintf(out_, "[frame %" PRId64 " | t=%.3f | real=%.3f] %.*s: %.*s\n", record.Frame, record.Time,
                     record.RealTime, levelSize, level.data(), size, record.Message.data());
        std::fflush(out_);
    }
    // The comparison with out_ keeps an error from being printed twice when both streams are the
    // same.
    if (errors_ && errors_ != out_ && record.Level == host::LogLevel::Error) {
        std::fprintf(errors_, "game: error: %.*s\n", size, record.Message.data());
        std::fflush(errors_);
    }
    if (also_) also_->Write(record);
}

host::DeviceInfo DesktopDeviceInfo(const std::filesystem::path& prefsFolder, host::LogSink* log) {
    host::DeviceInfo info;
    info.Model = "Desktop";
    info.OperatingSystem = SDL_GetPlatform();
    if (prefsFolder.empty()) return info;
    const std::filesystem::path file = prefsFolder / "device-id";
    {
        std::ifstream in(file);
        std::string id;
        // Anything but 32 lowercase hex digits counts as no id, and a new one replaces it.
        if (in >> id && id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) {
            info.UniqueId = id;
            return info;
        }
    }
    std::random_device random;
    std::string id;
    const char* digits = "0123456789abcdef";
    // Four random bits a digit, 128 bits in all.
    for (int i = 0; i < 32; ++i) id += digits[random() & 15u];
    std::ofstream out(file, std::ios::trunc);
    out << id << "\n";
    if (!out && log)
        log->Write({host::LogLevel::Warning, "Device: the device id could not be kept in " + file.string()});
    info.UniqueId = id;
    return info;
}

}  // namespace desktop
