/*
 * Keeps emulator players, their login identities, keyed data and statistics in SQLite tables
 * joined on the playfab_id text. The constructor opens the database, creates the tables and picks
 * up the statistic sequence where a stored file left it. After that each method prepares a
 * short-lived Query on the shared connection, binds its arguments, steps it and copies the results
 * into plain structs. A login is looked up with FindByLogin, and CreatePlayer adds the player and
 * the identity that lookup then finds.
 */
#include "backend_emulator/emulator_store.hpp"

#include <sqlite3.h>

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace backend_emulator {

namespace {

// IF NOT EXISTS lets the same script run on a new database and on a file that already holds data.
// The composite primary keys give one row per identity, per player and key, and per player and
// statistic; the upserts below rely on them.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS players ("
    " row INTEGER PRIMARY KEY, playfab_id TEXT UNIQUE NOT NULL, display_name TEXT, origination TEXT NOT NULL,"
    " last_login TEXT NOT NULL DEFAULT '', data_version INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS logins ("
    " kind TEXT NOT NULL, external_id TEXT NOT NULL, player TEXT NOT NULL, PRIMARY KEY (kind, external_id));"
    "CREATE TABLE IF NOT EXISTS user_data ("
    " player TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, permission TEXT NOT NULL,"
    " updated TEXT NOT NULL, PRIMARY KEY (player, key));"
    "CREATE TABLE IF NOT EXISTS statistics ("
    " player TEXT NOT NULL, name TEXT NOT NULL, value INTEGER NOT NULL, first_written INTEGER NOT NULL,"
    " PRIMARY KEY (player, name));";

// One prepared statement, bound by position, finalised when it goes.
class Query {
public:
    Query(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Parameter indexes start at 1, while the result columns of Text and Number start at 0.
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go before the statement is
    // stepped.
    Query& Bind(int index, const std::string& text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& Bind(int index, std::int64_t number) {
        sqlite3_bind_int64(statement_, index, number);
        return *this;
    }
    // Each call steps the statement, so a loop on Row visits each result once. False means no
    // further row, whether the results ran out or the step failed.
    bool Row() { return statement_ && sqlite3_step(statement_) == SQLITE_ROW; }
    void Run() {
        if (statement_) sqlite3_step(statement_);
    }
    // The text is fetched before its byte count, so the count refers to the UTF-8 form just
    // returned. Passing the length keeps embedded zero bytes, and SQL NULL becomes an empty
    // string.
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }
    std::int64_t Number(int column) const { return sqlite3_column_int64(statement_, column); }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// ReadPlayer reads these by position, so the order here and there must change together. The names
// are unqualified and must stay unique across the tables that the queries join.
constexpr const char* kPlayerColumns =
    "playfab_id, ifnull(display_name, ''), origination, last_login, data_version";

// first is the column where the player's fields begin, for queries that select something ahead of
// them.
StoredPlayer ReadPlayer(const Query& q, int first = 0) {
    StoredPlayer p;
    p.PlayFabId = q.Text(first);
    p.DisplayName = q.Text(first + 1);
    p.Origination = q.Text(first + 2);
    p.LastLogin = q.Text(first + 3);
    p.DataVersion = static_cast<std::uint32_t>(q.Number(first + 4));
    return p;
}

}  // namespace

EmulatorStore::EmulatorStore(const std::filesystem::path& file) {
    const std::string name = file.empty() ? std::string(":memory:") : file.string();
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. A failed open
        // usually still yields a handle that has to be closed; a null one means SQLite could not
        // allocate it.
        error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Waits up to a second for a lock held by another connection before a statement gives up as
    // busy.
    sqlite3_busy_timeout(db_, 1000);
    if (!Exec(kSchema)) {
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Continues the numbering of a reopened file: with a stored maximum of 12 the next write gets
    // 13, so new entries still rank after older ones of equal value. An empty table gives 0.
    Query q(db_, "SELECT ifnull(max(first_written), 0) FROM statistics");
    if (q.Row()) statisticSequence_ = q.Number(0);
}

EmulatorStore::~EmulatorStore() {
    sqlite3_close(db_);
}

// SQLite allocates the message, so it is copied into error_ and then released with sqlite3_free. A
// success leaves an earlier error in place.
bool EmulatorStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error_ = message ? message : "unknown SQLite error";
    sqlite3_free(message);
    return false;
}

// The kind is part of the match, so the same external id under two kinds can lead to two players.
std::optional<StoredPlayer> EmulatorStore::FindByLogin(const std::string& kind,
                                                       const std::string& externalId) {
    Query q(db_, (std::string("SELECT ") + kPlayerColumns +
                  " FROM logins JOIN players ON players.playfab_id = logins.player"
                  " WHERE logins.kind = ?1 AND logins.external_id = ?2")
                     .c_str());
    q.Bind(1, kind).Bind(2, externalId);
    if (!q.Row()) return std::nullopt;
    return ReadPlayer(q);
}

// The row number is chosen first because the id is derived from it. The first player gets row 1
// and 7919 (hex 1EEF) added to the base, giving 5EED000000001EEF; row 2 gives 5EED000000003DDE. An
// identity that is already linked is moved to the new player.
StoredPlayer EmulatorStore::CreatePlayer(const std::string& kind, const std::string& externalId,
                                         const std::string& origination) {
    std::int64_t next = 1;
    {
        Query q(db_, "SELECT ifnull(max(row), 0) + 1 FROM players");
        if (q.Row()) next = q.Number(0);
    }
    // Sixteen hex digits, as the backend's player ids look.
    char id[32];
    std::snprintf(id, sizeof id, "%016" PRIX64,
                  static_cast<std::uint64_t>(0x5EED000000000000ULL + next * 7919));
    StoredPlayer player;
    player.PlayFabId = id;
    player.Origination = origination;
    Query insert(db_, "INSERT INTO players (row, playfab_id, origination) VALUES (?1, ?2, ?3)");
    insert.Bind(1, next).Bind(2, player.PlayFabId).Bind(3, origination).Run();
    Query link(db_, "INSERT OR REPLACE INTO logins (kind, external_id, player) VALUES (?1, ?2, ?3)");
    link.Bind(1, kind).Bind(2, externalId).Bind(3, player.PlayFabId).Run();
    // The fields left unset here match the column defaults: no display name, no last login and
    // data version 0.
    return player;
}

void EmulatorStore::SetLastLogin(const std::string& playFabId, const std::string& time) {
    Query(db_, "UPDATE players SET last_login = ?2 WHERE playfab_id = ?1")
        .Bind(1, playFabId)
        .Bind(2, time)
        .Run();
}

std::optional<StoredPlayer> EmulatorStore::FindPlayer(const std::string& playFabId) {
    Query q(db_, (std::string("SELECT ") + kPlayerColumns + " FROM players WHERE playfab_id = ?1").c_str());
    q.Bind(1, playFabId);
    if (!q.Row()) return std::nullopt;
    return ReadPlayer(q);
}

std::map<std::string, StoredRecord> EmulatorStore::UserData(const std::string& playFabId) {
    std::map<std::string, StoredRecord> records;
    Query q(db_, "SELECT key, value, permission, updated FROM user_data WHERE player = ?1");
    q.Bind(1, playFabId);
    while (q.Row()) records[q.Text(0)] = StoredRecord{q.Text(1), q.Text(2), q.Text(3)};
    return records;
}

// The version goes up once per call, however many keys change and even when none do: at version 4,
// setting one key and removing another gives 5. The permission and time are stored with each key
// that is set. The result is 0 when no player has this id.
std::uint32_t EmulatorStore::WriteUserData(const std::string& playFabId,
                                           const std::map<std::string, std::optional<std::string>>& changes,
                                           const std::string& permission, const std::string& time) {
    // One transaction groups the key changes with the version increase.
    Exec("BEGIN");
    for (const auto& [key, value] : changes) {
        if (value) {
            Query(db_,
                  "INSERT OR REPLACE INTO user_data (player, key, value, permission, updated)"
                  " VALUES (?1, ?2, ?3, ?4, ?5)")
                .Bind(1, playFabId)
                .Bind(2, key)
                .Bind(3, *value)
                .Bind(4, permission)
                .Bind(5, time)
                .Run();
        } else {
            Query(db_, "DELETE FROM user_data WHERE player = ?1 AND key = ?2")
                .Bind(1, playFabId)
                .Bind(2, key)
                .Run();
        }
    }
    Query(db_, "UPDATE players SET data_version = data_version + 1 WHERE playfab_id = ?1")
        .Bind(1, playFabId)
        .Run();
    Exec("COMMIT");
    const auto player = FindPlayer(playFabId);
    return player ? player->DataVersion : 0;
}

// Leaving out one player lets them keep the name they already have. The comparison is
// case-sensitive, and players without a name hold NULL, which equals nothing.
bool EmulatorStore::DisplayNameTaken(const std::string& name, const std::string& exceptPlayFabId) {
    Query q(db_, "SELECT 1 FROM players WHERE display_name = ?1 AND playfab_id <> ?2");
    q.Bind(1, name).Bind(2, exceptPlayFabId);
    return q.Row();
}

void EmulatorStore::SetDisplayName(const std::string& playFabId, const std::string& name) {
    Query(db_, "UPDATE players SET display_name = ?2 WHERE playfab_id = ?1")
        .Bind(1, playFabId)
        .Bind(2, name)
        .Run();
}

// A later write replaces the value, even with a lower one, but keeps first_written, so ties keep
// their order. The sequence also advances on updates, which leaves harmless gaps.
void EmulatorStore::SetStatistic(const std::string& playFabId, const std::string& name, int value) {
    Query(db_,
          "INSERT INTO statistics (player, name, value, first_written) VALUES (?1, ?2, ?3, ?4)"
          " ON CONFLICT (player, name) DO UPDATE SET value = excluded.value")
        .Bind(1, playFabId)
        .Bind(2, name)
        .Bind(3, static_cast<std::int64_t>(value))
        .Bind(4, ++statisticSequence_)
        .Run();
}

std::optional<int> EmulatorStore::Statistic(const std::string& playFabId, const std::string& name) {
    Query q(db_, "SELECT value FROM statistics WHERE player = ?1 AND name = ?2");
    q.Bind(1, playFabId).Bind(2, name);
    if (!q.Row()) return std::nullopt;
    return static_cast<int>(q.Number(0));
}

// Values 50, 70 and 50 first written in that order come back as 70, the earlier 50, the later 50.
// start counts from 0, so start 1 and count 1 gives the earlier 50.
std::vector<RankedPlayer> EmulatorStore::Leaderboard(const std::string& name, int start, int count) {
    std::vector<RankedPlayer> ranked;
    Query q(db_, (std::string("SELECT statistics.value, ") + kPlayerColumns +
                  " FROM statistics JOIN players ON players.playfab_id = statistics.player"
                  " WHERE statistics.name = ?1 ORDER BY statistics.value DESC, statistics.first_written ASC"
                  " LIMIT ?2 OFFSET ?3")
                     .c_str());
    q.Bind(1, name).Bind(2, static_cast<std::int64_t>(count)).Bind(3, static_cast<std::int64_t>(start));
    while (q.Row()) ranked.push_back({ReadPlayer(q, 1), static_cast<int>(q.Number(0))});
    return ranked;
}

}  // namespace backend_emulator
