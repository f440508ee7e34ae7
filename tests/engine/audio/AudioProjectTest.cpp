/*
 * Loads audio projects from JSON and checks what the loader works out from them and what it
 * refuses. The first test loads the game's own project and looks up the paths and names the game's
 * code uses. The others start from the small valid document of Minimal and change it, with
 * LoadError turning a refusal into its message.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/audio/AudioProject.h"
#include "framework/audio/EventPaths.h"

using engine::AudioProject;
using nlohmann::json;
namespace paths = Velmora_Utils::AudioManagement::EventPaths;

namespace {

// The event loops because its layer is held: a one-shot with such a layer is refused, as one of
// the cases below shows. The global g has a use declared, which the loader insists on.
json Minimal() {
    return json::parse(R"({
      "buses": [ { "path": "Bus:/" } ],
      "globals": [ { "name": "g", "drives": "gain" } ],
      "events": [ { "path": "event:/a", "looping": true,
                    "sound": { "layers": [ { "mode": "hold", "wave": "sine" } ] } } ]
    })");
}

// Returns an empty string when the document loads. Only std::runtime_error is caught, so any other
// exception fails the test instead of passing as a named fault.
std::string LoadError(const json& doc) {
    try {
        AudioProject::FromJson(doc);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(AudioProject, TheGameProjectHoldsEveryPathAndNameTheGameUses) {
    auto p = AudioProject::Game();
    std::vector<std::string> events = {paths::MainTrack,  paths::TvStatic, paths::Soundtrack,
                                       paths::Credits,    paths::Rain,     paths::Confirm,
                                       paths::Beep,       paths::Step,     paths::Heartbeat01,
                                       paths::Heartbeat02};
    for (auto& c : paths::SamuraiClips) events.push_back(c.path);
    for (auto& c : paths::NinjaClips) events.push_back(c.path);
    for (auto& e : events) EXPECT_GE(p->FindEvent(e), 0) << e;

    const auto& main = p->events[p->FindEvent(paths::MainTrack)];
    EXPECT_TRUE(main.looping);
    for (const char* name : {"bonus tap", "bonus end", "play"}) EXPECT_GE(main.FindParam(name), 0);
    for (const char* name : {"vol_ost", "vol_fx", paths::LastHeartParam})
        EXPECT_GE(p->FindGlobal(name), 0) << name;
    // Mixer parameters are looked up apart from the globals above.
    EXPECT_GE(p->FindMixerParam("Multitap_centerFreq"), 0);
    EXPECT_GE(p->FindSource(paths::MultitapSource), 0);
    EXPECT_EQ(p->buses[0].path, "Bus:/");
}

TEST(AudioProject, OneShotLengthCoversDelaysRepeatsAndEnvelopes) {
    json doc = Minimal();
    doc["events"].push_back(json::parse(R"({ "path": "event:/b", "sound": { "layers": [
        { "delay": 0.1, "repeat": 3, "repeatEvery": 0.2, "env": { "attack": 0.01, "hold": 0.02, "decay": 0.07 } },
        { "env": { "attack": 0.0, "decay": 0.3 } } ] } })"));
    auto p = AudioProject::FromJson(doc);
    // The first layer starts at 0.1, its three hits are two gaps of 0.2 apart, and the last rings
    // for 0.01 + 0.02 + 0.07, which makes 0.6 s. The second layer ends at 0.3 s, and the longest
    // layer gives the length. A looping event has no end, hence infinity.
    EXPECT_NEAR(p->events[1].length, 0.1 + 2 * 0.2 + 0.1, 1e-6);
    EXPECT_TRUE(std::isinf(p->events[0].length));
}

TEST(AudioProject, StepsReadNoteNamesRestsAndHits) {
    json doc = Minimal();
    doc["events"][0]["sound"] = json::parse(R"({ "sections": ["a", "b"], "layers": [
        { "mode": "pattern", "steps": { "a": "A4 . x | C#4", "b": "Bb2 60" } } ] })");
    auto p = AudioProject::FromJson(doc);
    const auto& L = p->events[0].sound.layers[0];
    // Notes become MIDI numbers, A4 being 69 and C#4 61. A dot is a rest, stored as 0, and x a
    // plain hit, stored as 1. The bar sign only separates and takes no step, so section a counts
    // four.
    EXPECT_EQ(L.steps[0], (std::vector<int>{69, 0, 1, 61}));
    // Flats work as well, and a bare number is taken as the note itself.
    EXPECT_EQ(L.steps[1], (std::vector<int>{46, 60}));
    EXPECT_EQ(p->events[0].sound.sectionSteps, (std::vector<int>{4, 2}));
}

TEST(AudioProject, FaultsAreNamed) {
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"root bus missing", [](json& d) { d["buses"][0]["path"] = "Bus:/x"; }, "root"},
        {"unknown bus", [](json& d) { d["events"][0]["bus"] = "Bus:/nope"; }, "unknown bus"},
        {"undeclared parameter",
         [](json& d) {
             d["events"][0]["sound"]["modulations"] =
                 json::parse(R"([{"param":"zz","drives":"gain"}])");
         },
         "undeclared parameter \"zz\""},
        {"parameter without its use", [](json& d) { d["globals"][0].erase("drives"); },
         "say what the parameter drives"},
        {"one-shot holding a layer", [](json& d) { d["events"][0]["looping"] = false; },
         "cannot hold"},
        {"section switch without a sequencer",
         [](json& d) {
             // The parameter is declared first, so that the missing section is the fault and not
             // an undeclared name.
             d["events"][0]["params"] = json::parse(R"([{"name":"s","drives":"section"}])");
             d["events"][0]["sound"]["modulations"] =
                 json::parse(R"([{"param":"s","drives":"section","section":"x"}])");
         },
         "no section"},
        {"global restarting a sequencer",
         [](json& d) {
             // The sequencer here is valid. What is refused is that g, a global, drives the
             // restart, which only an event's own parameter may do.
             d["events"][0]["sound"] = json::parse(R"({ "sections": ["a"],
                 "layers": [ { "mode": "pattern", "steps": "x" } ],
                 "modulations": [ { "param": "g", "drives": "restart" } ] })");
         },
         "own parameters"},
        {"bad step",
         [](json& d) {
             d["events"][0]["sound"] = json::parse(
                 R"({ "sections": ["a"], "layers": [ { "mode": "pattern", "steps": "H4" } ] })");
         },
         "bad step"},
        {"path outside event:/", [](json& d) { d["events"][0]["path"] = "sfx/a"; }, "event:/"},
        {"declared twice", [](json& d) { d["events"].push_back(d["events"][0]); }, "twice"},
    };
    for (const Case& c : cases) {
        json doc = Minimal();
        c.spoil(doc);
        // An accepted document gives an empty message, in which nothing is found, so a fault that
        // goes unnoticed fails here too.
        EXPECT_NE(LoadError(doc).find(c.message), std::string::npos)
            << c.what << ": " << LoadError(doc);
    }
    // The unspoiled document must load, or the cases above could be failing for a reason of its
    // own.
    EXPECT_EQ(LoadError(Minimal()), "");
}
