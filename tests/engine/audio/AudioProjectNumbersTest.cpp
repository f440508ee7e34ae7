#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/audio/AudioProject.h"

namespace {

using engine::AudioProject;
using nlohmann::json;

json WithSound(const char* sound) {
    json doc = json::parse(R"({
      "buses": [ { "path": "Bus:/" } ],
      "events": [ { "path": "event:/a", "looping": true } ]
    })");
    doc["events"][0]["sound"] = json::parse(sound);
    return doc;
}

// Found by fuzz_audio_project: "stepsPerBeat" past int went through a float to an int cast,
// which is undefined. Numbers past float range are refused by name, and counts past int too.
TEST(AudioProjectNumbers, NumbersPastTheirRangeAreFaultsNamed) {
    const struct {
        const char* sound;
        const char* named;
    } cases[] = {
        {R"({ "stepsPerBeat": 8888888888888888888888888888888888888888888888888888888888888888888888888888888888884,
              "layers": [ { "mode": "hold" } ] })",
         "stepsPerBeat"},
        {R"({ "stepsPerBar": 3e9, "layers": [ { "mode": "hold" } ] })", "stepsPerBar"},
        {R"({ "layers": [ { "mode": "hold", "repeat": -1e12 } ] })", "repeat"},
        {R"({ "gain": 1e39, "layers": [ { "mode": "hold" } ] })", "gain"},
    };
    for (const auto& c : cases) {
        std::string error;
        try {
            AudioProject::FromJson(WithSound(c.sound));
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.named), std::string::npos) << c.sound << ": " << error;
    }
    const auto fine = AudioProject::FromJson(WithSound(
        R"({ "stepsPerBeat": 3, "stepsPerBar": 12.0, "layers": [ { "mode": "hold" } ] })"));
    EXPECT_EQ(fine->events.size(), 1u);
}

}  // namespace
