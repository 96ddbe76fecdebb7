/*
 * Stamps log messages with the frame and clocks before passing them to the sink, and fills
 * numbered placeholders in text. Write checks the level first, so a quiet message builds no
 * record.
 */
#include "engine/logger.hpp"

#include "engine/time.hpp"

namespace engine {

void Logger::Write(host::LogLevel level, std::string_view message) const {
    if (!Listens(level)) return;
    host::LogRecord r;
    r.Level = level;
    r.Message = message;
    r.Frame = time_->FrameCount;
    r.Time = time_->Time;
    r.RealTime = time_->UnscaledTime;
    sink_->Write(r);
}

namespace detail {
std::string FormatList(std::string_view pattern, const std::string* args, std::size_t count) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            std::size_t close = pattern.find('}', i);
            // A placeholder needs digits only and an index below count; otherwise the brace is
            // copied as plain text and the scan moves on one character. With two arguments "{1}"
            // is replaced, while "{2}" and "{}" stay.
            if (close != std::string_view::npos && close > i + 1) {
                std::size_t n = 0;
                bool digits = true;
                for (std::size_t k = i + 1; k < close; ++k) {
                    if (pattern[k] < '0' || pattern[k] > '9')
                        digits = false;
                    else
                        n = n * 10 + static_cast<std::size_t>(pattern[k] - '0');
                }
                if (digits && n < count) {
                    out += args[n];
                    i = close;
                    continue;
                }
            }
        }
        out += pattern[i];
    }
    return out;
}
}  // namespace detail

}  // namespace engine
