#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace backend_emulator {

struct StoredPlayer {
    std::string PlayFabId;
    std::string DisplayName;  // empty: none set
    std::string Origination;  // how the account was created: "Custom", "AndroidDevice", "GameCenter"
    std::string LastLogin;    // empty before the first login
    std::uint32_t DataVersion = 0;
};

struct StoredRecord {
    std::string Value;
    std::string Permission;  // "Private" or "Public"
    std::string LastUpdated;
};

struct RankedPlayer {
    StoredPlayer Player;
    int Value = 0;
};

// The emulator's accounts, login identities, user data and statistics in one SQLite database (a file, or
// memory when no file is given). Not thread-safe: the emulator serialises its calls.
class EmulatorStore {
public:
    explicit EmulatorStore(const std::filesystem::path& file = {});
    ~EmulatorStore();
    EmulatorStore(const EmulatorStore&) = delete;
    EmulatorStore& operator=(const EmulatorStore&) = delete;

    bool Ok() const { return db_ != nullptr; }
    const std::string& Error() const { return error_; }

    // A login identity is a kind ("CustomId", "AndroidDeviceId", "GameCenter") and the id given for it.
    std::optional<StoredPlayer> FindByLogin(const std::string& kind, const std::string& externalId);
    StoredPlayer CreatePlayer(const std::string& kind, const std::string& externalId,
                              const std::string& origination);
    void SetLastLogin(const std::string& playFabId, const std::string& time);
    std::optional<StoredPlayer> FindPlayer(const std::string& playFabId);

    std::map<std::string, StoredRecord> UserData(const std::string& playFabId);
    // Sets (a value) or removes (none) keys and raises the data version; returns the new version.
    std::uint32_t WriteUserData(const std::string& playFabId,
                                const std::map<std::string, std::optional<std::string>>& changes,
                                const std::string& permission, const std::string& time);

    bool DisplayNameTaken(const std::string& name, const std::string& exceptPlayFabId);
    void SetDisplayName(const std::string& playFabId, const std::string& name);

    void SetStatistic(const std::string& playFabId, const std::string& name, int value);
    std::optional<int> Statistic(const std::string& playFabId, const std::string& name);
    // Highest first; equal values in the order they were first written.
    std::vector<RankedPlayer> Leaderboard(const std::string& name, int start, int count);

private:
    bool Exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::string error_;
    std::int64_t statisticSequence_ = 0;
};

}  // namespace backend_emulator
