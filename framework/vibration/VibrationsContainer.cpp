/*
 * Turns JSON text into named vibration patterns and finds them by id. Game loads the shared
 * container on first use and goes through the engine's Assets under one fixed name after that.
 * Load hands the file's text to Parse, which throws on a missing key, a wrong type or a row out of
 * range.
 */
#include "framework/vibration/VibrationsContainer.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Assets.h"
#include "engine/core/DataFile.h"
#include "engine/core/DataFolders.h"
#include "engine/core/Debug.h"

namespace Velmora_Utils::VibrationModule {

namespace {
// A row longer than a minute is a slip of the pen, and one of NaN or infinity would hold
// the device's motor for ever.
constexpr double kLongestRow = 60;
}  // namespace

// Searches in file order, so the first of two equal ids wins. The result points into the
// container's vector and is valid only while that vector stays unchanged; an unknown id gives
// null.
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
            const nlohmann::json& duration = r.at("m_duration");
            // The type is tested first because get<double> would throw a less helpful error on
            // text. The negated comparison also refuses NaN; 0 and 60 pass, 60.5 throws.
            if (!duration.is_number() || !(duration.get<double>() >= 0) ||
                duration.get<double>() > kLongestRow)
                throw std::invalid_argument("pattern \"" + playable.m_id +
                                            "\": a row's m_duration is not a number of seconds "
                                            "from 0 to " +
                                            std::to_string(static_cast<int>(kLongestRow)));
            clip.m_duration = duration.get<float>();
            clip.m_isVibrationClip = r.at("m_isVibrationClip").get<bool>();
            playable.m_vibrationRows.push_back(clip);
        }
        c.m_vibrationPlayables.push_back(std::move(playable));
    }
    return c;
}

VibrationsContainer VibrationsContainer::Load(const std::string& path) {
    return engine::ParseDataFile(path, [](const std::string& text) { return Parse(text); });
}

VibrationsContainer& VibrationsContainer::Game() {
    const char* name = "vibration/vibrations";
    // Load is an argument, evaluated before Get runs, so without this test every call would read
    // the file again.
    if (!engine::Assets::Has<VibrationsContainer>(name))
        return engine::Assets::Get<VibrationsContainer>(
            name, Load(engine::DataPath("vibration/vibrations.json")));
    return engine::Assets::Get<VibrationsContainer>(name);
}

}  // namespace Velmora_Utils::VibrationModule
