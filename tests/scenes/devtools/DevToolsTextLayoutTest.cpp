/*
 * Lays out the schedule editor, the sign-up form and the vibration maker with awkwardly long
 * contents, once for each window in kWindows, and has TextTidy judge the result. A case first
 * calls its fixture's OpenTidy, which loads the screen and attaches tidy at the window's size,
 * then changes fields or presses buttons, and calls ExpectTidy after each change. Attaching has to
 * come before the first ExpectTidy, and TearDown detaches from the same engine. The maker's
 * fixture also owns a loopback server, so its sends can be tried both with and without a service.
 */
#include <gtest/gtest.h>

#include <string>

#include "../TextTidy.h"
#include "devtools/DevOptionsWorld.h"
#include "devtools/VibrationMakerController.h"
#include "engine/net/LoopbackServer.h"
#include "engine/net/NetFixture.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

using engine::GameObject;
using Velmora::Tsubaro::VibrationMakerController;

namespace {

// The schedule editor at one window size.
class DevOptionsTextLayout : public DevOptionsWorld, public ::testing::WithParamInterface<Window> {
protected:
    void OpenTidy(const Schedule& schedule) {
        Open(schedule);
        if (!tidy.Attach(*eng, GetParam().size)) GTEST_FAIL() << TextTidy::Missing();
    }
    void TearDown() override { TextTidy::Detach(eng.get()); }
    void ExpectTidy() {
        // The frame lets texts changed since the last draw be laid out and drawn before tidy looks
        // at them.
        Frames(1);
        tidy.Expect(*eng, "Canvas", 12);
    }
    TextTidy tidy;
};

// The sign-up and the vibration maker at one window size, with the service on loopback.
class MakerTextLayout : public NetWorld, public ::testing::WithParamInterface<Window> {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        tsubaro::RegisterDevScenes(*eng);
    }
    void TearDown() override { TextTidy::Detach(eng.get()); }
    void OpenTidy(const std::string& scene) {
        eng->LoadSceneImmediate(scene);
        Frames(2);
        if (!tidy.Attach(*eng, GetParam().size)) GTEST_FAIL() << TextTidy::Missing();
    }
    void ExpectTidy(const std::string& root, std::size_t atLeast) {
        Frames(1);
        tidy.Expect(*eng, root, atLeast);
    }
    TextTidy tidy;
    // The lambda ignores the request and answers 200 with an empty body, so every send that
    // reaches the service gets the same reply.
    LoopbackServer service{[](const std::string&) -> std::optional<std::string> {
        return LoopbackServer::Response(200, "OK", "");
    }};
};

// A name as long as a tester would type it, of the widest capital.
const std::string kLongName(30, 'W');

}  // namespace

TEST_P(DevOptionsTextLayout, RowsWithManyTimesAndTheirNumbers) {
    Schedule s = Three();
    // Six digits, five time scales in one row and a probability with two decimals fill the columns
    // far more than ordinary values do.
    s.m_turnsLimit = 999999;
    s.m_changes[0].m_timeScales = {1.0f, 1.05f, 1.1f, 1.15f, 1.2f};
    s.m_changes[1].m_turn = 999999;
    s.m_changes[1].m_blockProbability = 99.99f;
    OpenTidy(s);
    ExpectTidy();
    // The last rows scrolled into view.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(Click("AddRowButton"));
    engine::UIRect* list = screen->m_timeScaleChangesContent;
    // The list is moved directly instead of being dragged, by an offset that grows with its
    // height: a ListHeight() of 2000 gives 850. It is computed after the nine rows are added,
    // because they change the height.
    list->SetAnchoredPosition({0, ListHeight() - 1150});
    ExpectTidy();
}

