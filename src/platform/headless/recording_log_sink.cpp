/*
 * Stores each log record as a line of its own and, when an echo stream is set, prints it there
 * too. The counting methods scan the stored lines from the start on each call, so they see only
 * what was written since the last Clear.
 */
#include "platform/headless/recording_log_sink.hpp"

#include <algorithm>

namespace platform {

void RecordingLogSink::Write(const host::LogRecord& record) {
    lines_.push_back(
        Line{record.Level, std::string(record.Message), record.Frame, record.Time, record.RealTime});
    if (!echo_) return;
    const std::string_view level = host::LogLevelName(record.Level);
    // Level and message are printed by length (%.*s), since a string view need not end in a null
    // character.
    std::fprintf(echo_, "[frame %lld | t=%.3f | real=%.3f] %.*s: %.*s\n",
                 static_cast<long long>(record.Frame), record.Time, record.RealTime,
                 static_cast<int>(level.size()), level.data(), static_cast<int>(record.Message.size()),
                 record.Message.data());
    // Scripted runs are read while they go and may end in a crash.
    std::fflush(echo_);
}

std::size_t RecordingLogSink::Count(std::string_view text) const {
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& line) {
        // An empty text is found at position 0 of any message, so it counts every line.
        return line.Message.find(text) != std::string::npos;
    }));
}

std::size_t RecordingLogSink::Count(host::LogLevel level, std::string_view text) const {
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& line) {
        return line.Level == level && line.Message.find(text) != std::string::npos;
    }));
}

}  // namespace platform
