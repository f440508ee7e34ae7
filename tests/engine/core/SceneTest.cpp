/*
 * Checks how scenes replace each other. The fixture registers two small scenes, each a pair of
 * trackers that know one another, and journals their callbacks together with the scene-loaded
 * notice. Tests load at once, at the end of a frame or in the background, then look at the
 * journal, the active scene and the objects left.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"

using namespace engine;

namespace {
struct Tracker : Component {
    Journal* j = nullptr;
    std::string id;
    // The other object of the same scene; OnDisable adds "+peer" only if that one still has its
    // Tracker.
    GameObject* peer = nullptr;
    void Awake() override { j->Add(id + ":Awake"); }
    void OnEnable() override { j->Add(id + ":OnEnable"); }
    void OnDisable() override {
        // Still able to reach the rest of the scene while it unloads.
        j->Add(id + ":OnDisable" + (peer && peer->GetComponent<Tracker>() ? "+peer" : ""));
    }
    void OnDestroy() override { j->Add(id + ":OnDestroy"); }
};
}  // namespace

class Scenes : public TestWorld {
protected:
    void SetUp() override {
        for (std::string name : {"One", "Two"}) {
            // The builder runs anew on each load, long after this loop, so it keeps its own copy
            // of the name. It sets the fields after AddComponent, which works because the trackers
            // do not wake until the scene is built.
            eng->RegisterScene(name, [this, name](Engine& e) {
                auto* a = e.CreateObject(name + "A");
                auto* b = e.CreateObject(name + "B");
                auto* ta = a->AddComponent<Tracker>();
                ta->j = &j;
                ta->id = name + "A";
                ta->peer = b;
                auto* tb = b->AddComponent<Tracker>();
                tb->j = &j;
                tb->id = name + "B";
                tb->peer = a;
            });
        }
        eng->AddSceneLoaded([this](const Scene& s, LoadSceneMode) { j.Add("loaded:" + s.name); });
    }
};

TEST_F(Scenes, LoadTakesEffectAtEndOfFrameUnloadingDisablesAllBeforeDestroyingAny) {
    eng->LoadSceneImmediate("One");
    EXPECT_EQ(j.lines, (std::vector<std::string>{"OneA:Awake", "OneA:OnEnable", "OneB:Awake",
                                                 "OneB:OnEnable", "loaded:One"}));
    j.lines.clear();
    eng->LoadScene("Two");
    EXPECT_TRUE(j.lines.empty());
    EXPECT_EQ(eng->activeScene().name, "One");
    Frames(1);
    // "+peer" on both lines shows that neither tracker was gone while the other was being
    // disabled. The old scene is finished before the new one wakes, and the notice comes last.
    EXPECT_EQ(j.lines,
              (std::vector<std::string>{
                  "OneA:OnDisable+peer", "OneB:OnDisable+peer", "OneA:OnDestroy", "OneB:OnDestroy",
                  "TwoA:Awake", "TwoA:OnEnable", "TwoB:Awake", "TwoB:OnEnable", "loaded:Two"}));
    EXPECT_EQ(eng->activeScene().name, "Two");
    EXPECT_EQ(eng->Find("OneA"), nullptr);
}

TEST_F(Scenes, PersistentObjectsSurviveLoadsWithTheirState) {
    eng->LoadSceneImmediate("One");
    auto* keep = Make("keep");
    auto* child = Make("child", keep);
    DontDestroyOnLoad(child);  // marks its root
    eng->LoadScene("Two");
    Frames(1);
    eng->LoadScene("One");
    Frames(1);
    EXPECT_EQ(eng->Find("keep"), keep);
    EXPECT_EQ(keep->FindChild("child"), child);
}

// The second pass allows activation from the start, so the load must go through without stopping
// at 0.9.
TEST_F(Scenes, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    for (bool allowBeforeHold : {false, true}) {
        eng->LoadSceneImmediate("One");
        auto op = eng->LoadSceneAsync("Two");
        op->allowSceneActivation = allowBeforeHold;
        if (!allowBeforeHold) {
            Frames(10);
            EXPECT_FLOAT_EQ(op->progress, 0.9f);
            EXPECT_FALSE(op->isDone);
            EXPECT_EQ(eng->activeScene().name, "One");
            op->allowSceneActivation = true;
        }
        Frames(4);
        EXPECT_TRUE(op->isDone);
        EXPECT_EQ(eng->activeScene().name, "Two");
    }
}

// A failed load leaves the current scene running and logs exactly one error.
TEST_F(Scenes, UnknownSceneIsAnErrorNotACrash) {
    eng->LoadSceneImmediate("One");
    eng->LoadScene("Nowhere");
    Frames(1);
    EXPECT_EQ(eng->activeScene().name, "One");
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
}
