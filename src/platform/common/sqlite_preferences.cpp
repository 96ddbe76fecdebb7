/*
 * Keeps integer and text preferences in memory and mirrors them to a single SQLite table. The
 * constructor opens the file and loads its rows into values_, which then answers the getters;
 * setters and deletes change values_ and note the key in dirty_. Flush walks dirty_ inside one
 * transaction and clears it only after the commit, so a failed save can be repeated. Opening
 * separates a file that is unreadable, which is renamed and replaced, from one that is merely
 * unavailable, where the store runs from memory until a later Flush opens it.
 */
#include "platform/common/sqlite_preferences.hpp"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The kind column says which value column counts; the other one stays NULL. An existing table is
// left as it is, even if its columns differ.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'text')),"
    " int_value INTEGER,"
    " text_value TEXT"
    ") WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, kind, int_value, text_value FROM preferences";
// All three value columns are replaced on conflict, so a key that changes from int to text does
// not keep its old int_value.
constexpr const char* kUpsert =
    "INSERT INTO preferences (key, kind, int_value, text_value) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value,"
    " text_value = excluded.text_value";
constexpr const char* kErase = "DELETE FROM preferences WHERE key = ?1";

// Errors that say the file itself is bad, as opposed to busy, locked, unwritable or out of space: only
// those justify moving the player's file aside.
bool MeansUnreadable(int code) {
    // Extended result codes carry the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) &
    // 0xff is 11, SQLITE_CORRUPT.
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // e.g. a "preferences" table of another shape
        case SQLITE_MISMATCH:
            return true;
        default:
            return false;
    }
}

// The connection's own message is the more precise one, but it has to be read before the
// connection closes. Without a connection only the generic text for the code is left.
std::string ErrorText(sqlite3* db, int code) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return text + " (code " + std::to_string(code) + ")";
}

// The view points into SQLite's memory and ends with the next step, reset or finalize of the
// statement, so callers copy or compare it at once. A NULL column reads as empty text.
std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text need not outlive the call.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Runs a fixed statement (never built from data) to the end; `rows` gets the first column of each row.
int Run(sqlite3* db, const char* sql, std::vector<std::string>* rows = nullptr) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    if (code != SQLITE_OK) return code;
    while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
        if (rows) rows->emplace_back(ColumnText(raw, 0));
    }
    sqlite3_finalize(raw);
    // SQLITE_DONE is the normal end of stepping and is folded into SQLITE_OK, so callers compare
    // with one success code.
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

}  // namespace

void SqlitePreferences::StatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

// A failed open is not an error for the caller: the store starts in memory, and the first Flush
// with changes tries the file again.
SqlitePreferences::SqlitePreferences(std::filesystem::path file, host::LogSink* log)
    : file_(std::move(file)), log_(log) {
    Open();
}

SqlitePreferences::~SqlitePreferences() {
    Close();
}

int SqlitePreferences::GetInt(std::string_view key, int fallback) const {
    return values_.GetInt(key, fallback);
}

std::string SqlitePreferences::GetString(std::string_view key, std::string_view fallback) const {
    return values_.GetString(key, fallback);
}

bool SqlitePreferences::HasKey(std::string_view key) const {
    return values_.Has(key);
}

// Only memory changes here. Because dirty_ is a set, a key set ten times between two saves is
// written once, with its last value.
void SqlitePreferences::SetInt(std::string_view key, int value) {
    dirty_.insert(values_.Set(key, value));
}

void SqlitePreferences::SetString(std::string_view key, std::string_view value) {
    dirty_.insert(values_.Set(key, std::string(value)));
}

// Deleting a key that an open store does not have marks nothing, so it causes no write at the next
// Flush.
void SqlitePreferences::DeleteKey(std::string_view key) {
    // While the file is not open it may hold the key though it was never loaded: the delete must reach it.
    if (values_.Erase(key) || !db_) dirty_.emplace(key);
}

