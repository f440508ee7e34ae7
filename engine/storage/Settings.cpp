#include "engine/storage/Settings.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value)";

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3* TryOpen(const std::string& path, std::string& why) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    // Full sync in WAL mode: a committed write survives a crash or power loss.
    bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=FULL") &&
              Exec(db, kSchema);
    if (ok) {
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_ROW &&
             std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
        sqlite3_finalize(st);
    }
    if (!ok) {
        why = sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}
}  // namespace

std::string DefaultDataDirectory() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tsubaro";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/tsubaro";
    return ".tsubaro";
}

std::unique_ptr<Settings> Settings::Open(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
    std::string why;
    if (sqlite3* db = TryOpen(path, why)) return std::unique_ptr<Settings>(new Settings(db, path));

    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::string aside = path + ".damaged-" + std::to_string(stamp);
    Debug::LogError("Settings store " + path + " could not be opened (" + why +
                    "); moved aside to " + aside + " and started afresh");
    fs::rename(path, aside, ec);
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::rename(path + suffix, aside + suffix, ec);
    }
    std::string why2;
    if (sqlite3* db = TryOpen(path, why2)) return std::unique_ptr<Settings>(new Settings(db, path));
    Debug::LogError("Settings store " + path + " could not be created (" + why2 +
                    "); settings are kept in memory for this run");
    return InMemory();
}

std::unique_ptr<Settings> Settings::InMemory() {
    std::string why;
    sqlite3* db = TryOpen(":memory:", why);
    return std::unique_ptr<Settings>(new Settings(db, ":memory:"));
}

Settings::~Settings() {
    sqlite3_close(m_db);
}

Settings& Settings::Current() {
    return Engine::Current().settings();
}

std::optional<Settings::Row> Settings::Read(const std::string& key) const {
    sqlite3_stmt* st = nullptr;
    std::optional<Row> out;
    if (sqlite3_prepare_v2(m_db, "SELECT kind, value FROM settings WHERE key = ?1", -1, &st,
                           nullptr) != SQLITE_OK)
        return out;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
        Row r{static_cast<Kind>(sqlite3_column_int(st, 0)), {}, 0, 0};
        if (r.kind == Kind::String) {
            const unsigned char* t = sqlite3_column_text(st, 1);
            r.text.assign(t ? reinterpret_cast<const char*>(t) : "",
                          static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
        } else if (r.kind == Kind::Int) {
            r.integer = sqlite3_column_int64(st, 1);
        } else {
            r.real = sqlite3_column_double(st, 1);
        }
        out = r;
    }
    sqlite3_finalize(st);
    return out;
}

void Settings::Write(const std::string& key, Kind kind, const std::string* text, long long integer,
                     double real) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = "
                           "excluded.value",
                           -1, &st, nullptr) != SQLITE_OK) {
        Debug::LogError("Settings store: could not write " + key + ": " + sqlite3_errmsg(m_db));
        return;
    }
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, static_cast<int>(kind));
    if (text)
        sqlite3_bind_text(st, 3, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else if (kind == Kind::Int)
        sqlite3_bind_int64(st, 3, integer);
    else
        sqlite3_bind_double(st, 3, real);
    if (sqlite3_step(st) != SQLITE_DONE)
        Debug::LogError("Settings store: could not write " + key + ": " + sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
}

int Settings::GetInt(const std::string& key, int def) const {
    auto r = Read(key);
    return r && r->kind == Kind::Int ? static_cast<int>(r->integer) : def;
}
float Settings::GetFloat(const std::string& key, float def) const {
    auto r = Read(key);
    return r && r->kind == Kind::Float ? static_cast<float>(r->real) : def;
}
std::string Settings::GetString(const std::string& key, const std::string& def) const {
    auto r = Read(key);
    return r && r->kind == Kind::String ? r->text : def;
}
void Settings::SetInt(const std::string& key, int v) {
    Write(key, Kind::Int, nullptr, v, 0);
}
void Settings::SetFloat(const std::string& key, float v) {
    Write(key, Kind::Float, nullptr, 0, v);
}
void Settings::SetString(const std::string& key, const std::string& v) {
    Write(key, Kind::String, &v, 0, 0);
}
bool Settings::HasKey(const std::string& key) const {
    return Read(key).has_value();
}

void Settings::DeleteKey(const std::string& key) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "DELETE FROM settings WHERE key = ?1", -1, &st, nullptr) !=
        SQLITE_OK)
        return;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

void Settings::DeleteAll() {
    Exec(m_db, "DELETE FROM settings");
}

}  // namespace engine
