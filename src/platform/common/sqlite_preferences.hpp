#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "host/log_sink.hpp"
#include "host/preference_values.hpp"
#include "host/preferences.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// Preferences kept in one SQLite file. Reads come from memory; only Flush touches the disk, in one
// transaction, so a crash loses at most what was written since the last Flush. A file SQLite cannot read
// is kept aside under "<file>.corrupt-<unix time>" and a fresh store starts in its place.
class SqlitePreferences final : public host::Preferences {
public:
    // A file that opens only after the store had to start in memory may hold keys the run has written over
    // meanwhile; each value so replaced is kept under its key followed by this.
    static constexpr const char* kDisplacedSuffix = ".displaced";

    // `log` may be null.
    SqlitePreferences(std::filesystem::path file, host::LogSink* log);
    // Does not flush: unflushed writes are lost, as they would be in a crash.
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    int GetInt(std::string_view key, int fallback = 0) const override;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const override;
    bool HasKey(std::string_view key) const override;
    void SetInt(std::string_view key, int value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    // Writes every changed key; on failure logs, keeps the changes for the next try and returns false.
    // While the file is not open it tries to open it again first.
    bool Flush() override;

    // Runs the full PRAGMA integrity_check (slow on big files; the open runs the quicker quick_check).
    bool IntegrityOk() const;
    // False while the file could not be opened: the store then works from memory only.
    bool IsOpen() const { return db_ != nullptr; }
    const std::filesystem::path& File() const { return file_; }

private:
    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
    enum class OpenResult { Opened, Unreadable, Failed };

    bool Open();
    OpenResult TryOpen(std::string& reason);
    bool SetAside(const std::string& reason);
    void Close();
    bool WriteKey(const std::string& key, std::string& error);
    void Log(host::LogLevel level, const std::string& message) const;

    std::filesystem::path file_;
    host::LogSink* log_;
    sqlite3* db_ = nullptr;
    Statement upsert_;
    Statement erase_;
    host::PreferenceValues values_;
    std::set<std::string, std::less<>> dirty_;  // keys set or deleted since the last Flush
};

}  // namespace platform
