/*
 * Checks how animation data is read from JSON and then queried. Clips are sampled by time, with
 * sprites changing in steps and scales in straight ramps; controllers resolve state, clip and
 * trigger names to indices and shared clips. Broken data has to throw while loading, not later
 * during play.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"

using namespace engine;
using nlohmann::json;

TEST(AnimationClip, JsonKeysAreSortedAndSampledAsStepsAndRamps) {
    auto clip = AnimationClip::FromJson(json::parse(R"({
        "name": "Flash",
        "frames": [{"time": 0.25, "sprite": "b"}, {"time": 0, "sprite": "a"},
                   {"time": 0.25, "sprite": "c"}],
        "scale": [{"time": 0.1, "value": [1, 1, 1]}, {"time": 0, "value": [0, 0, 1]}],
        "events": [{"time": 0.3, "function": "DeactiveAfterTime"}]
    })"));
    // The last key is the event at 0.3, after the last frame at 0.25, so events count towards the
    // length.
    EXPECT_FLOAT_EQ(clip.length, 0.3f) << "length defaults to the last key";
    EXPECT_FALSE(clip.loop);
    struct Case {
        double t;
        const char* sprite;
        float scale;
    };
    // Frames at one time keep their written order: the later one wins from then on.
    for (const Case& c : {Case{-1, "a", 0}, Case{0, "a", 0}, Case{0.05, "a", 0.5f},
                          Case{0.25, "c", 1}, Case{9, "c", 1}}) {
        EXPECT_EQ(clip.SpriteAt(c.t), c.sprite) << c.t;
        EXPECT_FLOAT_EQ(clip.ScaleAt(c.t).x, c.scale) << c.t;
        EXPECT_FLOAT_EQ(clip.ScaleAt(c.t).z, 1) << c.t;
    }
    EXPECT_EQ(AnimationClip().SpriteAt(0), "");
}

TEST(AnimationClip, BrokenDataIsRefusedWhenLoaded) {
    const char* cases[] = {
        R"({"length": -1})",
        R"({"scale": [{"time": 0, "value": [1, 1]}]})",
        R"({"frames": [{"time": 0}]})",
    };
    for (const char* text : cases)
        EXPECT_ANY_THROW(AnimationClip::FromJson(json::parse(text))) << text;
}

TEST(AnimatorController, JsonStatesShareNamedClipsAndCheckTheirTargets) {
    // Lose names Idle before Idle is listed, so targets can be resolved only once all states are
    // known.
    auto c = AnimatorController::FromJson(json::parse(R"({
        "default": "Idle",
        "clips": {"still": {"length": 1, "loop": true, "frames": [{"time": 0, "sprite": "s"}]}},
        "states": [
            {"name": "Lose", "clip": {"length": 0.5, "next": "Idle"}},
            {"name": "Idle", "clip": "still", "value": 0, "triggers": {"Failed": "Lose"}},
            {"name": "Also", "clip": "still", "value": 2}
        ],
        "anyState": {"Appear": "Idle"}
    })"));
    EXPECT_EQ(c->parameter, "State");
    EXPECT_EQ(c->DefaultIndex(), c->Find("Idle"));
    EXPECT_EQ(c->FindByValue(2), c->Find("Also"));
    EXPECT_EQ(c->states()[1].clip, c->states()[2].clip) << "a named clip is shared";
    EXPECT_EQ(c->states()[1].clip->name, "still");
    EXPECT_EQ(c->TriggerTarget(c->Find("Idle"), "Failed"), c->Find("Lose"));
    // A trigger without a target from the given state gives -1. Appear works from Lose, which has
    // no triggers of its own, because anyState applies there too.
    EXPECT_EQ(c->TriggerTarget(c->Find("Also"), "Failed"), -1) << "only Idle takes Failed";
    EXPECT_EQ(c->TriggerTarget(c->Find("Lose"), "Appear"), c->Find("Idle"));

    const char* broken[] = {
        R"({"states": [{"name": "A", "clip": "missing"}]})",
        R"({"states": [{"name": "A", "triggers": {"T": "Nowhere"}}]})",
        R"({"states": [{"name": "A", "clip": {"length": 1, "next": "Nowhere"}}]})",
        R"({"states": [{"name": "A"}], "anyState": {"T": "Nowhere"}})",
        R"({"default": "Nowhere", "states": [{"name": "A"}]})",
    };
    for (const char* text : broken)
        EXPECT_THROW(AnimatorController::FromJson(json::parse(text)), std::invalid_argument)
            << text;
    // A missing file throws a different type from bad content: invalid_argument is a logic_error,
    // so a handler for runtime_error does not catch it.
    EXPECT_THROW(AnimatorController::Load("/nonexistent/anim.json"), std::runtime_error);
}

TEST(AnimationClipTest, AFrameHintNeverChangesTheAnswer) {
    // Times with a tie and a first key after zero: every hint gives what the search gives.
    AnimationClip clip;
    // Four frames have indices 0 to 3, so hint 4 lies one past the end and must be tolerated as
    // well.
    clip.AddFrame(0.25f, "a").AddFrame(0.5f, "b").AddFrame(0.5f, "c").AddFrame(0.75f, "d");
    for (double t : {0.0, 0.25, 0.3, 0.5, 0.6, 0.75, 2.0})
        for (std::size_t hint = 0; hint < 5; ++hint)
            EXPECT_EQ(clip.FrameIndexAt(t, hint), clip.FrameIndexAt(t)) << t << " hint " << hint;
}
