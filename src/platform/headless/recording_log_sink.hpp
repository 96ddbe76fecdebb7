#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/log_sink.hpp"

namespace platform {

// Keeps every log line for tests to inspect, and can echo them as they come for scripted runs.
class RecordingLogSink final : public host::LogSink {
public:
    struct Line {
        host::LogLevel Level = host::LogLevel::Info;
        std::string Message;
        std::int64_t Frame = 0;
        double Time = 0;
        double RealTime = 0;
    };

    // `echo` (e.g. stdout) gets "[frame 12 | t=0.200 | real=0.200] Warning: message" per line.
    explicit RecordingLogSink(std::FILE* echo = nullptr) : echo_(echo) {}
    void SetEcho(std::FILE* echo) { echo_ = echo; }

    void Write(const host::LogRecord& record) override;

    const std::vector<Line>& Lines() const { return lines_; }
    // Whether / how many messages contain `text`.
    bool Contains(std::string_view text) const { return Count(text) > 0; }
    std::size_t Count(std::string_view text) const;
    // How many lines of `level` contain `text` (every line of that level when empty).
    std::size_t Count(host::LogLevel level, std::string_view text = {}) const;
    void Clear() { lines_.clear(); }

private:
    std::FILE* echo_;
    std::vector<Line> lines_;
};

}  // namespace platform
