#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

struct sqlite3;

namespace engine {

// The persistent settings store of ints, floats and strings by key. Every write is its own
// durable transaction, and Transact groups several into one: when a setter returns true, the
// value survives a crash.
//
// No frame waits on another program holding the store for more than a few milliseconds: a write
// that cannot land at once (the store busy or locked, a failed disk write) is kept, read back by
// the getters, retried on later calls and once more, with a longer wait, when the store closes.
// What still cannot land then is reported by key; nothing is dropped without a word.
class Settings {
public:
    // Opens (or creates) the store file. Only a file that SQLite finds damaged or not a database
    // is moved aside, under a name no other move reuses, and replaced by a fresh one. A store
    // another program holds is waited for briefly; if it stays held, the run leaves it as it is
    // and keeps its settings in memory (state Busy), and says at the end what it did not write.
    // A read-only file or folder is reported as such. Each case is logged once.
    static std::unique_ptr<Settings> Open(const std::string& path);
    static std::unique_ptr<Settings> InMemory();
    ~Settings();

    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    // True when the value is durable on return; false when it waits to be retried.
    bool SetInt(const std::string& key, int value);
    bool SetFloat(const std::string& key, float value);
    bool SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    bool DeleteKey(const std::string& key);
    bool DeleteAll();

    // Runs `body` in one immediate transaction: what it reads is what no other program changes
    // before its writes land, and its writes land all together or not at all. When the store
    // is busy, or a write in it fails, nothing of it lands and the whole body runs again on a
    // later retry, on what the store holds then. `committed` runs once the writes are durable.
    // Returns true when they are durable on return.
    bool Transact(const std::function<void(Settings&)>& body,
                  const std::function<void()>& committed = {});

    // Writes still waiting for the store.
    std::size_t pendingWrites() const { return m_pending.size(); }
    // Retries the waiting writes; `wait` is how long the store may be waited for.
    bool RetryPending(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Once a frame: retries the waiting writes now and then.
    void Tick();
    // How the store was found when it opened.
    enum class State { Ready, Busy, ReadOnly, InMemory };
    State state() const { return m_state; }

    const std::string& path() const { return m_path; }

    // Test hook: the nth write statement from now fails as a full disk would.
    void FailNthWrite(int nth) { m_failWriteIn = nth; }

    // Static access to the current engine's store.
    static Settings& Current();

private:
    Settings(sqlite3* db, std::string path, State state);
    enum class Kind { Int = 0, Float = 1, String = 2 };
    struct Row {
        Kind kind;
        std::string text;
        long long integer = 0;
        double real = 0;
    };
    struct Op {
        std::function<void(Settings&)> body;
        std::function<void()> committed;
        std::string what;  // keys, for the report of a write that never landed
        // A plain write's key and value (none: deleted), read back while it waits.
        std::optional<std::pair<std::string, std::optional<Row>>> plain;
        bool clearsAll = false;
    };
    enum class Outcome { Done, Kept, Busy, Failed };

    std::optional<Row> Read(const std::string& key) const;
    bool Set(const std::string& key, std::optional<Row> row);
    bool Write(const std::string& key, const std::optional<Row>& row);
    bool Submit(Op op);
    Outcome Run(const Op& op);
    std::chrono::milliseconds FrameWait() const;
    void NoteBusy(int code) const;
    void SetWait(std::chrono::milliseconds wait) const;
    void ReportWaiting(const std::string& why);

    sqlite3* m_db;
    std::string m_path;
    State m_state;
    int m_changesKept = 0;  // in memory, while another program holds the store
    std::deque<Op> m_pending;
    // The values of waiting plain writes, so that getters return what the game last set.
    std::map<std::string, std::optional<Row>> m_overlay;
    bool m_overlayCleared = false;
    bool m_inTransaction = false;
    int m_failWriteIn = 0;
    int m_lastError = 0;  // of the statement that failed in the running transaction
    int m_failure = 0;    // of the last transaction that did not land
    bool m_reportedWaiting = false;
    std::chrono::steady_clock::time_point m_lastRetry{};
    mutable std::chrono::steady_clock::time_point m_busyAt{};
};

}  // namespace engine
