/*
 * Converts key codes to their names and back through one table, indexed by the enum's value.
 */
#include "host/input.hpp"

#include <array>
#include <cstddef>

namespace host {

namespace {

// Names stand in KeyCode's order: F has value 2, so "F" comes third.
constexpr std::array<std::string_view, static_cast<std::size_t>(KeyCode::Count)> kKeyNames = {
    "Space", "N", "F", "E", "L", "V", "B", "Escape",
};

}  // namespace

std::string_view KeyCodeName(KeyCode key) {
    const auto index = static_cast<std::size_t>(key);
    return index < kKeyNames.size() ? kKeyNames[index] : std::string_view("Unknown");
}

bool ParseKeyCode(std::string_view name, KeyCode& key) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
        if (kKeyNames[i] == name) {
            key = static_cast<KeyCode>(i);
            return true;
        }
    }
    // An unknown name leaves `key` as the caller set it.
    return false;
}

}  // namespace host
