/*
 * Gives each log level a fixed name; a value outside the enum falls through to "Unknown".
 */
#include "host/log_sink.hpp"

namespace host {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "Info";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
    }
    return "Unknown";
}

}  // namespace host
