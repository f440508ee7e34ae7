/*
 * Reads the difficulty schedule from JSON, checks its content and can write it back as JSON. A
 * load goes from file to text to parsed entries and then through Problems, so a well-formed
 * document can still be reported as unusable. Reading faults come back as messages beside the
 * asset, not as exceptions, and the asset may then be partly filled. Callers must therefore look
 * at the problems before using the entries.
 */
#include "duel/TimeScaleChanges.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/Assets.h"

namespace Velmora::Tsubaro {

namespace {
std::string EntryName(std::size_t index, const TimeScaleChange& c) {
    return "entry " + std::to_string(index) + " (turn " + std::to_string(c.m_turn) + ")";
}

// Numbers are read only when they fit: casting one that does not is undefined, and an infinite
// time scale could not even be written back.
std::int32_t ReadTurn(const nlohmann::json& v, const char* name) {
    // is_number_integer is also true for unsigned values, so these are left to the next branch:
    // read as signed, 18446744073709551615 would wrap to -1 and pass the range check.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const auto n = v.get<std::int64_t>();
        if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<std::int32_t>(n);
    } else if (v.is_number_unsigned() && v.get<std::uint64_t>() <= INT32_MAX) {
        return static_cast<std::int32_t>(v.get<std::uint64_t>());
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // The fraction is cut off, so 12.7 gives 12. A NaN fails both comparisons and ends at the
        // throw.
        if (d >= INT32_MIN && d <= INT32_MAX) return static_cast<std::int32_t>(d);
    }
    throw std::out_of_range(std::string(name) + " is not a 32-bit whole number");
}

float ReadFloat(const nlohmann::json& v, const char* name) {
    if (v.is_number()) {
        const double d = v.get<double>();
        // A value such as 1e300 is finite as a double but too large for a float, so it is refused.
        if (std::isfinite(d) && std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
    }
    throw std::out_of_range(std::string(name) + " is not a finite number");
}
}  // namespace

std::vector<std::string> TimeScaleChanges::Problems() const {
    std::vector<std::string> out;
    if (m_changes.empty()) out.push_back("Difficulty schedule has no entries");
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const TimeScaleChange& c = m_changes[i];
        if (c.m_timeScales.empty())
            out.push_back("Difficulty schedule " + EntryName(i, c) + " has no time scales");
        for (float scale : c.m_timeScales) {
            if (!std::isfinite(scale)) {
                out.push_back("Difficulty schedule " + EntryName(i, c) +
                              " has a time scale that is not a finite number");
                // One message per entry is enough, however many of its scales are bad.
                break;
            }
        }
        // EvaluateTurn stops at the first entry beyond the current turn, so one out of order could
        // be passed over. Turns 1, 10, 5 report the third entry; equal turns are accepted, and the
        // later of them applies.
        if (i > 0 && c.m_turn < m_changes[i - 1].m_turn)
            out.push_back("Difficulty schedule " + EntryName(i, c) + " comes after " +
                          EntryName(i - 1, m_changes[i - 1]) + ": entries must ascend by turn");
    }
    return out;
}

std::string TimeScaleChanges::ToJson() const {
    nlohmann::json changes = nlohmann::json::array();
    for (const TimeScaleChange& c : m_changes)
        changes.push_back({{"m_turn", c.m_turn},
                           {"m_blockProbability", c.m_blockProbability},
                           {"m_timeScales", c.m_timeScales}});
    nlohmann::json doc{{"m_turnsLimit", m_turnsLimit}, {"m_changes", changes}};
    return doc.dump(2);
}

ScheduleLoad ParseTimeScaleChanges(const std::string& json) {
    ScheduleLoad load;
    // The false argument makes a syntax error yield a discarded value instead of an exception,
    // which would escape here because the try block starts further down.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        load.problems.push_back("Difficulty schedule is not a JSON object");
        return load;
    }
    try {
        if (doc.contains("m_turnsLimit"))
            load.asset.m_turnsLimit = ReadTurn(doc.at("m_turnsLimit"), "m_turnsLimit");
        if (doc.contains("m_changes"))
            for (const auto& e : doc.at("m_changes")) {
                TimeScaleChange c;
                // The turn is required, and at() throws when it is missing; the other two fields
                // keep the defaults of the struct.
                c.m_turn = ReadTurn(e.at("m_turn"), "m_turn");
                if (e.contains("m_blockProbability"))
                    c.m_blockProbability =
                        ReadFloat(e.at("m_blockProbability"), "m_blockProbability");
                if (e.contains("m_timeScales"))
                    for (const auto& scale : e.at("m_timeScales"))
                        c.m_timeScales.push_back(ReadFloat(scale, "m_timeScales"));
                // An entry is added only once it is fully read, so when one fails the list size is
                // its zero-based index: after two good entries the message names entry 2.
                load.asset.m_changes.push_back(std::move(c));
            }
    } catch (const std::exception& ex) {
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

const ScheduleLoad& TimeScaleChanges::Game() {
    const char* name = "schedule/time_scale_changes";
    // The load is an argument of Get and so runs before the call itself; asking Has first keeps
    // the file from being read again when the schedule is already stored.
    if (!engine::Assets::Has<ScheduleLoad>(name))
        return engine::Assets::Get<ScheduleLoad>(
            name, LoadTimeScaleChanges(TSUBARO_ASSET_DIR "/schedule/time_scale_changes.json"));
    return engine::Assets::Get<ScheduleLoad>(name);
}

}  // namespace Velmora::Tsubaro
