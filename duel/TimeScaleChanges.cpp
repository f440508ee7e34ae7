/*
 * Turns the difficulty schedule's JSON text into entries, checks them, and writes them back as
 * text. Loading runs from GamePath through LoadTimeScaleChanges to ParseTimeScaleChanges, which
 * calls Problems only once the whole document could be read. Failures along the way become lines
 * in the result's problem list next to whatever was read, so a caller must look at ok() before
 * relying on the asset. Game and EditableGame hand out one shared load, so an edit made through
 * the second is seen by holders of the first.
 */
#include "duel/TimeScaleChanges.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/Assets.h"
#include "engine/core/DataFile.h"
#include "engine/core/DataFolders.h"
#include "engine/core/NumberText.h"

namespace Velmora::Tsubaro {

namespace {
std::string EntryName(std::size_t index, const TimeScaleChange& c) {
    return "entry " + std::to_string(index) + " (turn " + std::to_string(c.m_turn) + ")";
}

std::string Number(float v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

// A 32-bit whole number, or an error naming the field: a float or a huge number is refused
// rather than cut down.
std::int32_t Int32(const nlohmann::json& j, const char* field) {
    if (!j.is_number_integer())
        throw std::invalid_argument(std::string(field) + " is not a whole number");
    // Unsigned values are compared as unsigned: read as a signed 64-bit number first,
    // 18446744073709551615 would turn into -1 and pass.
    const bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= INT32_MAX
                                             : j.get<std::int64_t>() >= INT32_MIN &&
                                                   j.get<std::int64_t>() <= INT32_MAX;
    if (!fits) throw std::invalid_argument(std::string(field) + " is out of range");
    return static_cast<std::int32_t>(j.get<std::int64_t>());
}

// Floats that overflow single precision become infinities, which the checks refuse.
float Float(const nlohmann::json& j, const char* field) {
    if (!j.is_number()) throw std::invalid_argument(std::string(field) + " is not a number");
    const double v = j.get<double>();
    // The bounds are tested in double, before the cast, because casting a double beyond float's
    // range is undefined. 1e39 takes this branch and comes out as infinity.
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}
}  // namespace

// Goes through every entry without stopping at the first fault, so one call can return several
// lines for the same entry.
std::vector<std::string> TimeScaleChanges::Problems() const {
    std::vector<std::string> out;
    if (m_changes.empty()) out.push_back("Difficulty schedule has no entries");
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const TimeScaleChange& c = m_changes[i];
        if (c.m_timeScales.empty())
            out.push_back("Difficulty schedule " + EntryName(i, c) + " has no time scales");
        for (std::size_t k = 0; k < c.m_timeScales.size(); ++k) {
            const float v = c.m_timeScales[k];
            // Both bounds are inclusive. A 0.1 from the file passes, since it rounds to the same
            // float as the constant.
            if (!(v >= kLeastTimeScale && v <= kMostTimeScale))  // false for NaN too
                out.push_back("Difficulty schedule " + EntryName(i, c) + " time scale " +
                              std::to_string(k) + " is " + Number(v) + ": time scales run from " +
                              Number(kLeastTimeScale) + " to " + Number(kMostTimeScale));
        }
        if (!(c.m_blockProbability >= 0 && c.m_blockProbability <= 100))
            out.push_back("Difficulty schedule " + EntryName(i, c) + " block chance is " +
                          Number(c.m_blockProbability) + ": it is a percentage from 0 to 100");
        // Only a falling turn is a fault: turns 5 then 3 are reported, 5 then 5 are accepted.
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
        // The separator goes before each entry, so none trails the last one, which JSON would not
        // allow.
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
    // With exceptions switched off, malformed text gives a discarded value, which the next test
    // catches together with valid JSON that is not an object.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        load.problems.push_back("Difficulty schedule is not a JSON object");
        return load;
    }
    // The limit has its own try block so that a bad one is not reported as a fault of entry 0.
    // When absent it keeps the struct's default.
    try {
        if (doc.contains("m_turnsLimit"))
            load.asset.m_turnsLimit = Int32(doc.at("m_turnsLimit"), "m_turnsLimit");
    } catch (const std::exception& ex) {
        load.problems.push_back("Difficulty schedule " + engine::DescribeDataError(ex));
        return load;
    }
    try {
        if (doc.contains("m_changes")) {
            if (!doc.at("m_changes").is_array())
                throw std::invalid_argument("m_changes is not a list");
            for (const auto& e : doc.at("m_changes")) {
                TimeScaleChange c;
                // The turn is the one required field, as at() throws without it. A missing block
                // chance stays 0, and missing time scales leave an empty list, which Problems
                // reports.
                c.m_turn = Int32(e.at("m_turn"), "m_turn");
                if (e.contains("m_blockProbability"))
                    c.m_blockProbability = Float(e.at("m_blockProbability"), "m_blockProbability");
                if (e.contains("m_timeScales")) {
                    if (!e.at("m_timeScales").is_array())
                        throw std::invalid_argument("m_timeScales is not a list");
                    for (const auto& v : e.at("m_timeScales"))
                        c.m_timeScales.push_back(Float(v, "a time scale"));
                }
                // An entry is added only once fully read, so in the handler below the list's size
                // is the index of the one that failed: with entries 0 and 1 stored, the message
                // says entry 2.
                load.asset.m_changes.push_back(std::move(c));
            }
        }
    } catch (const std::exception& ex) {
        load.problems.push_back("Difficulty schedule entry " +
                                std::to_string(load.asset.m_changes.size()) +
                                " cannot be read: " + engine::DescribeDataError(ex));
        return load;
    }
    load.problems = load.asset.Problems();
    return load;
}

ScheduleLoad LoadTimeScaleChanges(const std::string& path) {
    ScheduleLoad load;
    try {
        load = ParseTimeScaleChanges(engine::ReadDataFile(path));
    } catch (const engine::DataFileError& e) {
        load.problems.push_back(std::string("Difficulty schedule ") + e.what());
        return load;
    }
    for (std::string& problem : load.problems) problem = path + ": " + problem;
    return load;
}

namespace {
constexpr const char* kScheduleFile = "schedule/time_scale_changes.json";
}

std::string TimeScaleChanges::GamePath() {
    const std::string own = PlayerPath();
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be examined counts as absent, and
    // the installed file is used.
    if (std::filesystem::exists(own, ec)) return own;
    return engine::DataPath(kScheduleFile);
}

std::string TimeScaleChanges::PlayerPath() {
    return engine::PlayerFolder() + "/" + kScheduleFile;
}

const ScheduleLoad& TimeScaleChanges::Game() {
    return EditableGame();
}

ScheduleLoad& TimeScaleChanges::EditableGame() {
    const char* name = "schedule/time_scale_changes";
    // Arguments are evaluated before the call, so without this test the file would be read and
    // parsed again on every request.
    if (!engine::Assets::Has<ScheduleLoad>(name))
        return engine::Assets::Get<ScheduleLoad>(name, LoadTimeScaleChanges(GamePath()));
    return engine::Assets::Get<ScheduleLoad>(name);
}

}  // namespace Velmora::Tsubaro
