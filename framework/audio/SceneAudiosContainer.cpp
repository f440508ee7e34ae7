/*
 * Turns the per-scene audio JSON into records, in the order of the list. The game's call goes from
 * the path to the file helper, which is given the parser; text can also be parsed directly. The
 * first bad record throws, so a caller gets the whole list or none.
 */
#include "framework/audio/SceneAudiosContainer.h"

#include <cfloat>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/DataFile.h"
#include "engine/core/DataFolders.h"

namespace Velmora_Utils::AudioManagement {

std::vector<SceneAudiosContainer> ParseSceneAudiosContainers(const std::string& text) {
    auto doc = nlohmann::json::parse(text);
    std::vector<SceneAudiosContainer> out;
    if (!doc.is_array()) throw std::runtime_error("scene audios: the document is not a list");
    for (auto& r : doc) {
        SceneAudiosContainer c;
        c.m_sceneName = r.at("m_sceneName").get<std::string>();
        // A record may leave this key out: the empty array stands in and the loop adds nothing.
        for (auto& e : r.value("m_events", nlohmann::json::array()))
            c.m_events.push_back(e.get<std::string>());
        for (auto& p : r.value("m_params", nlohmann::json::array())) {
            const std::string name = p.at("m_paramName").get<std::string>();
            const nlohmann::json& value = p.at("m_paramValue");
            // A value past single precision would reach the mixer as an infinity.
            if (!value.is_number() || !(std::fabs(value.get<double>()) <= FLT_MAX))
                throw std::invalid_argument("scene \"" + c.m_sceneName + "\": parameter \"" + name +
                                            "\" is not a finite number");
            // The negated <= above also turns away NaN. 1e39 is finite as a double but past
            // FLT_MAX, so it throws before this narrowing.
            c.m_params.push_back({name, value.get<float>()});
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<SceneAudiosContainer> LoadSceneAudiosContainers(const std::string& path) {
    return engine::ParseDataFile(path, ParseSceneAudiosContainers);
}

std::vector<SceneAudiosContainer> GameSceneAudiosContainers() {
    return LoadSceneAudiosContainers(engine::DataPath("audio/scene_audios.json"));
}

}  // namespace Velmora_Utils::AudioManagement
