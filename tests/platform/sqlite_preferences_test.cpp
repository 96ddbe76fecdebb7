/*
 * Checks a preference store that keeps changes in memory until Flush writes them to an SQLite
 * file. Most tests write through one store object, destroy it and read through a new one, so that
 * the values must come from the file and not from memory. Other tests spoil, lock or block the
 * file first, then check what is logged, what is kept and what a later Flush saves. The helpers
 * read the file through their own SQLite connection or as plain bytes, which gives a view that
 * does not depend on the store being tested.
 */
#include "platform/common/sqlite_preferences.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/null_services.hpp"
#include "platform/headless/recording_log_sink.hpp"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Whole seconds, the same unit as the stamp in the names of files set aside, so the two can be
// compared directly.
long long UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The raw rows, read behind the store's back.
std::vector<std::string> StoredKeys(const fs::path& file) {
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key FROM preferences ORDER BY key", -1, &statement, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // The length comes from SQLite and not from a terminating zero, so a key
                // containing a zero byte would keep its full length.
                keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
            }
        }
        // The statement has to be finalized before the close, since SQLite refuses to close a
        // connection that still has one. Finalizing a null statement does nothing, so a failed
        // prepare can pass through here too.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return keys;
}

// WAL mode is recorded in the database file itself, so a second connection can see what the store
// chose. An empty result means the file could not be read.
std::string JournalMode(const fs::path& file) {
    std::string mode;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return mode;
}

