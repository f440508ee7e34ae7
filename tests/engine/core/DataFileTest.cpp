/*
 * Damages every shipped data file in turn and checks that its loader either accepts the result or
 * reports a fault naming the file on one line. Loaders pairs each asset with a load function, and
 * Damaged turns the asset's text into a list of broken variants. The first test writes each
 * variant to a temporary folder and loads it from there, so the assets themselves are only read.
 * Thrown and returned faults end up in one list and meet the same checks. The second test feeds
 * single bad values straight to the parsers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "duel/TimeScaleChanges.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioProject.h"
#include "engine/core/DataFile.h"
#include "framework/audio/SceneAudiosContainer.h"
#include "framework/config/GameConfig.h"
#include "framework/vibration/VibrationsContainer.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, which the caller has to check for.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Ways a data file gets damaged: cut short, emptied, bytes of the wrong kind, values of the
// wrong type or out of every sensible range.
std::vector<std::pair<std::string, std::string>> Damaged(const std::string& text) {
    // Each call starts from the original text, so damages never add up. A pattern that matches
    // nothing returns the text unchanged, and that variant is then a sound file. The number
    // patterns need a colon and a space in front, so numbers inside a list stay as they are.
    auto replaceAll = [&text](const std::string& pattern, const std::string& with) {
        return std::regex_replace(text, std::regex(pattern), with);
    };
    // 1e39 is valid JSON and fits a double, but exceeds the largest float, about 3.4e38. The last
    // entry turns [1] into {"x":[1], whose brace is never closed.
    return {
        {"empty", ""},
        {"cut in half", text.substr(0, text.size() / 2)},
        {"cut to a third", text.substr(0, text.size() / 3)},
        {"not JSON", "\xff\xfe garbage"},
        {"null", "null"},
        {"a list", "[" + text + "]"},
        {"numbers as text", replaceAll(R"(: (-?[0-9][0-9.eE+-]*))", ": \"$1\"")},
        {"numbers too large for a float", replaceAll(R"(: -?[0-9][0-9.eE+-]*)", ": 1e39")},
        {"numbers below zero", replaceAll(R"(: [0-9][0-9.eE+-]*)", ": -5")},
        {"numbers of zero", replaceAll(R"(: -?[0-9][0-9.eE+-]*)", ": 0")},
        {"flags as text", replaceAll(R"(\b(true|false)\b)", "\"yes\"")},
        {"texts as numbers", replaceAll(R"(: "[^"]*")", ": 7")},
        {"lists as objects", replaceAll(R"(\[)", "{\"x\":[")},
    };
}

struct Loader {
    std::string asset;  // under the asset folder
    // Loads the file; throws, or returns the problems of a loader that reports them.
    std::function<std::vector<std::string>(const std::string&)> load;
};

std::vector<Loader> Loaders() {
    // Adapts a loader that reports only by throwing: a normal return becomes an empty list. The
    // callable is captured by copy because the lambda passed in is gone before the result is used.
    auto none = [](auto&& f) {
        return [f](const std::string& path) {
            f(path);
            return std::vector<std::string>{};
        };
    };
    std::vector<Loader> out = {
        {"config/game.json",
         none([](const std::string& p) { Velmora_Utils::GameConfig::Load(p); })},
        {"schedule/time_scale_changes.json",
         [](const std::string& p) { return Velmora::Tsubaro::LoadTimeScaleChanges(p).problems; }},
        {"vibration/vibrations.json", none([](const std::string& p) {
             Velmora_Utils::VibrationModule::VibrationsContainer::Load(p);
         })},
        {"audio/scene_audios.json", none([](const std::string& p) {
             Velmora_Utils::AudioManagement::LoadSceneAudiosContainers(p);
         })},
        {"audio/tsubaro.audio.json",
         none([](const std::string& p) { engine::AudioProject::LoadFile(p); })},
    };
    // Every entry of the folder is loaded as an animator controller, so a file of another kind
    // placed there would be tested with the wrong loader.
    for (const auto& f : fs::directory_iterator(TSUBARO_SOURCE_DIR "/assets/anim"))
        out.push_back({"anim/" + f.path().filename().string(),
                       none([](const std::string& p) { engine::AnimatorController::Load(p); })});
    return out;
}

}  // namespace

// Every loader on every damage of its shipped file: it loads, or it reports one line that
// begins with the file's path. No other exception, no abort, no hang.
TEST(DataFiles, EveryDamagedAssetIsRefusedWithItsPathOnOneLine) {
    const std::string dir = ::testing::TempDir() + "/tsubaro-damaged-assets";
    fs::create_directories(dir);
    int refused = 0, cases = 0;
    for (const Loader& loader : Loaders()) {
        const std::string original =
            Slurp(std::string(TSUBARO_SOURCE_DIR) + "/assets/" + loader.asset);
        // Without this, a missing asset would be damaged as empty text and its refusals would
        // count as passes.
        ASSERT_FALSE(original.empty()) << loader.asset;
        const std::string path = dir + "/" + fs::path(loader.asset).filename().string();
        for (const auto& [damage, text] : Damaged(original)) {
            SCOPED_TRACE(loader.asset + ", " + damage);
            ++cases;
            // The temporary stream closes at the end of this statement, so the bytes are on file
            // before the loader opens it.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
            std::vector<std::string> problems;
            try {
                problems = loader.load(path);
            } catch (const engine::DataFileError& e) {
                problems.push_back(e.what());
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not a data file error: " << e.what();
                continue;
            }
            // Adds one per refused file, however many problems the loader lists.
            refused += !problems.empty();
            for (const std::string& p : problems) {
                EXPECT_NE(p.find(path), std::string::npos) << p;
                EXPECT_EQ(p.find('\n'), std::string::npos) << p;
            }
        }
    }
    // Not all damage can be refused, since a variant may equal the original. The division is
    // whole: 5 loaders with 13 damages make 65 cases, 65 * 2 / 3 is 43, so at least 44 must be
    // refused.
    EXPECT_GT(refused, cases * 2 / 3) << "most damage is refused";
    const std::string missing = dir + "/missing.json";
    for (const Loader& loader : Loaders()) {
        std::vector<std::string> problems;
        try {
            problems = loader.load(missing);
        } catch (const engine::DataFileError& e) {
            problems.push_back(e.what());
        }
        // A missing file must give exactly one problem, whether thrown or returned.
        ASSERT_EQ(problems.size(), 1u) << loader.asset;
        EXPECT_NE(problems[0].find(missing + ": cannot be opened: No such file or directory"),
                  std::string::npos)
            << problems[0];
    }
    // A failed ASSERT above returns before this; the next run copes, as it accepts an existing
    // folder and truncates the files.
    fs::remove_all(dir);
}

TEST(DataFiles, ValuesThatWouldBreakThePlayerAreRefused) {
    using Velmora_Utils::VibrationModule::VibrationsContainer;
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {R"({"m_vibrationPlayables": [{"m_id": "A", "m_vibrationRows": [
            {"m_duration": -1, "m_isVibrationClip": true}]}]})",
         "pattern \"A\": a row's m_duration is not a number of seconds from 0 to 60"},
        {R"({"m_vibrationPlayables": [{"m_id": "A", "m_vibrationRows": [
            {"m_duration": 1e39, "m_isVibrationClip": true}]}]})",
         "m_duration is not a number of seconds"},
    };
    // Parse gets text and no path, so only the wording of the fault is compared, and any standard
    // exception may carry it.
    for (const Case& c : cases) {
        try {
            VibrationsContainer::Parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
    // The JSON itself parses, and a parse error would not be an invalid_argument, so only
    // FromJson's own refusal of the length passes.
    EXPECT_THROW(engine::AnimationClip::FromJson(nlohmann::json::parse(R"({"length": 1e39})")),
                 std::invalid_argument);
}
