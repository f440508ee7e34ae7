#include "duel/TimeScaleChanges.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Assets.h"
#include "engine/core/NumberText.h"

namespace Velmora::Tsubaro {

namespace {
std::string EntryName(std::size_t index, const TimeScaleChange& c) {
    return "entry " + std::to_string(index) + " (turn " + std::to_string(c.m_turn) + ")";
}
}  // namespace

std::vector<std::string> TimeScaleChanges::Problems() const {
    std::vector<std::string> out;
    if (m_changes.empty()) out.push_back("Difficulty schedule has no entries");
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const TimeScaleChange& c = m_changes[i];
        if (c.m_timeScales.empty())
            out.push_back("Difficulty schedule " + EntryName(i, c) + " has no time scales");
        if (i > 0 && c.m_turn < m_changes[i - 1].m_turn)
            out.push_back("Difficulty schedule " + EntryName(i, c) + " comes after " +
                          EntryName(i - 1, m_changes[i - 1]) + ": entries must ascend by turn");
    }
    return out;
}

std::string TimeScaleChanges::ToJson() const {
    std::string out = "{\n  \"m_turnsLimit\": " + std::to_string(m_turnsLimit) + ",\n";
    out += "  \"m_changes\": [";
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const TimeScaleChange& c = m_changes[i];
        out += i ? ",\n" : "\n";
        out += "    { \"m_turn\": " + std::to_string(c.m_turn) +
               ", \"m_blockProbability\": " + engine::FloatText(c.m_blockProbability) +
               ", \"m_timeScales\": [";
        for (std::size_t j = 0; j < c.m_timeScales.size(); ++j)
            out += (j ? ", " : "") + engine::FloatText(c.m_timeScales[j]);
        out += "] }";
    }
    out += m_changes.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

ScheduleLoad ParseTimeScaleChanges(const std::string& json) {
    ScheduleLoad load;
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        load.problems.push_back("Difficulty schedule is not a JSON object");
        return load;
    }
    try {
        load.asset.m_turnsLimit = doc.value("m_turnsLimit", 25);
        if (doc.contains("m_changes"))
            for (const auto& e : doc.at("m_changes")) {
                TimeScaleChange c;
                c.m_turn = e.at("m_turn").get<std::int32_t>();
                c.m_blockProbability = e.value("m_blockProbability", 0.0f);
                if (e.contains("m_timeScales"))
                    c.m_timeScales = e.at("m_timeScales").get<std::vector<float>>();
                load.asset.m_changes.push_back(std::move(c));
            }
    } catch (const nlohmann::json::exception& ex) {
        load.problems.push_back("Difficulty schedule entry " +
                                std::to_string(load.asset.m_changes.size()) +
                                " cannot be read: " + ex.what());
        return load;
    }
    load.problems = load.asset.Problems();
    return load;
}

ScheduleLoad LoadTimeScaleChanges(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        ScheduleLoad load;
        load.problems.push_back("Difficulty schedule cannot be opened: " + path);
        return load;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseTimeScaleChanges(ss.str());
}

std::string TimeScaleChanges::GamePath() {
    return TSUBARO_ASSET_DIR "/schedule/time_scale_changes.json";
}

const ScheduleLoad& TimeScaleChanges::Game() {
    return EditableGame();
}

ScheduleLoad& TimeScaleChanges::EditableGame() {
    const char* name = "schedule/time_scale_changes";
    if (!engine::Assets::Has<ScheduleLoad>(name))
        return engine::Assets::Get<ScheduleLoad>(name, LoadTimeScaleChanges(GamePath()));
    return engine::Assets::Get<ScheduleLoad>(name);
}

}  // namespace Velmora::Tsubaro
