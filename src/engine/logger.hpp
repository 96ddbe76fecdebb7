#pragma once

#include <string>
#include <string_view>

#include "host/log_sink.hpp"

namespace engine {

struct Time;

// The game's debug log: plain text at three levels, stamped with the frame and both clocks.
class Logger {
public:
    Logger(host::LogSink& sink, const Time& time) : sink_(&sink), time_(&time) {}
    void Info(std::string_view message) const { Write(host::LogLevel::Info, message); }
    void Warning(std::string_view message) const { Write(host::LogLevel::Warning, message); }
    void Error(std::string_view message) const { Write(host::LogLevel::Error, message); }
    void Write(host::LogLevel level, std::string_view message) const;

private:
    host::LogSink* sink_;
    const Time* time_;
};

// Fills numbered placeholders: Format("Failed to load the ad. (reason: {0})", reason).
template <class... Args>
std::string Format(std::string_view pattern, const Args&... args);

namespace detail {
std::string FormatList(std::string_view pattern, const std::string* args, std::size_t count);
inline std::string ToText(const std::string& s) { return s; }
inline std::string ToText(std::string_view s) { return std::string(s); }
inline std::string ToText(const char* s) { return s; }
inline std::string ToText(bool b) { return b ? "True" : "False"; }
template <class N>
std::string ToText(N n) requires std::is_arithmetic_v<N> {
    return std::to_string(n);
}
}  // namespace detail

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    const std::string list[] = {std::string(), detail::ToText(args)...};
    return detail::FormatList(pattern, list + 1, sizeof...(Args));
}

}  // namespace engine
