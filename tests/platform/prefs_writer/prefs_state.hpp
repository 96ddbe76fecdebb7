#pragma once

#include <string>

#include "host/preferences.hpp"

namespace prefs_writer {

// State n of the crash test's preferences: every key holds a value derived from n, so a reader can tell
// which state a file holds and whether its keys come from one state or a mix of two.
inline std::string Text(int n) {
    return "state " + std::to_string(n);
}
inline int Twice(int n) {
    return 2 * n;
}
// Some kilobytes of a length that changes with n, so a flush rewrites several pages of varying layout.
inline std::string Blob(int n) {
    const std::string piece = std::to_string(n) + ",";
    std::string blob;
    const std::size_t size = 1000 + static_cast<std::size_t>(n % 7) * 900;
    while (blob.size() < size) blob += piece;
    return blob;
}

inline void Write(host::Preferences& prefs, int n) {
    prefs.SetInt("Counter", n);
    prefs.SetString("Text", Text(n));
    prefs.SetInt("Twice", Twice(n));
    prefs.SetString("Blob", Blob(n));
}

// The state the file holds, or -1 when its keys do not all belong to the same one.
inline int Read(const host::Preferences& prefs) {
    const int n = prefs.GetInt("Counter", -1);
    if (n < 0) return -1;
    const bool whole = prefs.GetString("Text") == Text(n) && prefs.GetInt("Twice", -1) == Twice(n) &&
                       prefs.GetString("Blob") == Blob(n);
    return whole ? n : -1;
}

}  // namespace prefs_writer
