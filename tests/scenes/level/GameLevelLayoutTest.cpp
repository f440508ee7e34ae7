/*
 * Checks the picture of the duel from what the renderer was asked to draw, not from the objects'
 * own positions. The fixture loads the boot scene and then GameLevel, fits the screen to 1080 by
 * 1920 and installs a recording backend that measures text with real fonts. Each case changes the
 * scene, runs a frame to record it, and then compares draw order, colours or boxes through Drawn
 * and backend->calls(). At one canvas unit per pixel, boxes of world sprites and of canvas texts
 * can be compared directly.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../FontMeasured.h"
#include "TestWorld.h"
#include "duel/RegisterController.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "fighters/ScoreIncrementDisplayer.h"
#include "scenes/GameScenes.h"

using namespace Velmora::Tsubaro;
using engine::NullRenderBackend;
using engine::Rect;

namespace {

// The bounds of one recorded draw, kept with the name of its object so that a failure can say
// which thing is out of place.
struct Item {
    std::string name;
    Rect box;
};

// Boxes must run into each other by more than half a unit on both axes. If a ends at x 100, a b
// starting at 99.8 counts as touching, since 100.3 is not below 100, while one starting at 99
// overlaps.
bool Overlap(const Rect& a, const Rect& b) {
    const float e = 0.5f;  // touching boxes do not overlap
    return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height &&
           b.y + e < a.y + a.height;
}

// There is no tolerance here, and shared edges count as inside. The order of the arguments
// matters: the first box has to lie within the second.
bool Inside(const Rect& r, const Rect& in) {
    return r.x >= in.x && r.y >= in.y && r.x + r.width <= in.x + in.width &&
           r.y + r.height <= in.y + in.height;
}

class GameLevelLayout : public TestWorld {
protected:
    void SetUp() override {
        if (!fonts.found())
            GTEST_FAIL()
                << "DejaVu Sans is not installed (fonts-dejavu-core, in scripts/packages.txt)";
        tsubaro::RegisterGameScenes(*eng);
        // The run's persistent objects, then straight into the duel.
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        eng->LoadSceneImmediate("GameLevel");
        Frames(2);
        // One canvas unit per pixel: the picture is the canvas.
        engine::FitScreen(*eng, {1080, 1920});
        backend = &engine::Renderer::Of(*eng).UseBackend<FontMeasured>();
        // The backend only borrows the fonts, which belong to the fixture.
        backend->fonts = fonts.fonts.get();
        backend->recording = true;
    }
    void TearDown() override {
        // The renderer lets go of the backend here, before the fixture's fonts that it points to
        // are destroyed.
        if (eng) engine::Renderer::Of(*eng).SetBackend(nullptr);
    }
    engine::Text* TextNamed(const char* name) {
        return eng->Find(name)->GetComponent<engine::Text>();
    }
    // The boxes of the last frame's draws made for objects of one name.
    std::vector<Item> Drawn(const std::string& name, NullRenderBackend::Kind kind) const {
        std::vector<Item> out;
        // One name can give several boxes: a text may be drawn in several runs, and objects that
        // share a name are all collected. Draws without a source object are skipped.
        for (const NullRenderBackend::Call* c : backend->CallsOf(kind))
            if (c->source && c->source->name == name) out.push_back({name, c->quad.Bounds()});
        return out;
    }

    WindowFonts fonts;
    FontMeasured* backend = nullptr;
};

}  // namespace

TEST_F(GameLevelLayout, TheVignettesShadeTheDuelUnderTheHearts) {
    Frames(1);
    // Gives the index of the first draw made for a name, or -1 if there is none. Later draws go
    // over earlier ones, so a smaller index lies underneath. The ASSERT_GE checks matter because
    // -1 would pass any "drawn before" comparison.
    auto order = [&](const std::string& name) {
        const auto& calls = backend->calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].source && calls[i].source->name == name) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(order("Vignette"), 0);
    ASSERT_GE(order("Heart1"), 0);
    EXPECT_LT(order("Vignette"), order("Heart1"));
    EXPECT_LT(order("Vignette"), order("ScoreText"));
    // The colour is set by hand so that the red vignette is visible without anyone being hurt in
    // the duel.
    eng->Find("RedVignette")->GetComponent<engine::Image>()->color = {1, 0, 0, 0.85f};
    Frames(1);
    ASSERT_GE(order("RedVignette"), 0);
    EXPECT_LT(order("RedVignette"), order("Heart1"));
}

TEST_F(GameLevelLayout, TheTremblingSceneryStillCoversThePicture) {
    // The crazy tap shakes the scenery by up to 0.1 units each way: at every corner of that
    // the sky still covers the picture and the ground its bottom edge.
    eng->Find("Samurai")->SetActive(false);
    engine::Transform& scenery = eng->Find("Scenery")->transform();
    const Rect picture{0, 0, 1080, 1920};
    for (float dx : {-0.1f, 0.1f})
        for (float dy : {-0.1f, 0.1f}) {
            // The four corners are enough, because the boxes move in step with the offset and any
            // smaller shake lies between them.
            scenery.SetLocalPosition({dx, dy, 0});
            Frames(1);
            std::vector<Item> sky = Drawn("Sky", NullRenderBackend::Kind::Sprite);
            ASSERT_EQ(sky.size(), 1u);
            // The picture is the inner box here: it must lie within the sky, not the other way
            // round.
            EXPECT_TRUE(Inside(picture, sky[0].box)) << "shaken by " << dx << ", " << dy;
            // y grows downwards, so the bottom edge is the largest y plus height. Starting from 0
            // also makes the check fail when no ground is drawn.
            float groundBottom = 0;
            for (const Item& g : Drawn("Ground", NullRenderBackend::Kind::Sprite))
                groundBottom = std::max(groundBottom, g.box.y + g.box.height);
            EXPECT_GE(groundBottom, picture.height) << "shaken by " << dx << ", " << dy;
        }
}

TEST_F(GameLevelLayout, TheTimeBarComesFullAndGreenFromItsFirstFrame) {
    engine::GameObject* bar = eng->Find("TimeBar", true);
    // Two actions are watched, because only the second can show a colour or length left over from
    // the first. The count goes up only after an action has passed its checks.
    for (int shown = 0; shown < 2;) {
        int f = 0;
        while (!bar->activeInHierarchy() && f++ < 600) Frames(1);
        ASSERT_TRUE(bar->activeInHierarchy()) << "no action dealt";
        std::vector<const NullRenderBackend::Call*> drawn;
        // The wait ends on the very frame in which the bar becomes active, so these are the draws
        // of its first frame. They are matched by object and not by name.
        for (const NullRenderBackend::Call* c : backend->CallsOf(NullRenderBackend::Kind::Sprite))
            if (c->source == bar) drawn.push_back(c);
        ASSERT_EQ(drawn.size(), 1u);
        const engine::Color c = drawn[0]->color;
        EXPECT_TRUE(c.r < 0.1f && c.g > 0.9f && c.b < 0.1f)
            << "action " << shown << ": " << c.r << ", " << c.g << ", " << c.b;
        ++shown;
        while (bar->activeInHierarchy()) Frames(1);  // this action ends, the next one comes
    }
}

TEST_F(GameLevelLayout, TheTopBarAndTheMarksOfThirtyTurnsStayApartInsideThePicture) {
    eng->Find("Samurai")->SetActive(false);  // no duel: every heart stays
    auto* reg = eng->Find("RegisterBar")->GetComponent<RegisterController>();
    for (int turn = 1; turn <= 30; ++turn) {
        // Turns 3, 6 and so on up to 30 fail, which makes ten failures and twenty successes.
        reg->Register(turn % 3 != 0);  // a failure every third turn
        Frames(25);                    // each drop settles
    }
    // The widest texts the top bar shows, the increment at the peak of its pulse with its badge.
    auto* displayer = eng->Find("ScoreIncrement", true)->GetComponent<ScoreIncrementDisplayer>();
    displayer->Appear(75, true);
    Frames(12);  // the pulse is over; the label stays for half a second
    engine::GameObject* inc = &displayer->gameObject();
    ASSERT_TRUE(inc->activeInHierarchy());
    // The peak scale is set once the pulse has ended, since a running pulse would write its own
    // scale over it.
    inc->transform().SetLocalScale({1.4f, 1.4f, 1});
    TextNamed("RoundText")->SetText("Round 999");
    TextNamed("TurnText")->SetText("Turn: 999");
    TextNamed("SpeedText")->SetText("Time Scale: 2.75");
    TextNamed("ScoreText")->SetText("9999999 points");
    // The boxes below are read from this frame, the first one drawn with the long texts and the
    // larger scale.
    Frames(1);

    const Rect picture{0, 0, 1080, 1920};
    using K = NullRenderBackend::Kind;
    std::vector<Item> hud;
    for (const char* name : {"RoundText", "TurnText", "SpeedText", "ScoreText", "ScoreIncrement"}) {
        // A text may come in several runs and all of them join the list, while each image below
        // must be drawn exactly once.
        std::vector<Item> runs = Drawn(name, K::Text);
        ASSERT_FALSE(runs.empty()) << name << " is not drawn";
        hud.insert(hud.end(), runs.begin(), runs.end());
    }
    for (const char* name : {"FullHealthBonus", "Heart1", "Heart2", "Heart3", "TVScreen"}) {
        std::vector<Item> images = Drawn(name, K::Image);
        ASSERT_EQ(images.size(), 1u) << name;
        hud.push_back(images[0]);
    }
    for (std::size_t i = 0; i < hud.size(); ++i) {
        EXPECT_TRUE(Inside(hud[i].box, picture)) << hud[i].name << " leaves the canvas";
        // Each pair is compared once. Runs of one text are separate entries, so they may not
        // overlap each other either.
        for (std::size_t j = i + 1; j < hud.size(); ++j)
            EXPECT_FALSE(Overlap(hud[i].box, hud[j].box))
                << hud[i].name << " overlaps " << hud[j].name;
    }

    std::vector<Item> marks = Drawn("Mark", K::Sprite), crosses = Drawn("Failed", K::Sprite);
    // The two floors belong together: with every third turn failed, any 15 turns in a row hold
    // exactly 5 failures.
    EXPECT_GE(marks.size(), 15u) << "the last turns are all in view";
    EXPECT_GE(crosses.size(), 5u);
    std::vector<Item> world = marks;
    world.insert(world.end(), crosses.begin(), crosses.end());
    for (const Item& m : world) {
        EXPECT_TRUE(Inside(m.box, picture))
            << m.name << " at x " << m.box.x << " leaves the picture";
        for (const Item& h : hud)
            EXPECT_FALSE(Overlap(m.box, h.box)) << m.name << " under " << h.name;
    }
    // Only crosses are compared with each other here; marks are not held apart from marks or from
    // crosses.
    for (std::size_t i = 0; i < crosses.size(); ++i)
        for (std::size_t j = i + 1; j < crosses.size(); ++j)
            EXPECT_FALSE(Overlap(crosses[i].box, crosses[j].box)) << "crosses run together";
}
