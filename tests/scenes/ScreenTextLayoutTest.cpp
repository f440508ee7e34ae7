/*
 * Opens the splash, the game over menu, the credits and the season dialog with extreme contents,
 * and checks that the drawn texts keep to their boxes and off each other. A test loads its scene
 * through Open, which puts a recording backend in place, then changes the texts and has TextTidy
 * look at the runs under one root object. The checks read draws already recorded, so a frame has
 * to run between a change and its check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "TextTidy.h"
#include "duel/TimeController.h"
#include "engine/ui/Text.h"
#include "frontend/WaitingDots.h"
#include "online/credits/Credits.h"
#include "online/credits/CreditsBound.h"
#include "scenes/GameScenes.h"
#include "scenes/level/LevelAssets.h"
#include "scenes/menu/Splash.h"

using tsubaro::LevelAssets;

namespace {

// The game's screens besides the menu's and the duel's, at one window size, their texts
// measured with the window's fonts.
class ScreenTextLayout : public TestWorld, public ::testing::WithParamInterface<Window> {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
    }
    // The backend set by Open holds a bare pointer to the fonts that tidy owns. The engine belongs
    // to the base class and outlives tidy, so the backend has to go here, while both still exist.
    void TearDown() override { TextTidy::Detach(eng.get()); }
    void Open(const std::string& scene) {
        eng->LoadSceneImmediate(scene);
        Frames(2);
        if (!tidy.Attach(*eng, GetParam().size)) GTEST_FAIL() << TextTidy::Missing();
    }
    engine::Text* TextOf(const std::string& name) {
        return eng->Find(name, true)->GetComponent<engine::Text>();
    }
    // The frame run first draws what the test has just changed. atLeast keeps a blank screen from
    // passing, since without runs there is nothing to leave a box or overlap.
    void ExpectTidy(const std::string& root, std::size_t atLeast) {
        Frames(1);
        tidy.Expect(*eng, root, atLeast);
    }

    TextTidy tidy;
};

// The widest capital, as long as the service lets a season's name be.
const std::string kLongestSeason(32, 'W');

}  // namespace

TEST_P(ScreenTextLayout, TheSplashTitleAndItsWaitingDots) {
    Open(tsubaro::kSplashScene);
    engine::GameObject* dots = eng->Find("WaitingDots", true);
    dots->SetActive(true);
    dots->GetComponent<Velmora::Tsubaro::WaitingDots>()->Show();
    // The title's whole animation and every count of dots.
    for (int f = 0; f < 60 * 4; f += 5) {
        // A turn takes five frames, one before the check and four after it, so f counts frames and
        // 48 turns cover 240 of them.
        SCOPED_TRACE("frame " + std::to_string(f));
        Frames(1);
        engine::GameObject* tagline = eng->Find("Tagline");
        if (!tagline) break;  // on to the menu
        tidy.Expect(tagline->parent(), "the splash", 2);
        Frames(4);
        if (HasFailure()) break;
    }
}

TEST_P(ScreenTextLayout, TheGameOverSummaryWithTheLargestNumbers) {
    Open("GameLevel");
    Velmora::Tsubaro::TimeController::m_rounds = 1000000;
    LevelAssets::Get().currentScore.value = 9999999;
    eng->Find("GameOverMenu", true)->SetActive(true);
    Frames(1);
    EXPECT_EQ(TextOf("FinalScore")->text(), "9999999 points");
    ExpectTidy("GameOverMenu", 6);
}

// As much as the credits lay out: 120 lines in 4096 bytes, a line too long for the box and an
// address too long for a line among them.
std::string FullCredits() {
    using namespace Velmora::Tsubaro;
    std::vector<std::string> lines = {
        "TSUBARO", "",
        "Music and sound by Velmora's Tremendously Longwinded Orchestra of the Hidden Crimson "
        "Moon",
        "https://velmora.example/tsubaro/credits/thanks-to-every-player-of-the-duel"};
    std::size_t bytes = 0;
    for (const std::string& l : lines) bytes += l.size() + 1;
    const std::string filler = "Thanks to every player of the duel, and to you ";
    const std::size_t left = kCreditsMaxLines - 1 - lines.size();
    const std::size_t room = kCreditsMaxBytes - bytes - left - std::string("The end.\n").size();
    for (std::size_t i = 0; i < left; ++i)
        lines.push_back(filler.substr(0, room / left + (i < room % left ? 1 : 0)));
    lines.push_back("The end.");
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

TEST_P(ScreenTextLayout, TheWholeBoundedCreditsScrollInsideTheirFrame) {
    using Velmora::Tsubaro::Credits;
    Open("MainMenu");
    const std::string credits = FullCredits();
    ASSERT_EQ(credits.size(), Velmora::Tsubaro::kCreditsMaxBytes);
    ASSERT_EQ(std::count(credits.begin(), credits.end(), '\n'),
              static_cast<std::ptrdiff_t>(Velmora::Tsubaro::kCreditsMaxLines));
    ASSERT_EQ(Velmora::Tsubaro::BoundCredits(credits), credits) << "laid out whole";
    engine::Text* text = TextOf("CreditsText");
    text->SetText(credits);
    Frames(1);
    auto* screen = eng->FindObjectOfType<Credits>();
    for (int i = 0; i < Credits::kTapsToOpen; ++i) screen->TryActivateCredits();

    // One whole pass, looked at every sixth of a second, until it starts again.
    const engine::Transform& t = text->gameObject().transform();
    std::set<std::string> seen;
    float last = t.localPosition().y;
    for (int step = 0; step < 60 * 6; ++step) {
        SCOPED_TRACE("at " + std::to_string(last));
        ExpectTidy("CreditsDialog", 0);
        if (HasFailure()) break;
        for (const TextTidy::Drawn& run : tidy.RunsUnder(*eng, "CreditsDialog"))
            if (run.text == &text->gameObject()) seen.insert(run.shown);
        Frames(9);
        // A lower y means the scroll has started over. last keeps the higher value on this way
        // out, which the check after the loop relies on; running out of steps leaves the two equal
        // and fails it.
        if (t.localPosition().y < last) break;
        last = t.localPosition().y;
    }
    EXPECT_LT(t.localPosition().y, last) << "the scroll loops";
    EXPECT_TRUE(seen.count("TSUBARO"));
    EXPECT_TRUE(seen.count("The end.")) << "the last line comes into view";
    EXPECT_FALSE(
        seen.count("https://velmora.example/tsubaro/credits/thanks-to-every-player-of-the-duel"))
        << "the address breaks where the box ends";
}

TEST_P(ScreenTextLayout, TheSeasonDialogWithTheLongestSeasonName) {
    for (const std::string& season :
         {std::string("2"), kLongestSeason, std::string("The Long Night of the Crimson Moon!")}) {
        SCOPED_TRACE(season);
        // The cut at 32 changes just the third name, 35 characters long, into "The Long Night of
        // the Crimson Mo". The values are set before Open, so the menu is loaded with them in
        // place.
        LevelAssets::Get().currentSeasonNumber.value = season.substr(0, 32);
        LevelAssets::Get().thisSeasonNumber.value = "1";
        Open("MainMenu");
        eng->Find("SeasonDialog", true)->SetActive(true);
        ASSERT_NE(TextOf("InfoText")->text().find(season.substr(0, 32)), std::string::npos);
        ExpectTidy("SeasonDialog", 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenTextLayout, ::testing::ValuesIn(kWindows), WindowName);
