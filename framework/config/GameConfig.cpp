#include "framework/config/GameConfig.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/ClassState.h"
#include "engine/core/DataFile.h"

namespace Velmora_Utils {

namespace {
std::string s_path;
std::unique_ptr<GameConfig> s_game;
engine::ClassState::Registrar s_reset{[] {
    s_path.clear();
    s_game.reset();
}};
}  // namespace

GameConfig GameConfig::Parse(const std::string& jsonText) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("not JSON: " + engine::DescribeDataError(e));
    }
    if (!j.is_object()) throw std::runtime_error("not a JSON object");
    GameConfig c;
    for (auto& [key, value] : j.items()) {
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
    return std::string(TSUBARO_ASSET_DIR) + "/config/game.json";
}

void GameConfig::UseFile(const std::string& path) {
    s_path = path;
    s_game.reset();
}

const GameConfig& GameConfig::Game() {
    if (!s_game)
        s_game = std::make_unique<GameConfig>(Load(s_path.empty() ? DefaultPath() : s_path));
    return *s_game;
}

std::string GameConfig::Get(const std::string& key, const std::string& fallback) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

}  // namespace Velmora_Utils
