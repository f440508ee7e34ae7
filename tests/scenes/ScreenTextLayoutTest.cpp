#include <gtest/gtest.h>

#include <string>

#include "TestWorld.h"
#include "TextTidy.h"
#include "duel/TimeController.h"
#include "engine/ui/Text.h"
#include "frontend/WaitingDots.h"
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
    void TearDown() override { TextTidy::Detach(eng.get()); }
    void Open(const std::string& scene) {
        eng->LoadSceneImmediate(scene);
        Frames(2);
        if (!tidy.Attach(*eng, GetParam().size)) GTEST_FAIL() << TextTidy::Missing();
    }
    engine::Text* TextOf(const std::string& name) {
        return eng->Find(name, true)->GetComponent<engine::Text>();
    }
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

TEST_P(ScreenTextLayout, TheCreditsWithALongLine) {
    Open("MainMenu");
    eng->Find("CreditsDialog", true)->SetActive(true);
    std::string credits =
        "TSUBARO\n\nMusic and sound by Velmora's Tremendously Longwinded Orchestra "
        "of the Hidden Crimson Moon\nvelmora.example/tsubaro\n";
    // As many lines as the box holds.
    for (int i = 0; i < 16; ++i) credits += "Thanks to every player\n";
    engine::Text* text = TextOf("CreditsText");
    text->SetText(Velmora::Tsubaro::BoundCredits(credits));
    // Its whole way up the screen, as the scroll carries it from 1400 below to 1600 above.
    engine::Transform& t = text->gameObject().transform();
    for (int step = 0; step <= 20; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const engine::Vec3 at = t.localPosition();
        t.SetLocalPosition({at.x, -1400.0f + 150.0f * step, at.z});
        ExpectTidy("CreditsDialog", 1);
        if (HasFailure()) break;
    }
}

TEST_P(ScreenTextLayout, TheSeasonDialogWithTheLongestSeasonName) {
    for (const std::string& season :
         {std::string("2"), kLongestSeason, std::string("The Long Night of the Crimson Moon!")}) {
        SCOPED_TRACE(season);
        LevelAssets::Get().currentSeasonNumber.value = season.substr(0, 32);
        LevelAssets::Get().thisSeasonNumber.value = "1";
        Open("MainMenu");
        eng->Find("SeasonDialog", true)->SetActive(true);
        ASSERT_NE(TextOf("InfoText")->text().find(season.substr(0, 32)), std::string::npos);
        ExpectTidy("SeasonDialog", 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenTextLayout, ::testing::ValuesIn(kWindows), WindowName);
