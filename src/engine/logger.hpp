#pragma once

#include <string>
#include <string_view>

#include "host/log_sink.hpp"

namespace engine {

struct Time;

// The game's debug log: plain text at three levels, stamped with the frame and both clocks. Levels below
// the minimum go nowhere: a build that nobody reads at information level (a release on a phone) pays
// nothing for the lines the game writes every jump or hit. A caller that builds its message asks Listens
// first, so that a quiet level builds no string either.
class Logger {
public:
    Logger(host::LogSink& sink, const Time& time) : sink_(&sink), time_(&time) {}
    void Info(std::string_view message) const { Write(host::LogLevel::Info, message); }
    void Warning(std::string_view message) const { Write(host::LogLevel::Warning, message); }
    void Error(std::string_view message) const { Write(host::LogLevel::Error, message); }
    void Write(host::LogLevel level, std::string_view message) const;

    bool Listens(host::LogLevel level) const { return level >= minimum_; }
    // Every level is written until told otherwise.
    void SetMinimumLevel(host::LogLevel level) { minimum_ = level; }

private:
    host::LogSink* sink_;
    const Time* time_;
    host::LogLevel minimum_ = host::LogLevel::Info;
};

// Fills numbered placeholders: Format("Failed to load the ad. (reason: {0})", reason).
template <class... Args>
std::string Format(std::string_view pattern, const Args&... args);

namespace detail {
std::string FormatList(std::string_view pattern, const std::string* args, std::size_t count);
inline std::string ToText(const std::string& s) {
    return s;
}
inline std::string ToText(std::string_view s) {
    return std::string(s);
}
inline std::string ToText(const char* s) {
    return s;
}
inline std::string ToText(bool b) {
    return b ? "True" : "False";
}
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
