#pragma once

#include <cstdint>
#include <string_view>

namespace host {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

// One line of the game's debug log, stamped with the frame it was written in.
struct LogRecord {
    LogLevel Level = LogLevel::Info;
    std::string_view Message;
    std::int64_t Frame = 0;
    double Time = 0;      // scaled seconds since start-up
    double RealTime = 0;  // unscaled seconds since start-up
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogRecord& record) = 0;
};

}  // namespace host