bool SqlitePreferences::Flush() {
    if (dirty_.empty()) return true;
    // A late open can itself add displaced values to dirty_; since it comes before the
    // transaction, they are written in this same save.
    if (!db_ && !Open()) {
        Log(host::LogLevel::Error, "Could not save the preferences: " + file_.string() +
                                       " is not open; the changes are kept for the next save.");
        return false;
    }

    std::string error;
    // IMMEDIATE takes the write lock at the start, so another process holding the file shows up
    // here, after the busy timeout, and not halfway through the keys.
    int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        error = ErrorText(db_, code);
    } else {
        bool written = true;
        for (const std::string& key : dirty_) {
            // WriteKey fills error whenever it returns false, and that text is what leads to the
            // rollback and the failed result below.
            if (!WriteKey(key, error)) {
                written = false;
                break;
            }
        }
        if (written) {
            code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            if (code != SQLITE_OK) error = ErrorText(db_, code);
        }
        // A failed COMMIT may already have rolled back.
        if (!error.empty() && !sqlite3_get_autocommit(db_)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    if (!error.empty()) {
        Log(host::LogLevel::Error, "Could not save the preferences to " + file_.string() + ": " + error);
        return false;
    }
    // Reached only after a successful COMMIT; every earlier exit with changes leaves dirty_ whole
    // for the next try.
    dirty_.clear();
    return true;
}

// Writes the key's present state, not a recorded operation: a dirty key found in values_ is
// upserted, one no longer there is deleted. Needs an open store, because both statements are
// prepared by TryOpen.
bool SqlitePreferences::WriteKey(const std::string& key, std::string& error) {
    const host::PreferenceValues::Value* value = values_.Find(key);
    sqlite3_stmt* statement = value ? upsert_.get() : erase_.get();
    sqlite3_reset(statement);
    // A reset alone keeps the old bindings. After writing an int 7, a text key would otherwise
    // carry 7 into int_value, since the text branch binds only parameters 2 and 4.
    sqlite3_clear_bindings(statement);
    BindText(statement, 1, key);
    if (value) {
        if (const int* number = std::get_if<int>(value)) {
            BindText(statement, 2, "int");
            sqlite3_bind_int(statement, 3, *number);
        } else {
            BindText(statement, 2, "text");
            BindText(statement, 4, std::get<std::string>(*value));
        }
    }
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (code == SQLITE_DONE) return true;
    error = ErrorText(db_, code) + " writing key \"" + key + "\"";
    return false;
}

// A sound file yields exactly one row, "ok"; problems come as other rows, so both the count and
// the text are checked. A store that is not open reports false.
bool SqlitePreferences::IntegrityOk() const {
    if (!db_) return false;
    std::vector<std::string> rows;
    return Run(db_, "PRAGMA integrity_check", &rows) == SQLITE_OK && rows.size() == 1 && rows[0] == "ok";
}

// Makes at most two attempts. Only an unreadable file is moved away and followed by a second try;
// a busy or unwritable one stays where it is, because its contents may be fine.
bool SqlitePreferences::Open() {
    std::string reason;
    const OpenResult result = TryOpen(reason);
    if (result == OpenResult::Opened) return true;
    if (result == OpenResult::Failed) {
        Log(host::LogLevel::Error, "Could not open the preferences at " + file_.string() + ": " + reason +
                                       "; keeping them in memory.");
        return false;
    }
    // SetAside logs its own failure, so nothing is logged here.
    if (!SetAside(reason)) return false;
    if (TryOpen(reason) == OpenResult::Opened) return true;
    Log(host::LogLevel::Error, "Could not start fresh preferences at " + file_.string() + ": " + reason +
                                   "; keeping them in memory.");
    return false;
}

// Makes one attempt and changes values_ and dirty_ only at its end, once the file has been read
// and the journal mode set. An attempt that fails therefore leaves the run's own changes
// untouched.
SqlitePreferences::OpenResult SqlitePreferences::TryOpen(std::string& reason) {
    Close();
    std::error_code folderError;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), folderError);
    // The error code is tested and not the return value, because create_directories also returns
    // false when the folder already exists.
    if (folderError) {
        reason = "cannot create the folder (" + folderError.message() + ")";
        return OpenResult::Failed;
    }

    int code = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The message is fetched before Close, which drops the connection it belongs to.
    const auto fail = [&](int failure) {
        reason = ErrorText(db_, failure);
        Close();
        return MeansUnreadable(failure) ? OpenResult::Unreadable : OpenResult::Failed;
    };
    if (code != SQLITE_OK) return fail(code);
    // Another copy of the game may hold the file for a moment.
    sqlite3_busy_timeout(db_, 1000);

    std::vector<std::string> check;
    // SQLite opens files lazily, so a file that is no database usually passes sqlite3_open_v2 and
    // is first found out by this read.
    code = Run(db_, "PRAGMA quick_check", &check);
    if (code != SQLITE_OK) return fail(code);
    if (check.empty() || check.front() != "ok") {
        reason = "quick_check reported \"" + (check.empty() ? std::string() : check.front()) + "\"";
        Close();
        return OpenResult::Unreadable;
    }

    // Nothing is written to an existing file before it proved readable, so a file set aside is as found.
    code = Run(db_, "PRAGMA synchronous=FULL");
    if (code == SQLITE_OK) code = Run(db_, kCreateTable);
    if (code != SQLITE_OK) return fail(code);

    // Preparing also checks the table's shape: a missing column gives SQLITE_ERROR, which counts
    // as unreadable.
    sqlite3_stmt* raw = nullptr;
    code = sqlite3_prepare_v2(db_, kUpsert, -1, &raw, nullptr);
    upsert_.reset(raw);
    if (code != SQLITE_OK) return fail(code);
    raw = nullptr;
    code = sqlite3_prepare_v2(db_, kErase, -1, &raw, nullptr);
    erase_.reset(raw);
    if (code != SQLITE_OK) return fail(code);

    raw = nullptr;
    code = sqlite3_prepare_v2(db_, kSelectAll, -1, &raw, nullptr);
    const Statement select(raw);
    if (code != SQLITE_OK) return fail(code);
    host::PreferenceValues::Map loaded;
    while ((code = sqlite3_step(select.get())) == SQLITE_ROW) {
        std::string key(ColumnText(select.get(), 0));
        if (ColumnText(select.get(), 1) == "int") {
            const sqlite3_int64 number = sqlite3_column_int64(select.get(), 2);
            // An int column in SQLite holds 64 bits: 2147483648, one above INT_MAX, is skipped
            // rather than cut down. Its row stays in the file until the key is written or deleted.
            if (number < INT_MIN || number > INT_MAX) {
                Log(host::LogLevel::Warning, "Preference \"" + key + "\" is out of range; ignored.");
                continue;
            }
            loaded.emplace(std::move(key), static_cast<int>(number));
        } else {
            loaded.emplace(std::move(key), std::string(ColumnText(select.get(), 3)));
        }
    }
    if (code != SQLITE_DONE) return fail(code);
    // Ends the read, since SQLite does not switch to WAL while another statement is still reading.
    sqlite3_reset(select.get());

    std::vector<std::string> mode;
    code = Run(db_, "PRAGMA journal_mode=WAL", &mode);
    if (code != SQLITE_OK) return fail(code);
    // SQLite answers with the mode now in force, so a refused switch arrives as another name and
    // not as an error code. The store still opens.
    if (mode.empty() || mode.front() != "wal") {
        Log(host::LogLevel::Warning, "Preferences at " + file_.string() + " use journal mode \"" +
                                         (mode.empty() ? std::string() : mode.front()) +
                                         "\" instead of WAL.");
    }

    // Changes made while the file was not open win over what it holds. A value they replace may be the
    // player's progress (a save written over a record the run never saw), so it is kept beside them under
    // "<key>.displaced" rather than lost.
    host::PreferenceValues::Map displaced;
    // For example, the file holds coins = 50 and the run set coins = 3 before the file opened: 3
    // stays and is still dirty, while 50 goes to "coins.displaced". On the first open dirty_ is
    // empty and every row is simply taken over.
    for (auto& [key, value] : loaded) {
        if (!dirty_.contains(key)) {
            values_.Set(key, std::move(value));
            continue;
        }
        const host::PreferenceValues::Value* mine = values_.Find(key);
        if (!mine || *mine == value) continue;  // deleted on purpose, or the same value
        displaced.emplace(key + kDisplacedSuffix, std::move(value));
        Log(host::LogLevel::Warning, "Preference \"" + key + "\" was changed while " + file_.string() +
                                         " could not be opened; the value the file held is kept as \"" + key +
                                         kDisplacedSuffix + "\".");
    }
    // Set after the loop, so a newly displaced value replaces an older one loaded under the same
    // suffixed key. Marking it dirty gets it into the file at the next Flush.
    for (auto& [key, value] : displaced) dirty_.insert(values_.Set(key, std::move(value)));
    return OpenResult::Opened;
}