TEST_P(DevOptionsTextLayout, EveryMessageFitsTheFooter) {
    OpenTidy(Three());
    // Something wrong in every field a row has, and in the limit.
    screen->m_turnsLimit->SetTextWithoutNotify("twenty-five turns");
    // The texts go in without a change notification, so the Save below is what has to deal with
    // them.
    for (GameObject* row : Rows()) {
        Field(row, "Turn")->SetTextWithoutNotify("first of all");
        Field(row, "BlockProbability")->SetTextWithoutNotify("-250.5");
        for (engine::InputField* f : TimeFields(row)) f->SetTextWithoutNotify("quick");
    }
    ASSERT_TRUE(Click("SaveButton"));
    ExpectTidy();
    EXPECT_NE(Message().find("Not saved"), std::string::npos) << Message();

    // Opening again replaces the wrong texts with a valid schedule, so the next messages come from
    // a save and a write, not from the field checks.
    OpenTidy(Three());
    screen->m_schedulePath =
        "/home/a-developer-with-a-long-name/.local/share/tsubaro/schedules/"
        "difficulty-schedule-for-the-next-season-of-the-game.json";
    ASSERT_TRUE(Click("SaveButton"));
    ExpectTidy();
    ASSERT_TRUE(Click("WriteButton"));
    ExpectTidy();
    // /dev/null is a device and not a folder, so no file can be created under it, whatever rights
    // the test runs with.
    screen->m_schedulePath = "/dev/null/a-schedule-that-no-folder-can-hold.json";
    ASSERT_TRUE(Click("WriteButton"));
    EXPECT_NE(Message().find("Not written"), std::string::npos) << Message();
    ExpectTidy();
}

TEST_P(MakerTextLayout, TheSignUpFormWithItsNotice) {
    OpenTidy(tsubaro::kSignUpScene);
    ASSERT_TRUE(eng->Find("SignUpCanvas"));
    // The second argument lets Find return an object that is inactive, as the notice may be until
    // it is shown here.
    eng->Find("Advertisement", true)->SetActive(true);
    eng->Find("User")->GetComponent<engine::InputField>()->SetTextWithoutNotify(kLongName);
    ExpectTidy("SignUpCanvas", 6);
}

TEST_P(MakerTextLayout, TheMakerWithItsRowsProgressAndNotices) {
    // The name is stored before the scene loads, so that it is already there for whatever reads it
    // while the scene starts.
    eng->settings().SetString("USER", kLongName);
    OpenTidy(tsubaro::kVibrationMakerScene);
    auto* maker = eng->FindObjectOfType<VibrationMakerController>();
    ASSERT_NE(maker, nullptr);
    // An empty root stands for the offline case, as in the loop at the end.
    maker->m_urlRoot.clear();
    // The first notice: nothing to send.
    maker->SendData(1);
    ExpectTidy("Advertisement", 2);
    maker->m_advertisement->SetActive(false);

    // Twelve rows of the longest duration, the first ones in view, vibrating and pausing.
    for (int i = 0; i < 12; ++i) {
        maker->AddNewClip();
        Frames(1);
        // The row's controls are reached by position, 1 for the slider and 2 for the toggle, so
        // this depends on the child order of the row. Twelve sliders at 2 add up to the 24 s of
        // the test below.
        maker->m_clips.back()->children()[1]->GetComponent<engine::Slider>()->SetValue(2);
        maker->m_clips.back()->children()[2]->GetComponent<engine::Toggle>()->SetIsOn(i % 2 == 0);
    }
    ExpectTidy("Canvas", 20);
    // A test of 24 s: its progress numbers and what it says.
    maker->TestVibration();
    // That is 300 frames, 5 s at 60 a second, so the 24 s test is still under way and its progress
    // shows partial numbers.
    Frames(60 * 5);
    ExpectTidy("Canvas", 20);

    // What every send says, with the online features off and on.
    for (bool online : {false, true}) {
        maker->m_urlRoot = online ? service.Url("") : "";
        for (int action = 1; action <= 4; ++action) {
            SCOPED_TRACE((online ? "online, action " : "offline, action ") +
                         std::to_string(action));
            maker->SendData(action);
            // A reply may take several frames to arrive, so the case waits for the notice and not
            // for a fixed time.
            ASSERT_TRUE(FramesUntil([&] { return maker->m_infoDone->activeSelf(); }));
            ExpectTidy("InfoDone", 2);
            // Left active, the notice would satisfy the next wait at once, and the layout of the
            // previous message would be checked again.
            maker->m_infoDone->SetActive(false);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DevOptionsTextLayout, ::testing::ValuesIn(kWindows), WindowName);
INSTANTIATE_TEST_SUITE_P(Windows, MakerTextLayout, ::testing::ValuesIn(kWindows), WindowName);
