/*
 * Typed reads go through Find and then ask the variant for the wanted kind, so a missing key takes
 * the same path to the fallback as a mismatch. Find points into the map. GetString returns a copy,
 * which later changes leave alone.
 */
#include "host/preference_values.hpp"

#include <utility>

namespace host {

int PreferenceValues::GetInt(std::string_view key, int fallback) const {
    const Value* value = Find(key);
    const int* number = value ? std::get_if<int>(value) : nullptr;
    return number ? *number : fallback;
}

std::string PreferenceValues::GetString(std::string_view key, std::string_view fallback) const {
    const Value* value = Find(key);
    const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string(fallback);
}

const PreferenceValues::Value* PreferenceValues::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

const std::string& PreferenceValues::Set(std::string_view key, Value value) {
    // The map compares views directly, so a key string is built just for a new entry.
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    return it->first;
}

bool PreferenceValues::Erase(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

}  // namespace host