bool SqlitePreferences::SetAside(const std::string& reason) {
    Close();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string stamp = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    std::filesystem::path aside = file_.string() + ".corrupt-" + stamp;
    std::error_code error;
    // Two files set aside within one second would share a name, so the second gets ".2", the third
    // ".3".
    for (int n = 2; std::filesystem::exists(aside, error); ++n) {
        aside = file_.string() + ".corrupt-" + stamp + "." + std::to_string(n);
    }
    std::filesystem::rename(file_, aside, error);
    if (error) {
        Log(host::LogLevel::Error, "Preferences at " + file_.string() + " are unreadable (" + reason +
                                       ") and could not be moved to " + aside.string() + " (" +
                                       error.message() + "); keeping them in memory.");
        return false;
    }
    // The journal files belong to the old file: a fresh store must not replay them.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::filesystem::path journal = file_.string() + suffix;
        if (std::filesystem::exists(journal, error)) {
            // SQLite finds these files by name, so they take the same new base name and stay
            // paired with the database they belong to. One that cannot be moved is deleted
            // instead.
            std::filesystem::rename(journal, aside.string() + suffix, error);
            if (error) std::filesystem::remove(journal, error);
        }
    }
    Log(host::LogLevel::Error, "Preferences at " + file_.string() + " are unreadable (" + reason +
                                   "); kept them as " + aside.string() + " and started fresh preferences.");
    return true;
}

// Statements go first, because sqlite3_close refuses a connection that still has prepared ones.
// Calling this on a closed store does nothing.
void SqlitePreferences::Close() {
    upsert_.reset();
    erase_.reset();
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

void SqlitePreferences::Log(host::LogLevel level, const std::string& message) const {
    if (!log_) return;
    host::LogRecord record;
    record.Level = level;
    record.Message = message;
    log_->Write(record);
}

}  // namespace platform
