#pragma once
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace engine {

// The persistent settings store of ints, floats and strings by key. Every write is its own
// durable transaction: when a setter returns, the value survives a crash.
class Settings {
public:
    // Opens (or creates) the store file. A store that can't be opened or is damaged is reported
    // once, moved aside with a timestamped name and replaced by a fresh one.
    static std::unique_ptr<Settings> Open(const std::string& path);
    static std::unique_ptr<Settings> InMemory();
    ~Settings();

    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    const std::string& path() const { return m_path; }

    // Static access to the current engine's store.
    static Settings& Current();

private:
    explicit Settings(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}
    enum class Kind { Int = 0, Float = 1, String = 2 };
    struct Row {
        Kind kind;
        std::string text;
        long long integer = 0;
        double real = 0;
    };
    std::optional<Row> Read(const std::string& key) const;
    void Write(const std::string& key, Kind kind, const std::string* text, long long integer,
               double real);
    sqlite3* m_db;
    std::string m_path;
};

// The user's data directory: $XDG_DATA_HOME/tsubaro, else ~/.local/share/tsubaro.
std::string DefaultDataDirectory();

}  // namespace engine