// Gives each test its own folder, a path for the store and a log that records what the store
// reports. Nothing is created at the path until a test does so, and a test may point file_
// elsewhere before it calls OpenStore.
class SqlitePreferences : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep test runs going on at the same time apart. The folder
        // is still emptied first, as a killed run can leave one behind under a reused id.
        folder_ =
            fs::temp_directory_path() / ("sqlite_prefs_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        file_ = folder_ / "prefs.db";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::unique_ptr<platform::SqlitePreferences> OpenStore() {
        return std::make_unique<platform::SqlitePreferences>(file_, &log_);
    }

    // Files next to the store named "<file>.corrupt-...", journals excluded.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        const std::string prefix = file_.filename().string() + ".corrupt-";
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            // A search starting and ending at position 0 tests for the prefix. Journals moved
            // along with a store are left out, so one set-aside store counts as one file.
            if (name.rfind(prefix, 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path folder_;
    fs::path file_;
    platform::RecordingLogSink log_;
};

TEST_F(SqlitePreferences, OnlyFlushedWritesSurviveAReopen) {
    {
        auto prefs = OpenStore();
        prefs->SetInt("coins", 40);
        prefs->SetString("hero", "Ada");
        ASSERT_TRUE(prefs->Flush());
        // One overwrite, one new key and one deletion are left unflushed. Closing the store must
        // drop all three, so the reopened one shows the state of the Flush: 40 coins, no gems and
        // the hero still there.
        prefs->SetInt("coins", 41);
        prefs->SetInt("gems", 3);
        prefs->DeleteKey("hero");
    }
    auto prefs = OpenStore();
    EXPECT_EQ(prefs->GetInt("coins"), 40);
    EXPECT_FALSE(prefs->HasKey("gems"));
    EXPECT_EQ(prefs->GetString("hero"), "Ada");
    EXPECT_EQ(log_.Count(host::LogLevel::Error), 0u);
}

TEST_F(SqlitePreferences, IntsTextsAndDeletionsRoundTripThroughTheFile) {
    // The length is given because the text has a zero byte inside: 6 + 1 + 5 = 12. Without it the
    // string would end after "before".
    const std::string withNul("before\0after", 12);
    {
        auto prefs = OpenStore();
        prefs->SetInt("zero", 0);
        prefs->SetInt("min", INT_MIN);
        prefs->SetInt("max", INT_MAX);
        prefs->SetString("empty", "");
        prefs->SetString("unicode", "Ni\xc3\xb1o \xe2\x98\x85");
        prefs->SetString("nul", withNul);
        prefs->SetString("doomed", "x");
        ASSERT_TRUE(prefs->Flush());
        // This key was flushed before, so the deletion has to remove a real row. The deletion
        // after it has no row to remove and must not make the Flush fail.
        prefs->DeleteKey("doomed");
        prefs->DeleteKey("never-there");
        ASSERT_TRUE(prefs->Flush());
    }
    auto prefs = OpenStore();
    // The fallback of -1 tells a stored zero from a missing key. The empty string below is told
    // apart from a missing one in the same way.
    EXPECT_EQ(prefs->GetInt("zero", -1), 0);
    EXPECT_EQ(prefs->GetInt("min"), INT_MIN);
    EXPECT_EQ(prefs->GetInt("max"), INT_MAX);
    EXPECT_TRUE(prefs->HasKey("empty"));
    EXPECT_EQ(prefs->GetString("empty", "fallback"), "");
    EXPECT_EQ(prefs->GetString("unicode"), "Ni\xc3\xb1o \xe2\x98\x85");
    EXPECT_EQ(prefs->GetString("nul"), withNul);
    EXPECT_FALSE(prefs->HasKey("doomed"));
    EXPECT_FALSE(prefs->HasKey("never-there"));
    EXPECT_TRUE(prefs->IntegrityOk());
    EXPECT_EQ(JournalMode(file_), "wal");
}

TEST_F(SqlitePreferences, AKeyHoldsOneValueOfOneKind) {
    {
        auto prefs = OpenStore();
        prefs->SetInt("number", 7);
        prefs->SetString("text", "7");
        prefs->SetInt("switched", 1);
        // Writing the other kind replaces the number, so reading it as an int gives the fallback,
        // before the Flush as well as after it.
        prefs->SetString("switched", "now text");
        EXPECT_EQ(prefs->GetInt("switched", -1), -1);
        ASSERT_TRUE(prefs->Flush());
    }
    auto prefs = OpenStore();
    EXPECT_EQ(prefs->GetString("number", "fallback"), "fallback");
    EXPECT_EQ(prefs->GetInt("number", -1), 7);
    // Kinds are not converted: the text "7" does not read as the number 7, nor the number as text.
    EXPECT_EQ(prefs->GetInt("text", -1), -1);
    EXPECT_EQ(prefs->GetString("text"), "7");
    EXPECT_EQ(prefs->GetInt("switched", -1), -1);
    EXPECT_EQ(prefs->GetString("switched"), "now text");
}

// The store on disk and the one in memory share their value rules: the same writes read back the same.
TEST_F(SqlitePreferences, ReadsLikeTheMemoryStoreForTheSameWrites) {
    auto sqlite = OpenStore();
    host::MemoryPreferences memory;
    // Both stores are driven through their common interface with one list of calls, so the writes
    // cannot drift apart. Nothing is flushed, so the SQLite store is compared by its unsaved
    // state.
    for (host::Preferences* prefs :
         {static_cast<host::Preferences*>(sqlite.get()), static_cast<host::Preferences*>(&memory)}) {
        prefs->SetInt("number", 7);
        prefs->SetString("text", "seven");
        prefs->SetInt("switched", 1);
        prefs->SetString("switched", "now text");
        prefs->SetString("gone", "x");
        prefs->DeleteKey("gone");
        prefs->DeleteKey("never-there");
        prefs->SetString("", "empty key");
    }
    for (const char* key : {"number", "text", "switched", "gone", "never-there", ""}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(sqlite->HasKey(key), memory.HasKey(key));
        EXPECT_EQ(sqlite->GetInt(key, -1), memory.GetInt(key, -1));
        EXPECT_EQ(sqlite->GetString(key, "fallback"), memory.GetString(key, "fallback"));
    }
    // Fixed values are checked too, since the comparison above would also pass if both stores were
    // wrong in the same way.
    EXPECT_EQ(memory.GetInt("number", -1), 7);
    EXPECT_EQ(memory.GetString("number", "fallback"), "fallback");
    EXPECT_FALSE(memory.HasKey("gone"));
}

TEST_F(SqlitePreferences, KeysThatLookLikeSqlAreStoredVerbatim) {
    const std::vector<std::string> keys = {
        "it's", "\"quoted\"", "x'); DROP TABLE preferences; --", "' OR '1'='1", "?1", "%_*[]",
    };
    {
        auto prefs = OpenStore();
        // The values run from 100 to 105, one for each key, so a key read back as another one
        // would show.
        for (std::size_t i = 0; i < keys.size(); ++i) prefs->SetInt(keys[i], static_cast<int>(i) + 100);
        prefs->SetString("plain", "'); DELETE FROM preferences; --");
        ASSERT_TRUE(prefs->Flush());
    }
    std::vector<std::string> expected = keys;
    expected.push_back("plain");
    // SQLite compares text by its bytes by default, as std::sort does with these strings, so both
    // lists come out in the same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredKeys(file_), expected);

    auto prefs = OpenStore();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(prefs->GetInt(keys[i]), static_cast<int>(i) + 100);
    }
    EXPECT_EQ(prefs->GetString("plain"), "'); DELETE FROM preferences; --");
}

