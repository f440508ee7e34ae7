/*
 * Checks that the lesson panel really covers the menu, both to the eye and to the finger. The
 * fixture records draws at one canvas unit per pixel and opens the lesson with a press on Play, so
 * each of its cases starts with the panel up. Order tells what lies over what, Box tells where
 * things lie, and a raycast tells which object would take a press. The last case runs on the plain
 * menu fixture and reads the dialog cards' colours without opening them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuWorld.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"

using engine::NullRenderBackend;
using engine::Rect;

namespace {

// All four comparisons must hold, so being apart on one axis is enough. With a caption that ends
// at y 340, a finger starting at 339.7 only touches it, and one starting at 339 covers it.
bool Overlap(const Rect& a, const Rect& b) {
    const float e = 0.5f;  // touching boxes do not overlap
    return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height &&
           b.y + e < a.y + a.height;
}

// The menu with the lesson up, its draws recorded one canvas unit per pixel.
class HowToPlayPanelLayout : public MenuWorld {
protected:
    void SetUp() override {
        MenuWorld::SetUp();
        engine::FitScreen(*eng, {1080, 1920});
        backend = &engine::Renderer::Of(*eng).UseBackend<NullRenderBackend>();
        backend->recording = true;
        // The store holds no lesson setting yet, and in that state Play opens the lesson instead
        // of the duel. The assertion below makes sure of it.
        ASSERT_TRUE(Click("PlayButton"));
        Frames(2);
        ASSERT_TRUE(eng->Find("HowToPlayPanel")->activeInHierarchy());
    }
    void TearDown() override {
        if (eng) engine::Renderer::Of(*eng).SetBackend(nullptr);
    }
    // Gives the place of the name's first draw in the last frame, or -1 if it was not drawn. Where
    // the menu and the lesson share a name, such as Title, this finds the one drawn first, which
    // is the lower one.
    int Order(const std::string& name) const {
        const auto& calls = backend->calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].source && calls[i].source->name == name) return static_cast<int>(i);
        return -1;
    }
    // Takes the first draw of the name, as Order does. A name without a draw gives an empty box at
    // the origin, so a caller that relies on the box has to check for that.
    Rect Box(const std::string& name) const {
        for (const NullRenderBackend::Call& c : backend->calls())
            if (c.source && c.source->name == name) return c.quad.Bounds();
        return {};
    }
    NullRenderBackend* backend = nullptr;
};

}  // namespace

TEST_F(HowToPlayPanelLayout, TheCardHidesTheMenuAndTheShadeCoversItAll) {
    Frames(1);
    auto* card = eng->Find("Card")->GetComponent<engine::Image>();
    EXPECT_EQ(card->color.a, 1.0f) << "the menu shows through the card";
    const int shade = Order("HowToPlayPanel");
    ASSERT_GE(shade, 0);
    for (const char* under : {"MusicSliderCaption", "EffectsSliderCaption", "MusicSliderHandle",
                              "ExitButton", "PlayerTagButton", "Title", "SettingsBoard"}) {
        const int at = Order(under);
        // Without this check a missing draw, at -1, would pass as lying under the shade.
        ASSERT_GE(at, 0) << under;
        EXPECT_LT(at, shade) << under << " is drawn over the lesson's shade";
    }
    // Nothing of the settings peeks out below the card.
    const Rect cardBox = Box("Card");
    for (const char* under :
         {"EffectsSliderHandle", "Knob", "EffectsSlider", "MusicSliderHandle"}) {
        // Only the lower edges are compared: a control may stick out above or beside the card,
        // where just the shade lies over it.
        const Rect b = Box(under);
        EXPECT_LE(b.y + b.height, cardBox.y + cardBox.height) << under << " shows below the card";
    }
    // The shade dims the whole picture.
    const Rect all = Box("HowToPlayPanel");
    EXPECT_LE(all.x, 0);
    EXPECT_LE(all.y, 0);
    EXPECT_GE(all.x + all.width, 1080);
    EXPECT_GE(all.y + all.height, 1920);
}

TEST_F(HowToPlayPanelLayout, NothingOfTheMenuTakesAPressWhileTheLessonIsUp) {
    for (const char* name : {"PlayerTagButton", "ExitButton", "RankingButton", "AudioSwitch",
                             "HowToPlayButton", "MusicSlider", "PlayButton"}) {
        engine::GameObject* o = eng->Find(name);
        ASSERT_NE(o, nullptr) << name;
        // The press is aimed at the place where the control is drawn, and the raycast then says
        // what is on top there.
        engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(o->transform().position());
        engine::UI::Hit hit = engine::UI::Of(*eng).Raycast({s.x, s.y});
        ASSERT_NE(hit.object, nullptr) << name;
        // The hit may be the card or something deep inside it, so its parents are climbed to the
        // root in search of the panel.
        bool inPanel = false;
        for (engine::GameObject* p = hit.object; p;
             p = p->transform().parent() ? &p->transform().parent()->gameObject() : nullptr)
            if (p->name == "HowToPlayPanel") inPanel = true;
        EXPECT_TRUE(inPanel) << name << " takes a press over the lesson (" << hit.object->name
                             << ")";
    }
    EXPECT_FALSE(eng->Find("PlayerTagDialog", true)->activeInHierarchy());
    // The result is ignored on purpose, since what counts is that the dialog stays closed, whether
    // or not the click was delivered.
    Click("PlayerTagButton");
    Frames(1);
    EXPECT_FALSE(eng->Find("PlayerTagDialog", true)->activeInHierarchy());
}

TEST_F(HowToPlayPanelLayout, TheFingerLeavesEveryCaptionClear) {
    // Every lesson twice over, demonstrations and the rests between them.
    std::vector<std::string> covered;
    // 840 frames, 14 s at 60 a second, each checked on its own because the finger moves.
    for (int f = 0; f < 60 * 14; ++f) {
        Frames(1);
        const Rect caption = Box("Caption");
        // An empty box from Box would overlap next to nothing and hide a missing caption.
        ASSERT_GT(caption.width, 0);
        for (const char* picture : {"Free", "Pressed"}) {
            // A finger picture that is not drawn in this frame gives -1 and is skipped, which also
            // covers the rests.
            const int at = Order(picture);
            if (at >= 0 && Overlap(Box(picture), caption))
                covered.push_back(
                    backend->calls()[at].source->transform().parent()->parent()->gameObject().name);
        }
    }
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(covered.empty()) << "the finger covers the caption of " << covered.front() << " in "
                                 << covered.size() << " frames";
}

// Every dialog over the menu is a solid card: the menu's labels never show through its text.
TEST_F(MenuWorld, EveryMenuDialogCardIsOpaque) {
    int cards = 0;
    for (const auto& o : eng->objects()) {
        if (o->name != "PlayerTagPanel" && o->name != "Card") continue;
        SCOPED_TRACE(o->name + " under " + (o->parent() ? o->parent()->name : std::string()));
        ++cards;
        EXPECT_EQ(o->GetComponent<engine::Image>()->color.a, 1.0f);
    }
    // The floor keeps the case from passing on nothing if the cards are renamed or no longer
    // built.
    EXPECT_GE(cards, 3) << "the tag dialog, the lesson and the season dialog";
}
