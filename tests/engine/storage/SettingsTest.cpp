/*
 * Exercises a key-value store backed by an SQLite file: its values must outlive reopening, damage,
 * locks held by another connection, failed writes and the sudden death of the writing process.
 * Tests that use a file put it in a scratch directory and mostly open it a second time, so the
 * checks read what reached the disk and not what one store object holds in memory. Locker plays
 * the other program on a connection of its own, and block scopes decide whether it or the store
 * lets go first. Where errors are expected, console output is switched off while a log capture
 * shows what the store reported.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "TestWorld.h"
#include "engine/storage/Settings.h"
#include "support/ChildProcess.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Each test declares this before its stores and lockers. Locals are destroyed in reverse order, so
// the connections close before the directory is removed.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/tsubaro-test-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};
}  // namespace

TEST(SettingsStore, TypedValuesPersistAcrossReopen) {
    TempDir dir;
    std::string file = (dir.path / "settings.db").string();
    {
        // The block closes this store before the second Open, so the checks below can't be
        // answered from its memory.
        auto s = Settings::Open(file);
        s->SetInt("Audio", 1);
        s->SetFloat("vol_fx", 0.25f);
        s->SetString("LocalScore_1", "120:3");
        // Quotes and SQL text must come back character for character, which holds only if the
        // value is treated as data and never as part of a statement.
        s->SetString("quote", "it's \"fine\"; DROP TABLE settings; --");
        s->SetInt("gone", 4);
        s->DeleteKey("gone");
    }
    auto s = Settings::Open(file);
    EXPECT_EQ(s->GetInt("Audio"), 1);
    EXPECT_FLOAT_EQ(s->GetFloat("vol_fx"), 0.25f);
    EXPECT_EQ(s->GetString("LocalScore_1"), "120:3");
    EXPECT_EQ(s->GetString("quote"), "it's \"fine\"; DROP TABLE settings; --");
    EXPECT_FALSE(s->HasKey("gone"));
    EXPECT_TRUE(s->HasKey("Audio"));
}

// A stored value is never converted to the type asked for: the string "1" read as an int gives the
// default 9, and the int 3 read as a string gives "d". A caller can't tell a mismatch from a
// missing key.
TEST(SettingsStore, TypeMismatchReturnsTheCallersDefault) {
    auto s = Settings::InMemory();
    s->SetString("Audio", "1");
    s->SetInt("n", 3);
    EXPECT_EQ(s->GetInt("Audio", 9), 9);
    EXPECT_EQ(s->GetFloat("n", 0.5f), 0.5f);
    EXPECT_EQ(s->GetString("n", "d"), "d");
    EXPECT_EQ(s->GetInt("missing", -1), -1);
    s->SetInt("Audio", 0);  // a rewrite may change the type
    EXPECT_EQ(s->GetInt("Audio", 9), 0);
}

TEST(SettingsStore, DamagedFileIsMovedAsideReportedOnceAndReplaced) {
    TempDir dir;
    std::string file = (dir.path / "settings.db").string();
    {
        std::ofstream f(file, std::ios::binary);
        // 8192 equal bytes lack the header an SQLite database starts with, so the file can't be
        // opened as one.
        f << std::string(8192, 'x');
    }
    Debug::SetConsole(false);
    Debug::Capture log;
    auto s = Settings::Open(file);
    Debug::SetConsole(true);
    // Exactly one entry is expected, so any further message logged while opening a damaged file
    // breaks this test.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find(file), std::string::npos);
    s->SetInt("Vibe", 1);
    EXPECT_EQ(s->GetInt("Vibe"), 1);
    EXPECT_NE(log.entries()[0].text.find("moved aside to " + file + ".damaged-"), std::string::npos)
        << log.entries()[0].text;
    int aside = 0;
    // A find result of 0 means that the name starts with the prefix, so the new settings.db that
    // replaced the damaged file isn't counted.
    for (auto& e : fs::directory_iterator(dir.path))
        aside += e.path().filename().string().find("settings.db.damaged-") == 0;
    EXPECT_EQ(aside, 1);
}

// Two damaged stores moved aside within the same second keep both copies.
TEST(SettingsStore, EveryMoveAsideKeepsItsOwnCopy) {
    TempDir dir;
    std::string file = (dir.path / "settings.db").string();
    Debug::SetConsole(false);
    for (int i = 0; i < 3; ++i) {
        {
            std::ofstream f(file, std::ios::binary | std::ios::trunc);
            // Each round fills the file with its own letter, so the first byte of a copy tells
            // which round it came from. Had a later move overwritten an earlier copy, its letter
            // would be missing from the set.
            f << std::string(8192, static_cast<char>('a' + i));
        }
        // The returned store is dropped at once, and the next round truncates the fresh file and
        // damages it again.
        Settings::Open(file);
    }
    Debug::SetConsole(true);
    std::set<char> kept;
    for (auto& e : fs::directory_iterator(dir.path)) {
        if (e.path().filename().string().find("settings.db.damaged-") != 0) continue;
        std::ifstream f(e.path(), std::ios::binary);
        kept.insert(static_cast<char>(f.get()));
    }
    EXPECT_EQ(kept, (std::set<char>{'a', 'b', 'c'}));
}

namespace {
// Another program's connection to the store, holding it locked while it lives.
struct Locker {
    sqlite3* db = nullptr;
    // The SQL in `how` must leave a transaction open, since that is what keeps the lock until
    // Release commits it.
    Locker(const std::string& file, const char* how) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, how, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    }
    // Can be called early to free the store in mid-test. Clearing db makes the destructor's second
    // call harmless: the COMMIT is skipped and sqlite3_close accepts null.
    void Release() {
        if (db) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    ~Locker() { Release(); }
};
int AsideCount(const fs::path& dir) {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().find(".damaged-") != std::string::npos;
    return n;
}
}  // namespace

TEST(SettingsStore, ALockedStoreIsNeverMovedAsideNorWrittenAndKeepsItsScores) {
    struct Case {
        const char* name;
        const char* lock;
    } cases[] = {
        {"exclusive locking mode",
         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM settings;"},
        {"exclusive transaction in the old journal mode",
         "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE; UPDATE settings SET value = value;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string file = (dir.path / "settings.db").string();
        // The store made here lives only for this statement, so its connection is gone before
        // Locker asks for exclusive access.
        Settings::Open(file)->SetString("LocalScore_1", "120:3");
        Locker other(file, c.lock);
        Debug::SetConsole(false);
        // Declared outside the inner block so that it still records what the store logs while
        // closing.
        Debug::Capture log;
        {
            auto s = Settings::Open(file);
            EXPECT_EQ(s->state(), Settings::State::Busy);
            EXPECT_EQ(AsideCount(dir.path), 0);
            // The run goes on in memory, and never writes over what it could not read: what it
            // sets is read back but never said to be stored.
            EXPECT_FALSE(s->SetString("LocalScore_2", "80:3"));
            int committed = 0;
            EXPECT_FALSE(s->Transact([](Settings& st) { st.SetInt("Vibe", 0); },
                                     [&committed] { ++committed; }));
            EXPECT_EQ(committed, 0);
            EXPECT_EQ(s->GetString("LocalScore_2"), "80:3");
            // The lock goes before the store closes, yet the store must still report its changes
            // as unwritten: finding the file locked at opening settles that for its whole life.
            other.Release();
        }
        Debug::SetConsole(true);
        for (const LogEntry& e : log.entries())
            EXPECT_EQ(e.text.find("damaged"), std::string::npos) << e.text;
        EXPECT_NE(log.entries().front().text.find("is in use by another program"),
                  std::string::npos);
        // The two changes are the refused SetString and the refused transaction, which holds a
        // single SetInt.
        EXPECT_NE(log.entries().back().text.find("2 change(s) made in it were not written"),
                  std::string::npos)
            << log.entries().back().text;
        // A new store reads the file itself: the old score is there, and the one set while busy
        // never reached it.
        auto fresh = Settings::Open(file);
        EXPECT_EQ(fresh->state(), Settings::State::Ready);
        EXPECT_EQ(fresh->GetString("LocalScore_1"), "120:3");
        EXPECT_FALSE(fresh->HasKey("LocalScore_2"));
        EXPECT_EQ(AsideCount(dir.path), 0);
    }
}

// Another instance writing while this one runs: the write waits, is read back, and lands once
// the other is done; one that never can is named when the store closes.
TEST(SettingsStore, AWriteThatFindsTheStoreBusyWaitsAndLandsLater) {
    TempDir dir;
    std::string file = (dir.path / "settings.db").string();
    auto s = Settings::Open(file);
    s->SetString("LocalScore_1", "120:3");
    {
        // BEGIN IMMEDIATE takes the write lock. The update sets each value to itself, so the
        // commit in Locker's destructor leaves LocalScore_1 as it was.
        Locker other(file, "BEGIN IMMEDIATE; UPDATE settings SET value = value;");
        Debug::SetConsole(false);
        EXPECT_FALSE(s->SetString("LocalScore_2", "80:3"));
        EXPECT_FALSE(s->SetInt("Audio", 0));
        Debug::SetConsole(true);
        // Both refused writes are queued, and the reads below must prefer the queued values to
        // those in the file.
        EXPECT_EQ(s->pendingWrites(), 2u);
        EXPECT_EQ(s->GetString("LocalScore_2"), "80:3");
        EXPECT_EQ(s->GetInt("Audio", 1), 0);
    }
    EXPECT_TRUE(s->RetryPending());
    // Opened while s still lives: a second connection sees only what was committed, so queued
    // values in s can't satisfy these checks.
    auto fresh = Settings::Open(file);
    EXPECT_EQ(fresh->GetString("LocalScore_1"), "120:3");
    EXPECT_EQ(fresh->GetString("LocalScore_2"), "80:3");
    EXPECT_EQ(fresh->GetInt("Audio", 1), 0);
}

TEST(SettingsStore, AWriteThatNeverLandsIsReportedByKeyWhenTheStoreCloses) {
    TempDir dir;
    std::string file = (dir.path / "settings.db").string();
    Settings::Open(file)->SetInt("Vibe", 1);
    // Declared before the store, so it still holds the lock when the store closes and the queued
    // write has no last chance to land.
    Locker other(file, "BEGIN IMMEDIATE; UPDATE settings SET value = 0;");
    Debug::SetConsole(false);
    Debug::Capture log;
    {
        auto s = Settings::Open(file);
        EXPECT_FALSE(s->SetInt("Audio", 0));
    }
    Debug::SetConsole(true);
    bool reported = false;
    for (const LogEntry& e : log.entries())
        reported |= e.level == LogLevel::Error && e.text.find("lost: Audio") != std::string::npos;
    EXPECT_TRUE(reported);
}

// Fails the first, second and third write of the same transaction in turn. With k = 3, a and b
// have already been raised when c fails, so both must be rolled back.
TEST(SettingsStore, ATransactionLandsWholeOrNotAtAll) {
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        auto s = Settings::InMemory();
        s->SetInt("a", 1);
        s->SetInt("b", 1);
        s->SetInt("c", 1);
        int committed = 0;
        s->FailNthWrite(k);
        auto writeAll = [](Settings& st) {
            for (const char* key : {"a", "b", "c"}) st.SetInt(key, st.GetInt(key) + 1);
        };
        Debug::SetConsole(false);
        EXPECT_FALSE(s->Transact(writeAll, [&] { ++committed; }));
        Debug::SetConsole(true);
        EXPECT_EQ(committed, 0);
        // Three values of 1 add up to 3. If the raised a and b had stayed, the sum would be 5.
        EXPECT_EQ(s->GetInt("a") + s->GetInt("b") + s->GetInt("c"), 3) << "none landed";
        // The retry runs the whole body again on what the store holds then.
        EXPECT_TRUE(s->RetryPending());
        EXPECT_EQ(committed, 1);
        for (const char* key : {"a", "b", "c"}) EXPECT_EQ(s->GetInt(key), 2) << key;
    }
}

TEST(SettingsStore, KilledWriterLosesNoAcknowledgedValue) {
    TempDir dir;
    std::string file = (dir.path / "settings.db").string();
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    test_support::ChildProcess writer("the settings writer", [&] {
        // The writer drops its copy of the read end, so the parent holds the only one and a write
        // fails once the parent is gone instead of blocking on a full pipe.
        close(pipefd[0]);
        auto s = Settings::Open(file);
        for (int i = 1;; ++i) {
            s->SetInt("counter", i);
            s->SetString("text", std::to_string(i));
            // Acknowledge only after the write returned.
            if (write(pipefd[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    });
    ASSERT_TRUE(writer.Started());
    // While the parent kept a write end open, the pipe would never report its end, and a dead
    // writer would look like a slow one until the deadline.
    close(pipefd[1]);
    // One acknowledgement, or false when none came within the deadline or the writer ended.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto next = [&](int& v) {
        pollfd p{pipefd[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // poll also returns 1 when the writer has hung up. The read then yields 0 bytes, which
        // differs from sizeof v, so the result is false.
        return left.count() > 0 && poll(&p, 1, static_cast<int>(left.count())) == 1 &&
               read(pipefd[0], &v, sizeof v) == sizeof v;
    };
    int acked = 0, v = 0;
    while (acked < 40 && next(v)) acked = v;
    EXPECT_EQ(acked, 40) << "the settings writer acknowledged only " << acked << " writes in 20 s";
    // SIGKILL leaves no chance to close the store, so only what is already in the files counts.
    // Acknowledgements still in the pipe outlive the writer and can be read afterwards.
    writer.Stop(SIGKILL);
    while (next(v)) acked = v;  // drain what was in flight
    close(pipefd[0]);

    Debug::Capture log;
    auto s = Settings::Open(file);
    EXPECT_TRUE(log.entries().empty()) << "the store must not be damaged";
    // The writer may die after storing a value and before acknowledging it, so the counter may be
    // ahead: with acked at 40, a stored 41 passes and 39 fails.
    EXPECT_GE(s->GetInt("counter"), acked);
    EXPECT_GE(std::stoi(s->GetString("text", "0")), acked - 1);
}