TEST_F(SqlitePreferences, CreatesAMissingFolder) {
    file_ = folder_ / "deep" / "er" / "prefs.db";
    {
        auto prefs = OpenStore();
        EXPECT_TRUE(prefs->IsOpen());
        prefs->SetInt("level", 3);
        ASSERT_TRUE(prefs->Flush());
    }
    EXPECT_TRUE(fs::exists(file_));
    EXPECT_EQ(OpenStore()->GetInt("level"), 3);
}

TEST_F(SqlitePreferences, AnUnreadableFileIsKeptAsideAndAFreshStoreStarts) {
    const struct {
        const char* Name;
        void (*Spoil)(const fs::path& file);
    } cases[] = {
        {"garbage bytes",
         [](const fs::path& file) { WriteFile(file, std::string(3000, '\x5a') + "not a database"); }},
        {"damaged page",
         [](const fs::path& file) {
             {
                 // The inner scope closes the store before its bytes are read. Closing the last
                 // connection moves the WAL contents into the main file, which is the file to be
                 // damaged. With no log given, this setup cannot add to the messages counted
                 // later.
                 platform::SqlitePreferences prefs(file, nullptr);
                 for (int i = 0; i < 300; ++i)
                     prefs.SetString("key" + std::to_string(i), std::string(100, 'v'));
                 ASSERT_TRUE(prefs.Flush());
             }
             std::string bytes = ReadFile(file);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // The first 4096 bytes, with the SQLite header, stay intact, so the file still looks
             // like a database and the damage lies further in, from byte 4096 to 12287.
             for (std::size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(i * 37);
             WriteFile(file, bytes);
         }},
        {"table of another shape",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             // This file is a sound database whose table has other columns. The store must treat
             // it like a damaged one: set it aside and start afresh.
             EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE preferences (name TEXT, data BLOB)", nullptr, nullptr,
                                    nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        log_.Clear();
        c.Spoil(file_);
        // The bytes are taken before the store touches the file, so the copy set aside can be
        // checked to be exactly the spoiled file.
        const std::string spoiled = ReadFile(file_);

        const long long before = UnixNow();
        {
            auto prefs = OpenStore();
            EXPECT_TRUE(prefs->IsOpen());
            // The damaged-page case did hold this key; the fresh store starts empty and brings
            // over no rows from the old file.
            EXPECT_FALSE(prefs->HasKey("key0"));
            prefs->SetInt("fresh", 1);
            EXPECT_TRUE(prefs->Flush());
            EXPECT_TRUE(prefs->IntegrityOk());
        }
        const long long after = UnixNow();

        const std::vector<fs::path> aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), spoiled);
        // ".corrupt-" has 9 characters and "prefs.db" has 8, so the stamp begins at position 17.
        // It must lie between the times read before and after the open.
        const std::string stamp = aside[0].filename().string().substr(file_.filename().string().size() + 9);
        EXPECT_GE(std::stoll(stamp), before);
        EXPECT_LE(std::stoll(stamp), after);

        ASSERT_EQ(log_.Count(host::LogLevel::Error), 1u);
        const std::string& message = log_.Lines().front().Message;
        EXPECT_NE(message.find(file_.string()), std::string::npos) << message;
        EXPECT_NE(message.find(aside[0].string()), std::string::npos) << message;

        // Opening once more finds a good store: the fresh value is there and no second file is set
        // aside.
        EXPECT_EQ(OpenStore()->GetInt("fresh"), 1);
        EXPECT_EQ(AsideFiles().size(), 1u);
    }
}

