/*
 * Reads flat JSON settings and keeps one config for the run, built on the first Game() call. The
 * Use calls only store a choice and drop that config, so the next Game() reads the files again and
 * a reference taken earlier must not be used after them. Choices apply in a fixed order: base
 * file, online file, then no online at all.
 */
#include "framework/config/GameConfig.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/ClassState.h"
#include "engine/core/DataFile.h"
#include "engine/core/DataFolders.h"
#include "engine/core/Debug.h"

namespace Velmora_Utils {

namespace {
std::string s_path;
std::string s_onlinePath;
bool s_noOnline = false;
std::unique_ptr<GameConfig> s_game;
engine::ClassState::Registrar s_reset{[] {
    s_path.clear();
    s_noOnline = false;
    s_onlinePath.clear();
    s_game.reset();
}};
}  // namespace

GameConfig GameConfig::Parse(const std::string& jsonText) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::exception& e) {
        // The parser quotes what it read last, which may be a secret: keep only where and why.
        std::string what = engine::DescribeDataError(e);
        if (auto at = what.find("; last read"); at != std::string::npos) what.erase(at);
        throw std::runtime_error("not JSON: " + what);
    }
    if (!j.is_object()) throw std::runtime_error("not a JSON object");
    GameConfig c;
    for (auto& [key, value] : j.items()) {
        // The error names the key but not the value, which may be a secret.
        if (!value.is_string())
            throw std::runtime_error("key \"" + key + "\" does not hold a string");
        c.m_values[key] = value.get<std::string>();
    }
    return c;
}

GameConfig GameConfig::Load(const std::string& path) {
    return engine::ParseDataFile(path, Parse);
}

std::string GameConfig::DefaultPath() {
    return engine::DataPath("config/game.json");
}

void GameConfig::UseFile(const std::string& path) {
    s_path = path;
    s_game.reset();
}

void GameConfig::UseOnlineFile(const std::string& path) {
    s_onlinePath = path;
    s_game.reset();
}

void GameConfig::UseNoOnline() {
    s_noOnline = true;
    s_game.reset();
}

const std::vector<std::string>& GameConfig::OnlineKeys() {
    static const std::vector<std::string> keys = {"url_root", "pass_phrase", "cipher_iv",
                                                  "ca_file"};
    return keys;
}

const GameConfig& GameConfig::Game() {
    if (s_game) return *s_game;
    // Built in a local, so a Load that throws leaves s_game empty and the next call tries again.
    auto game = std::make_unique<GameConfig>(Load(s_path.empty() ? DefaultPath() : s_path));
    if (!s_onlinePath.empty()) {
        // Dropped before the online file is read, so its keys are never mixed with the base
        // config's: a file with only url_root leaves the other three unset.
        for (const std::string& key : OnlineKeys()) game->m_values.erase(key);
        try {
            GameConfig online = Load(s_onlinePath);
            // Other keys of the online file, such as season, are passed over.
            for (const std::string& key : OnlineKeys())
                if (online.Has(key)) game->m_values[key] = online.Get(key);
        } catch (const std::exception& e) {
            engine::Debug::LogError("Online settings " + s_onlinePath + " not used: " + e.what());
        }
    }
    // Last, so it also wins over a given online file.
    if (s_noOnline)
        for (const std::string& key : OnlineKeys()) game->m_values.erase(key);
    s_game = std::move(game);
    return *s_game;
}

std::string GameConfig::Get(const std::string& key, const std::string& fallback) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

}  // namespace Velmora_Utils
