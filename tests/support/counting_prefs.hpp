/*
 * Passes each call on to another preferences store, so the code under test sees that store's
 * behaviour while the test reads how often the progress record was written.
 */
#pragma once

#include <string>
#include <string_view>

#include "host/preferences.hpp"

namespace testing_support {

// A preferences store over another that counts the saves of the progress record ("GameData").
class CountingPrefs final : public host::Preferences {
public:
    explicit CountingPrefs(host::Preferences& inner) : inner_(inner) {}
    int GetInt(std::string_view key, int fallback) const override { return inner_.GetInt(key, fallback); }
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return inner_.GetString(key, fallback);
    }
    bool HasKey(std::string_view key) const override { return inner_.HasKey(key); }
    void SetInt(std::string_view key, int value) override { inner_.SetInt(key, value); }
    void SetString(std::string_view key, std::string_view value) override {
        // Counts calls, not changes: writing the same text twice adds two. A SetInt under this key
        // is not counted.
        if (key == "GameData") ++Saves;
        inner_.SetString(key, value);
    }
    void DeleteKey(std::string_view key) override { inner_.DeleteKey(key); }
    bool Flush() override { return inner_.Flush(); }
    int Saves = 0;

private:
    // Held by reference, so the inner store must outlive this object.
    host::Preferences& inner_;
};

}  // namespace testing_support
