/*
 * Checks that the animation files and the sprite sheets drawn in code fit together. One group of
 * tests loads the controllers from the assets folder and compares their states, events, triggers
 * and frame names with tables written here; the other loads the sheets and compares names, sizes
 * and pixels. The two sides meet by sprite name alone, so a renamed sprite or state shows up here
 * as a failed lookup. The sheets can be loaded only after the fixture has registered the game's
 * art.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Debug.h"
#include "engine/render/SpriteSheets.h"
#include "scenes/art/GameArt.h"

using namespace Velmora::Tsubaro;

namespace {

// The name is the file's stem, as in the keys of the table below: "heart" gives
// assets/anim/heart.json under the source directory.
std::string AnimPath(const std::string& name) {
    return std::string(TSUBARO_SOURCE_DIR) + "/assets/anim/" + name + ".json";
}

// Every controller, with the sheets its sprite frames come from.
const std::map<std::string, std::vector<std::string>> kControllers = {
    {"ninja", {kSheetNinja}},
    {"samurai", {kSheetSamurai, kSheetSamuraiSteady}},
    {"samurai_slash1", {kSheetEffects}},
    {"samurai_slash2", {kSheetEffects}},
    {"ninja_hit_fist1", {kSheetEffects}},
    {"ninja_hit_fist2", {kSheetEffects}},
    {"ninja_hit_kickhigh", {kSheetEffects}},
    {"ninja_hit_kicklow", {kSheetEffects}},
    {"ninja_hit_sweep", {kSheetEffects}},
    {"ninja_hit_flurry", {kSheetEffects}},
    {"heart", {kSheetInterface}},
    {"heartbeat", {}},
    {"lightning", {kSheetEffects}},
    {"tree", {kSheetScenery}},
    {"petal", {kSheetScenery}},
    {"vignette", {kSheetScreens}},
    {"tv_static", {kSheetScreens}},
};

// Built anew for each test, so a test can load sheets without regard to what an earlier one did.
// The console is off for the length of the test, and log, being a member, already exists when the
// constructor's body registers the art.
class GameArtTest : public ::testing::Test {
protected:
    GameArtTest() {
        engine::Debug::SetConsole(false);
        RegisterGameArt();
    }
    // Sheets and the console switch are reached through static calls and would outlast the
    // fixture, so both are put back here, also after a failed assertion has ended the test early.
    ~GameArtTest() override {
        engine::SpriteSheets::Unload();
        engine::Debug::SetConsole(true);
    }
    engine::Debug::Capture log;
};

// The names of the functions a state's clip calls, in the clip's own order. An unknown state and a
// state without a clip both give an empty list; as the cases that use this each expect at least
// one event, a misspelt state fails there instead of passing unnoticed.
std::vector<std::string> EventsOf(const engine::AnimatorController& c, const std::string& state) {
    std::vector<std::string> names;
    int i = c.Find(state);
    if (i < 0 || !c.states()[i].clip) return names;
    for (const auto& e : c.states()[i].clip->events()) names.push_back(e.function);
    return names;
}

}  // namespace

TEST_F(GameArtTest, EveryControllerInTheFolderIsKnownAndLoads) {
    // A controller file added without a line in the table would escape the frame check.
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TSUBARO_SOURCE_DIR) + "/assets/anim")) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        EXPECT_TRUE(kControllers.count(entry.path().stem().string())) << entry.path();
    }
    // Together with the lookup above, equal counts make the match one to one: a file without an
    // entry fails the lookup, and an entry without a file leaves the count below the table's 17.
    // Subfolders are not searched.
    EXPECT_EQ(files, static_cast<int>(kControllers.size()));
    for (const auto& [name, sheets] : kControllers) {
        std::shared_ptr<engine::AnimatorController> c;
        // Fatal on a throw, because c would still be null and the next line reads through it.
        ASSERT_NO_THROW(c = engine::AnimatorController::Load(AnimPath(name))) << name;
        EXPECT_FALSE(c->states().empty()) << name;
    }
}

TEST_F(GameArtTest, EverySpriteFrameResolvesInItsSheets) {
    for (const auto& [name, sheets] : kControllers) {
        auto c = engine::AnimatorController::Load(AnimPath(name));
        for (const auto& s : c->states()) {
            ASSERT_TRUE(s.clip) << name << "/" << s.name;
            for (const auto& f : s.clip->frames()) {
                // One of the listed sheets is enough, which is what the samurai needs with its
                // frames spread over two. For heartbeat the list is empty and any_of gives false,
                // so a sprite frame added to that controller fails until a sheet is listed for it.
                bool found = std::any_of(sheets.begin(), sheets.end(), [&](const std::string& sh) {
                    const engine::SpriteSheet* sheet = engine::SpriteSheets::Load(sh);
                    return sheet && sheet->Find(f.sprite);
                });
                EXPECT_TRUE(found) << name << "/" << s.name << ": " << f.sprite;
            }
        }
    }
}

TEST_F(GameArtTest, FighterStatesFollowTheirEnumerations) {
    struct Case {
        std::string file;
        std::vector<std::string> byValue;
    };
    // The position in a list is the value of the State parameter, so the order matters: 3 is
    // "Muerte" for the ninja but "Golpe1" for the samurai, whose "Muerte" is 2. A name inserted in
    // the middle shifts the values of all that follow it.
    const Case cases[] = {
        {"ninja",
         {"Stopped", "Caminar", "Damage", "Muerte", "Fist1", "Fist2", "PatadaAlta", "PatadaBaja",
          "Barrido", "Multifist"}},
        {"samurai",
         {"Stopped", "Caminar", "Muerte", "Golpe1", "Golpe2", "RecibeGolpe", "Bloqueo1", "Bloqueo2",
          "Golpe1CrazyTap", "Golpe2CrazyTap"}},
    };
    for (const Case& k : cases) {
        auto c = engine::AnimatorController::Load(AnimPath(k.file));
        EXPECT_EQ(c->parameter, "State");
        for (int v = 0; v < static_cast<int>(k.byValue.size()); ++v) {
            int i = c->FindByValue(v);
            // Fatal, since a negative result would be used as an index on the next line.
            ASSERT_GE(i, 0) << k.file << " value " << v;
            EXPECT_EQ(c->states()[i].name, k.byValue[v]) << k.file << " value " << v;
        }
    }
}

TEST_F(GameArtTest, ClipsCallTheirOperationsInOrder) {
    struct Case {
        std::string file, state;
        std::vector<std::string> events;
    };
    // Whole lists are compared, so a missing, extra or swapped call fails, and a repeated one
    // counts: a walk has to call Step twice. The times of the events are not compared.
    const Case cases[] = {
        {"ninja", "Caminar", {"Step", "Step"}},
        {"ninja", "Fist1", {"SetHit", "SetContinue"}},
        {"ninja", "Fist2", {"SetHit", "SetContinue"}},
        {"ninja", "PatadaAlta", {"SetHit", "SetContinue"}},
        {"ninja", "PatadaBaja", {"SetHit", "SetContinue"}},
        {"ninja", "Barrido", {"SetHit", "SetContinue"}},
        {"ninja", "Multifist", {"SetCrazyTapHit", "SetCrazyTapHit"}},
        {"ninja", "Muerte", {"FadeOut"}},
        {"samurai", "Caminar", {"Step", "Step"}},
        {"samurai", "Golpe1", {"ActivateSlash1", "SetHit"}},
        {"samurai", "Golpe2", {"ActivateSlash2", "SetHit"}},
        {"samurai", "Golpe1CrazyTap", {"ActivateSlash1", "SetCrazyTapHit"}},
        {"samurai", "Golpe2CrazyTap", {"ActivateSlash2", "SetCrazyTapHit"}},
        {"samurai_slash1", "Slash", {"Deactive"}},
        {"samurai_slash2", "Slash", {"Deactive"}},
        {"ninja_hit_fist1", "NinjaVisualHit", {"DeactiveAfterTime"}},
        {"ninja_hit_flurry", "NinjaVisualHit", {"DeactiveAfterTime"}},
        {"heart", "Lose", {"Destroy"}},
        {"heartbeat", "Beat", {"PlayHeartBeat01", "PlayHeartBeat02"}},
        {"lightning", "Rayo", {"Disappear"}},
    };
    for (const Case& k : cases) {
        auto c = engine::AnimatorController::Load(AnimPath(k.file));
        EXPECT_EQ(EventsOf(*c, k.state), k.events) << k.file << "/" << k.state;
    }
}

TEST_F(GameArtTest, TriggersLeadToTheirClips) {
    struct Case {
        std::string file, from, trigger, to;
    };
    const Case cases[] = {
        {"heart", "Idle", "Failed", "Lose"},        {"heart", "Lose", "Appear", "Appear"},
        {"lightning", "Idle", "Rayo", "Rayo"},      {"tree", "Idle", "Sacudir", "Sacudir"},
        {"vignette", "Idle", "Animate", "Animate"},
    };
    for (const Case& k : cases) {
        auto c = engine::AnimatorController::Load(AnimPath(k.file));
        // The trigger is looked up from one given state. The heart, for one, goes from Idle to
        // Lose on Failed, and from Lose to Appear on Appear.
        int to = c->TriggerTarget(c->Find(k.from), k.trigger);
        ASSERT_GE(to, 0) << k.file << ": " << k.trigger;
        EXPECT_EQ(c->states()[to].name, k.to) << k.file << ": " << k.trigger;
    }
    // The flash objects restart this state by name.
    for (const char* f : {"ninja_hit_fist1", "ninja_hit_fist2", "ninja_hit_kickhigh",
                          "ninja_hit_kicklow", "ninja_hit_sweep", "ninja_hit_flurry"})
        EXPECT_GE(engine::AnimatorController::Load(AnimPath(f))->Find("NinjaVisualHit"), 0) << f;
}

TEST_F(GameArtTest, ColourVariantsNameTheirSpritesLikeTheDefaultSheets) {
    const std::pair<const char*, const char*> pairs[] = {
        {kSheetSamurai, kSheetSamuraiGreen},
        {kSheetSamurai, kSheetSamuraiBlue},
        {kSheetSamuraiSteady, kSheetSamuraiSteadyGreen},
        {kSheetSamuraiSteady, kSheetSamuraiSteadyBlue},
    };
    for (auto [def, variant] : pairs) {
        const engine::SpriteSheet* a = engine::SpriteSheets::Load(def);
        const engine::SpriteSheet* b = engine::SpriteSheets::Load(variant);
        ASSERT_TRUE(a && b) << variant;
        // The loop below walks both sheets with one index, so equal lengths are needed before it
        // starts. It also means the variants must list their sprites in the same order, not just
        // under the same names.
        ASSERT_EQ(a->sprites().size(), b->sprites().size()) << variant;
        ASSERT_FALSE(a->sprites().empty());
        bool recoloured = false;
        for (std::size_t i = 0; i < a->sprites().size(); ++i) {
            const engine::Sprite& x = *a->sprites()[i];
            const engine::Sprite& y = *b->sprites()[i];
            EXPECT_EQ(x.name, y.name) << variant << " #" << i;
            EXPECT_EQ(x.size, y.size) << x.name;
            EXPECT_EQ(x.pivot, y.pivot) << x.name;
            // One differing sprite is enough for the whole sheet, so a sprite that looks the same
            // in both colours does no harm.
            recoloured = recoloured || x.texture->rgba() != y.texture->rgba();
        }
        EXPECT_TRUE(recoloured) << variant << " draws the default colours";
    }
    // The recolouring looks sprites up by name across the sheet pair: names must not repeat.
    std::set<std::string> names;
    for (const char* sheet : {kSheetSamurai, kSheetSamuraiSteady})
        for (const engine::Sprite* s : engine::SpriteSheets::Load(sheet)->sprites())
            EXPECT_TRUE(names.insert(s->name).second) << s->name;
}

TEST_F(GameArtTest, DrawingIsDeterministic) {
    std::map<std::string, std::vector<std::vector<std::uint8_t>>> first;
    for (const std::string& name : GameArtSheets()) {
        const engine::SpriteSheet* s = engine::SpriteSheets::Load(name);
        ASSERT_TRUE(s) << name;
        ASSERT_FALSE(s->sprites().empty()) << name;
        // The pixels are copied, not pointed to, because the sheets are unloaded before the second
        // round of loading compares against them.
        for (const engine::Sprite* sp : s->sprites()) first[name].push_back(sp->texture->rgba());
    }
    engine::SpriteSheets::Unload();
    for (const std::string& name : GameArtSheets()) {
        const engine::SpriteSheet* s = engine::SpriteSheets::Load(name);
        // Fatal on a mismatch, as the loop indexes the first round's list by the second round's
        // count. The pixels are then compared inside EXPECT_TRUE, which keeps a failure from
        // printing whole images.
        ASSERT_EQ(s->sprites().size(), first[name].size()) << name;
        for (std::size_t i = 0; i < s->sprites().size(); ++i)
            EXPECT_TRUE(s->sprites()[i]->texture->rgba() == first[name][i])
                << name << "/" << s->sprites()[i]->name;
    }
}

TEST_F(GameArtTest, SpritesShowSomethingInTheirOwnArea) {
    // A frame drawn outside its cell, or not at all, is an empty rectangle on screen.
    for (const std::string& name : GameArtSheets())
        for (const engine::Sprite* s : engine::SpriteSheets::Load(name)->sprites()) {
            ASSERT_TRUE(s->texture) << s->name;
            // Set by the first pixel with an alpha above 0.2, which also ends both loops; fainter
            // traces do not count as a drawing. The scan covers the sprite's own rectangle, offset
            // to its place in the texture, so ink in a neighbouring cell cannot stand in for it.
            bool ink = false;
            for (int y = 0; y < static_cast<int>(s->textureRect.height) && !ink; ++y)
                for (int x = 0; x < static_cast<int>(s->textureRect.width) && !ink; ++x)
                    ink = s->texture
                              ->GetPixel(static_cast<int>(s->textureRect.x) + x,
                                         static_cast<int>(s->textureRect.y) + y)
                              .a > 0.2f;
            // The first dark vignette frame is the clear rest state on purpose.
            if (s->name != "vignette_dark_0") {
                EXPECT_TRUE(ink) << name << "/" << s->name;
            }
        }
}
