#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace host {

// The values of a preferences store as it holds them in memory: each key an integer or a text. Shared by
// every store so that the rules of the interface (a value of the other kind reads as the fallback) are
// written once.
class PreferenceValues {
public:
    using Value = std::variant<int, std::string>;
    using Map = std::map<std::string, Value, std::less<>>;

    int GetInt(std::string_view key, int fallback) const;
    std::string GetString(std::string_view key, std::string_view fallback) const;
    bool Has(std::string_view key) const { return values_.find(key) != values_.end(); }
    const Value* Find(std::string_view key) const;

    // Returns the stored key, valid as long as the key is held.
    const std::string& Set(std::string_view key, Value value);
    // False when there was no such key.
    bool Erase(std::string_view key);

    const Map& All() const { return values_; }

private:
    Map values_;
};

}  // namespace host
