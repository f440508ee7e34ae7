#include "framework/vibration/VibrationsContainer.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/Assets.h"
#include "engine/core/Debug.h"

namespace Velmora_Utils::VibrationModule {

const VibrationPlayable* VibrationsContainer::GetPlayable(const std::string& id) const {
    for (const VibrationPlayable& p : m_vibrationPlayables)
        if (p.m_id == id) return &p;
    engine::Debug::LogWarning("No existe el VibrationPlayable " + id +
                              ". Se devuelve <color=orange>NULL</color> por defecto");
    return nullptr;
}

VibrationsContainer VibrationsContainer::Parse(const std::string& text) {
    auto doc = nlohmann::json::parse(text);
    VibrationsContainer c;
    for (auto& p : doc.at("m_vibrationPlayables")) {
        VibrationPlayable playable;
        playable.m_id = p.at("m_id").get<std::string>();
        for (auto& r : p.at("m_vibrationRows")) {
            VibrationClip clip;
            clip.m_duration = r.at("m_duration").get<float>();
            clip.m_isVibrationClip = r.at("m_isVibrationClip").get<bool>();
            playable.m_vibrationRows.push_back(clip);
        }
        c.m_vibrationPlayables.push_back(std::move(playable));
    }
    return c;
}

VibrationsContainer VibrationsContainer::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("vibrations: cannot open " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str());
}

VibrationsContainer& VibrationsContainer::Game() {
    const char* name = "vibration/vibrations";
    if (!engine::Assets::Has<VibrationsContainer>(name))
        return engine::Assets::Get<VibrationsContainer>(
            name, Load(TSUBARO_ASSET_DIR "/vibration/vibrations.json"));
    return engine::Assets::Get<VibrationsContainer>(name);
}

}  // namespace Velmora_Utils::VibrationModule