TEST_F(SqlitePreferences, ASecondCorruptionInTheSameSecondKeepsBothFiles) {
    for (int round = 0; round < 2; ++round) {
        // Each round writes garbage over the store that the round before left at this path. Both
        // opens usually fall in one second, so a name built from the second alone would clash, and
        // the first file could be lost.
        WriteFile(file_, "garbage " + std::to_string(round) + std::string(2000, '#'));
        OpenStore();
    }
    EXPECT_EQ(AsideFiles().size(), 2u);
    EXPECT_EQ(log_.Count(host::LogLevel::Error), 2u);
}

TEST_F(SqlitePreferences, AFailedFlushLogsAndKeepsTheChangesForTheNextOne) {
    auto prefs = OpenStore();
    prefs->SetInt("coins", 5);
    ASSERT_TRUE(prefs->Flush());
    prefs->SetInt("coins", 6);
    prefs->DeleteKey("absent");

    // Another writer holds the file.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and SQLite allows one writer at a time, so the
    // Flush below has to fail.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(prefs->Flush());
    EXPECT_EQ(log_.Count(host::LogLevel::Error, "Could not save"), 1u);
    EXPECT_EQ(prefs->GetInt("coins"), 6);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // No value is set again after the failure, so the 6 that reaches the file can only come from
    // the changes kept in memory.
    EXPECT_TRUE(prefs->Flush());
    prefs.reset();
    EXPECT_EQ(OpenStore()->GetInt("coins"), 6);
}

TEST_F(SqlitePreferences, AFileThatCannotBeOpenedIsLeftAloneAndWritesWaitInMemory) {
    // A plain file where the store's folder should be: not a corrupt store, so nothing is renamed.
    WriteFile(folder_ / "blocked", "a file, not a folder");
    file_ = folder_ / "blocked" / "prefs.db";
    auto prefs = OpenStore();
    EXPECT_FALSE(prefs->IsOpen());
    EXPECT_GE(log_.Count(host::LogLevel::Error, (folder_ / "blocked").string()), 1u);

    prefs->SetInt("coins", 9);
    prefs->SetString("hero", "Ada");
    EXPECT_EQ(prefs->GetInt("coins"), 9);
    EXPECT_FALSE(prefs->Flush());
    EXPECT_EQ(ReadFile(folder_ / "blocked"), "a file, not a folder");

    fs::remove(folder_ / "blocked");
    // Flush tries to open the file again when the store is not open. With the obstacle gone it
    // creates the folder and saves what was written in the meantime.
    EXPECT_TRUE(prefs->Flush());
    EXPECT_TRUE(prefs->IsOpen());
    prefs.reset();
    auto reopened = OpenStore();
    EXPECT_EQ(reopened->GetInt("coins"), 9);
    EXPECT_EQ(reopened->GetString("hero"), "Ada");
}

