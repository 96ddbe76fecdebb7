#pragma once

#include <string>
#include <string_view>

namespace host {

// Persistent key-value store of integers and texts. Writes are held until Flush, which makes them
// durable all at once; what a crash may lose is what was written since the last Flush.
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual int GetInt(std::string_view key, int fallback = 0) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view fallback = {}) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual bool Flush() = 0;
};

}  // namespace host