TEST_F(SqlitePreferences, ChangesMadeWhileClosedWinOverTheFileOnceItOpens) {
    file_ = folder_ / "store" / "prefs.db";
    {
        auto seed = OpenStore();
        seed->SetInt("kept", 1);
        seed->SetInt("changed", 1);
        seed->SetInt("deleted", 1);
        ASSERT_TRUE(seed->Flush());
    }
    // The store's folder is out of reach while the game starts.
    fs::rename(folder_ / "store", folder_ / "away");
    WriteFile(folder_ / "store", "in the way");
    auto prefs = OpenStore();
    ASSERT_FALSE(prefs->IsOpen());
    // The changes made while closed cover an overwrite, a deletion and a new key, and "kept" is
    // left alone. The late open has to merge them key by key: the file supplies only what was not
    // touched here.
    prefs->SetInt("changed", 2);
    prefs->DeleteKey("deleted");
    prefs->SetInt("added", 3);

    fs::remove(folder_ / "store");
    fs::rename(folder_ / "away", folder_ / "store");
    ASSERT_TRUE(prefs->Flush());
    EXPECT_EQ(prefs->GetInt("kept"), 1);
    EXPECT_EQ(prefs->GetInt("changed"), 2);
    EXPECT_FALSE(prefs->HasKey("deleted"));
    // The values above were read from the store that made the changes. Closing it and reading
    // through a new one proves that the merge also reached the file.
    prefs.reset();

    auto reread = OpenStore();
    EXPECT_EQ(reread->GetInt("kept"), 1);
    EXPECT_EQ(reread->GetInt("changed"), 2);
    EXPECT_FALSE(reread->HasKey("deleted"));
    EXPECT_EQ(reread->GetInt("added"), 3);
}

// A device whose store was out of reach at start plays on from a default record and saves it: the file's
// own record, met only at the late open, must not vanish under it.
TEST_F(SqlitePreferences, AValueWrittenOverWhileTheFileWasOutOfReachIsKeptBesideIt) {
    file_ = folder_ / "store" / "prefs.db";
    {
        auto seed = OpenStore();
        seed->SetString("GameData", R"({"TotalCoins":1234})");
        seed->SetInt("same", 5);
        seed->SetInt("deleted", 1);
        ASSERT_TRUE(seed->Flush());
    }
    fs::rename(folder_ / "store", folder_ / "away");
    WriteFile(folder_ / "store", "in the way");
    auto prefs = OpenStore();
    ASSERT_FALSE(prefs->IsOpen());
    // The three keys cover the choices at the late open. This one differs from the file, so the
    // old value moves to "GameData.displaced" with a warning; "same" is 5 on both sides, and
    // "deleted" was removed on purpose, so neither leaves a copy.
    prefs->SetString("GameData", R"({"TotalCoins":0})");
    prefs->SetInt("same", 5);
    prefs->DeleteKey("deleted");

    fs::remove(folder_ / "store");
    fs::rename(folder_ / "away", folder_ / "store");
    ASSERT_TRUE(prefs->Flush());
    EXPECT_EQ(log_.Count(host::LogLevel::Warning, "\"GameData.displaced\""), 1u);
    prefs.reset();

    auto reread = OpenStore();
    EXPECT_EQ(reread->GetString("GameData"), R"({"TotalCoins":0})");
    EXPECT_EQ(reread->GetString("GameData.displaced"), R"({"TotalCoins":1234})");
    // Nothing to keep for a value written again unchanged, nor for a key deleted on purpose.
    EXPECT_FALSE(reread->HasKey("same.displaced"));
    EXPECT_FALSE(reread->HasKey("deleted"));
    EXPECT_FALSE(reread->HasKey("deleted.displaced"));
}

TEST_F(SqlitePreferences, FlushWithNothingChangedSucceeds) {
    auto prefs = OpenStore();
    EXPECT_TRUE(prefs->Flush());
    EXPECT_TRUE(prefs->IntegrityOk());
}

}  // namespace
