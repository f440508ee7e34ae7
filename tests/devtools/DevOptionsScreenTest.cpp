/*
 * Drives the difficulty schedule editor through its fields, buttons and methods, and compares what
 * the rows show with the schedule in use, the file written from it and the duel started on it.
 * Each test opens the screen on a schedule, edits rows and saves. A save reads the whole screen
 * and either replaces the schedule in use or refuses, names the bad field and changes nothing.
 * Writing to file comes after a save, because it takes the saved schedule and not the text on
 * screen. The layout tests follow row positions and list height as rows and time fields come and
 * go.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DevOptionsWorld.h"
#include "duel/TimeController.h"
#include "engine/core/NumberText.h"
#include "engine/ui/ScrollContent.h"

using Velmora::Tsubaro::LoadTimeScaleChanges;
using Velmora::Tsubaro::TimeController;
using Velmora::Tsubaro::TimeScaleChange;
using Strings = std::vector<std::string>;

namespace {
// The process id keeps test processes running at the same time from sharing a file.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "/devoptions-" + std::to_string(::getpid()) + "-" + name;
}
}  // namespace

class DevOptions : public DevOptionsWorld {};

TEST_F(DevOptions, FillsOneRowPerEntryWithItsNumbersAsWrittenAndLaysThemOut) {
    Open(Three());
    EXPECT_EQ(screen->m_turnsLimit->text(), "25");
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Row(0)->name, "TimeScaleChangeRow");
    // Compared as text, so 12.5 must show as "12.5" and not with the extra digits a float can
    // print.
    const Strings turns{"1", "5", "10"}, blocks{"0", "12.5", "30"};
    const std::vector<Strings> times{{"1", "1.05", "1.1"}, {"1.25"}, {"1.3", "1.35"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Text(Row(i), "Turn"), turns[i]) << i;
        EXPECT_EQ(Text(Row(i), "BlockProbability"), blocks[i]) << i;
        EXPECT_EQ(Times(Row(i)), times[i]) << i;
        // The add button is a child of the same column as the time fields and has to stay its last
        // child.
        EXPECT_EQ(Row(i)->FindChild("Times")->children().back()->name, "AddTime") << i;
    }
    // Each new row goes half a world unit (96 UI units) below the lowest part of the list,
    // the previous row's divider 724 below its top.
    EXPECT_NEAR(Top(Row(0)), -20, 0.01f);
    // The step from row to row is 724 + 96 = 820, so the tops stand at -20, -840 and -1660. It is
    // the same below row 1 with three time fields as below row 2 with one.
    EXPECT_NEAR(Top(Row(1)), -20 - 724 - 96, 0.01f);
    EXPECT_NEAR(Top(Row(2)), -20 - 2 * 820, 0.01f);
    // A margin of 20, two steps of 820, the last row's 724 and a margin of 20 again: 2404.
    EXPECT_NEAR(ListHeight(), 20 + 2 * 820 + 724 + 20, 0.01f) << "ends at its last row";
    // Added time fields stack under the first, the add button under the last.
    GameObject* column = Row(0)->FindChild("Times");
    // Row 1 has three fields at 0, -125 and -250, which puts its add button at -375.
    for (std::size_t k = 0; k < column->children().size(); ++k)
        EXPECT_NEAR(column->children()[k]->transform().localPosition().y, -125.0f * k, 0.01f) << k;
    Frames(1);
    EXPECT_EQ(Row(2)->FindChild("Number")->GetComponent<engine::Text>()->text(), "Row 3");
}

TEST_F(DevOptions, SavingTheScreenAsFilledKeepsEveryValueAndTheFileReadsBackAsTheScreen) {
    Schedule original = Three();
    Open(original);
    ASSERT_TRUE(screen->SaveChanges()) << Message();
    // Comparing the JSON covers the turns limit and every entry at once.
    EXPECT_EQ(Saved().ToJson(), original.ToJson());

    // Set before the write, so that the output lands in the temp folder.
    screen->m_schedulePath = TempPath("schedule.json");
    ASSERT_TRUE(screen->WriteToFile()) << Message();
    EXPECT_NE(Message().find("Written to"), std::string::npos);
    auto load = LoadTimeScaleChanges(screen->m_schedulePath);
    ASSERT_TRUE(load.ok());
    // From here the file is checked against the screen: each number read back is turned into text
    // again and must equal what its field shows.
    EXPECT_EQ(std::to_string(load.asset.m_turnsLimit), screen->m_turnsLimit->text());
    ASSERT_EQ(load.asset.m_changes.size(), Rows().size());
    for (std::size_t i = 0; i < Rows().size(); ++i) {
        const TimeScaleChange& c = load.asset.m_changes[i];
        EXPECT_EQ(std::to_string(c.m_turn), Text(Row(i), "Turn"));
        // std::to_string would give "12.500000" here; FloatText gives the "12.5" that the field
        // holds.
        EXPECT_EQ(engine::FloatText(c.m_blockProbability), Text(Row(i), "BlockProbability"));
        Strings read;
        for (float s : c.m_timeScales) read.push_back(engine::FloatText(s));
        EXPECT_EQ(read, Times(Row(i)));
    }
    std::filesystem::remove(screen->m_schedulePath);
}

TEST_F(DevOptions, EitherDecimalSeparatorSavesTheSameNumber) {
    Open(Three());
    // Typed with the mouse and keys: a comma in a time scale, a point in the probability.
    Type(TimeFields(Row(0))[1], "1,25");
    Type(Field(Row(0), "BlockProbability"), "12.5");
    Type(Field(Row(0), "Turn"), "2");
    ASSERT_TRUE(Click("SaveButton"));
    ASSERT_EQ(Saved().m_changes.size(), 3u);
    const TimeScaleChange& first = Saved().m_changes[0];
    EXPECT_EQ(first.m_turn, 2);
    EXPECT_EQ(first.m_blockProbability, 12.5f);
    // Only the second scale was typed over, 1.05 becoming 1.25; its neighbours must come through
    // the save unchanged.
    EXPECT_EQ(first.m_timeScales, (std::vector<float>{1.0f, 1.25f, 1.1f}));
    EXPECT_EQ(Saved().m_changes[1].m_timeScales, std::vector<float>{1.25f}) << "shown as 1.25";
    // Whatever separator was typed, the JSON has a point, since a comma there would split one
    // number into two.
    EXPECT_NE(Saved().ToJson().find("[1, 1.25, 1.1]"), std::string::npos) << Saved().ToJson();
}

TEST_F(DevOptions, AnOutOfOrderSaveIsRefusedAndADuelStartedAfterItPlaysTheOldSchedule) {
    Schedule old = Three();
    old.m_changes[0].m_timeScales = {1.5f, 9};  // turns 1 to 4 always draw 1.5
    Open(old);
    // Row 3 goes from turn 10 to turn 2, below row 2's turn 5, so the turns no longer ascend.
    Field(Row(2), "Turn")->SetText("2");  // below the view: typed by code
    EXPECT_FALSE(screen->SaveChanges());
    EXPECT_EQ(Saved().ToJson(), old.ToJson());
    // The refused save must also leave the game with a schedule that a duel can start on.
    EXPECT_TRUE(Schedule::EditableGame().ok());
    EXPECT_NE(Message().find("Not saved"), std::string::npos) << Message();
    EXPECT_NE(Message().find("Row 3, Turn \"2\" comes before row 2's turn 5"), std::string::npos)
        << Message();
    EXPECT_TRUE(
        log.Contains("Difficulty schedule not saved: Row 3, Turn \"2\" comes before row "
                     "2's turn 5: turns must ascend",
                     engine::LogLevel::Error));

    ASSERT_TRUE(Click("DuelButton"));
    Frames(2);
    ASSERT_EQ(eng->activeScene().name, "GameLevel");
    auto* tc = eng->FindObjectOfType<TimeController>();
    ASSERT_NE(tc, nullptr);
    // Compared by address: the duel reads the very schedule the editor saves into, not a copy of
    // it.
    EXPECT_EQ(tc->m_timeScaleChanges, &Saved());
    EXPECT_EQ(tc->m_timeScaleChanges->ToJson(), old.ToJson());
    // One step leads to turn 2, which still belongs to the first entry because the next one begins
    // at turn 5.
    tc->NextTurn();
    EXPECT_EQ(TimeController::m_turn, 2);
    EXPECT_EQ(TimeController::m_timeScale, 1.5f);
}

TEST_F(DevOptions, ASavedScheduleIsWhatTheNextDuelPlays) {
    Open(Three());
    // Row 1 holds 1, 1.05 and 1.1. Setting the first two to 1.7 is enough for a certain result,
    // since the test counts on the last scale of a list not being drawn; the 9 in the test above
    // relies on the same rule.
    Type(TimeFields(Row(0))[0], "1.7");
    Type(TimeFields(Row(0))[1], "1.7");
    Type(screen->m_turnsLimit, "9");
    ASSERT_TRUE(screen->SaveChanges()) << Message();
    screen->TryDuel();
    Frames(2);
    ASSERT_EQ(eng->activeScene().name, "GameLevel");
    auto* tc = eng->FindObjectOfType<TimeController>();
    ASSERT_NE(tc, nullptr);
    // The turns limit travels with the saved schedule too, not just the entries.
    EXPECT_EQ(tc->m_turnsLimit, 9);
    tc->NextTurn();
    EXPECT_EQ(TimeController::m_timeScale, 1.7f);
}

TEST_F(DevOptions, AnEmptyScheduleSavesOneEntryFromTheFirstRow) {
    Schedule empty;
    empty.m_turnsLimit = 25;
    Open(empty);
    // A schedule without entries does not count as usable; the same check passes at the end, once
    // one entry has been saved.
    EXPECT_FALSE(Schedule::EditableGame().ok());
    // For an empty schedule the screen puts in one row with usable values, turn 1 and time scale
    // 1, so a save straight away has something to store.
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Text(Row(0), "Turn"), "1");
    EXPECT_EQ(Times(Row(0)), Strings{"1"});
    ASSERT_TRUE(screen->SaveChanges()) << Message();
    ASSERT_EQ(Saved().m_changes.size(), 1u);
    EXPECT_EQ(Saved().m_changes[0].m_turn, 1);
    EXPECT_EQ(Saved().m_changes[0].m_blockProbability, 0);
    EXPECT_EQ(Saved().m_changes[0].m_timeScales, std::vector<float>{1});
    EXPECT_TRUE(Schedule::EditableGame().ok()) << "the duel can start on it now";
}

TEST_F(DevOptions, AFieldThatDoesNotReadLeavesTheScheduleUntouchedAndIsNamed) {
    const Schedule old = Three();
    Open(old);
    // Leaves a fourth, empty time field in row 1, which is the whole of the first case below.
    ASSERT_TRUE(Click(Row(0)->FindChild("AddTime")));
    ASSERT_EQ(Times(Row(0)), (Strings{"1", "1.05", "1.1", ""}));
    // The edits pile up, as no case puts its field back: by the last one five fields are wrong
    // together. Each new one must still be named, so the screen has to report every unreadable
    // field and not stop at the first. Hex and nan are included because std::strtof accepts both,
    // while the screen must not.
    struct Case {
        const char* what;
        std::function<void()> edit;
        const char* named;
    } cases[] = {
        {"added empty time field", [] {}, "Row 1, time scale 4 \"\" is not a number"},
        {"hex block", [&] { Field(Row(1), "BlockProbability")->SetText("0x10"); },
         "Row 2, BlockProbability \"0x10\" is not a number"},
        {"nan time", [&] { TimeFields(Row(2))[0]->SetText("nan"); },
         "Row 3, time scale 1 \"nan\" is not a number"},
        {"fractional turn", [&] { Field(Row(1), "Turn")->SetText("5.5"); },
         "Row 2, Turn \"5.5\" is not a whole number"},
        {"turns limit", [&] { screen->m_turnsLimit->SetText("lots"); },
         "Turns limit \"lots\" is not a whole number"},
    };
    for (const Case& c : cases) {
        c.edit();
        // Cleared for each case, so the line found below comes from this save.
        log.Clear();
        EXPECT_FALSE(screen->SaveChanges()) << c.what;
        EXPECT_EQ(Saved().ToJson(), old.ToJson()) << c.what;
        EXPECT_NE(Message().find(c.named), std::string::npos) << c.what << "\n" << Message();
        EXPECT_TRUE(log.Contains(std::string("Difficulty schedule not saved: ") + c.named,
                                 engine::LogLevel::Error))
            << c.what;
    }
}

TEST_F(DevOptions, RemovingRowsMovesTheLaterOnesUpAndShrinksTheListOnce) {
    Open(Three());
    // Positions before any removal, the baseline for the checks that follow.
    const float tops[] = {Top(Row(0)), Top(Row(1)), Top(Row(2))};
    const float height = ListHeight();
    // The last row: nothing moves.
    GameObject* last = Row(2);
    screen->RemoveRow(last);
    screen->RemoveRow(last);  // a second click in the same frame does nothing more
    EXPECT_NEAR(Top(Row(0)), tops[0], 0.01f);
    EXPECT_NEAR(Top(Row(1)), tops[1], 0.01f);
    // One step of 820 although RemoveRow ran twice; counting the row again would take off 1640.
    EXPECT_NEAR(ListHeight(), height - 820, 0.01f);
    Frames(1);
    ASSERT_EQ(Rows().size(), 2u);
    ASSERT_TRUE(screen->SaveChanges()) << Message();
    ASSERT_EQ(Saved().m_changes.size(), 2u);
    // The entry of turn 10 went with its row, leaving turns 1 and 5.
    EXPECT_EQ(Saved().m_changes[1].m_turn, 5);

    // A middle row, through its own button: the row below takes its place.
    screen->AddRow();
    // The new row needs a turn above row 2's 5, or the save below would be refused.
    Field(Row(2), "Turn")->SetText("40");
    const float thirdTop = Top(Row(2));
    ASSERT_TRUE(Click(Row(1)->FindChild("RemoveRow")));
    // No frame has run yet, but Row(1) is already the former third row: a removed row drops out of
    // Rows() at once. Its top goes from -1660 to -840.
    EXPECT_NEAR(Top(Row(1)), thirdTop + 820, 0.01f);
    Frames(1);
    ASSERT_TRUE(screen->SaveChanges()) << Message();
    ASSERT_EQ(Saved().m_changes.size(), 2u);
    EXPECT_EQ(Saved().m_changes[1].m_turn, 40);
    // The label follows the row's new place: this row was third when it was added.
    EXPECT_EQ(Row(1)->FindChild("Number")->GetComponent<engine::Text>()->text(), "Row 2");

    // Every row gone: nothing to save.
    screen->RemoveRow(Row(0));
    screen->RemoveRow(Row(0));  // the one left
    EXPECT_FALSE(screen->SaveChanges());
    EXPECT_NE(Message().find("No rows"), std::string::npos) << Message();
    // The refused save keeps the two entries of the last good one.
    EXPECT_EQ(Saved().m_changes.size(), 2u);
}

TEST_F(DevOptions, TimeFieldsPushTheRowsBelowDownAndPullThemBackWhenRemoved) {
    Open(Three());
    const float below = Top(Row(1)), further = Top(Row(2)), height = ListHeight();
    GameObject* add = Row(0)->FindChild("AddTime");
    // The button stands at -375, under the three fields of row 1.
    const float addAt = add->transform().localPosition().y;
    // The button passed in tells the screen which row's column to extend. The new field takes the
    // button's place at -375 and the button goes down to -500.
    GameObject* field = screen->AddTimeRowReturn(add);
    EXPECT_EQ(Row(0)->FindChild("Times")->children().back(), add);
    EXPECT_NEAR(add->transform().localPosition().y, addAt - 125, 0.01f);
    EXPECT_NEAR(field->transform().localPosition().y, addAt, 0.01f);
    // Both rows below move by the same 125, while the list grows by 125 once and not once per row.
    EXPECT_NEAR(Top(Row(1)), below - 125, 0.01f);
    EXPECT_NEAR(Top(Row(2)), further - 125, 0.01f);
    EXPECT_NEAR(ListHeight(), height + 125, 0.01f);
    // A new field starts empty, and an empty field would make the save at the end fail.
    field->FindChild("Time")->GetComponent<engine::InputField>()->SetText("2");

    // The second field goes: the third, the new one and the button move up into its place.
    GameObject* second = Row(0)->FindChild("Times")->children()[1];
    ASSERT_TRUE(Click(second->FindChild("RemoveTime")));
    EXPECT_NEAR(add->transform().localPosition().y, addAt, 0.01f);
    // One field added and one removed cancel out, so the rows and the list are back at their first
    // measurements.
    EXPECT_NEAR(Top(Row(1)), below, 0.01f);
    EXPECT_NEAR(ListHeight(), height, 0.01f);
    Frames(1);
    // 1.05 is gone, and the new 2 keeps its place after 1.1.
    EXPECT_EQ(Times(Row(0)), (Strings{"1", "1.1", "2"}));
    ASSERT_TRUE(screen->SaveChanges()) << Message();
    EXPECT_EQ(Saved().m_changes[0].m_timeScales, (std::vector<float>{1, 1.1f, 2}));
}

TEST_F(DevOptions, AWriteThatCannotHappenSaysSoOnScreen) {
    Schedule broken = Three();
    // The turns now run 10, 5, 1, so the schedule in use is invalid from the start.
    std::swap(broken.m_changes[0], broken.m_changes[2]);
    Open(broken);
    screen->m_schedulePath = TempPath("never.json");
    // Nothing may reach the disk while the schedule in use is invalid; the check below makes sure
    // that no file was created.
    EXPECT_FALSE(screen->WriteToFile()) << "nothing valid was saved yet";
    EXPECT_NE(Message().find("save a valid one first"), std::string::npos) << Message();
    EXPECT_FALSE(std::filesystem::exists(screen->m_schedulePath));

    // Typing 1 and 10 makes the turns 1, 5, 10 again, which is all the save needs; the other
    // values stay in their swapped rows.
    Field(Row(0), "Turn")->SetText("1");
    Field(Row(2), "Turn")->SetText("10");
    ASSERT_TRUE(screen->SaveChanges()) << Message();
    // A plain file where the folder should be: no one, not even root, can write below it.
    const std::string notAFolder = TempPath("not-a-folder");
    // The unnamed stream closes at the end of the statement, so the file is on disk before the
    // screen tries to use it as a folder.
    std::ofstream(notAFolder) << "x";
    screen->m_schedulePath = notAFolder + "/schedule/time_scale_changes.json";
    ASSERT_TRUE(Click("WriteButton"));
    EXPECT_NE(Message().find("Not written, the file is as it was"), std::string::npos) << Message();
    EXPECT_NE(Message().find(notAFolder), std::string::npos) << Message();
    // The log names the folder that could not be created and the system's reason; a plain file in
    // the middle of a path gives "Not a directory".
    EXPECT_TRUE(log.Contains("Difficulty schedule not written: cannot create " + notAFolder +
                                 "/schedule: Not a directory",
                             engine::LogLevel::Error))
        << Message();
    std::filesystem::remove(notAFolder);
}

TEST_F(DevOptions, ANumberOutOfRangeIsRefusedNamingItsRowAndChangesNothing) {
    const Schedule old = Three();
    Open(old);
    const std::string path = TempPath("range.json");
    screen->m_schedulePath = path;
    ASSERT_TRUE(screen->WriteToFile()) << Message();
    // The text the file must still hold after each refused save.
    const std::string written = Saved().ToJson();
    // All three values read as numbers but lie outside their limits: 150 is above 100, 0 below 0.1
    // and 20 above 10. Each field is looked up when its case runs.
    struct Case {
        const char* what;
        std::function<engine::InputField*()> field;
        const char* typed;
        const char* named;
    } cases[] = {
        {"block chance 150", [&] { return Field(Row(1), "BlockProbability"); }, "150",
         "Row 2, BlockProbability \"150\" is out of range: it is a percentage from 0 to 100"},
        {"time scale 0", [&] { return TimeFields(Row(0))[1]; }, "0",
         "Row 1, time scale 2 \"0\" is out of range: time scales run from 0.1 to 10"},
        {"time scale 20", [&] { return TimeFields(Row(2))[0]; }, "20",
         "Row 3, time scale 1 \"20\" is out of range: time scales run from 0.1 to 10"},
    };
    for (const Case& c : cases) {
        engine::InputField* field = c.field();
        const std::string before = field->text();
        field->SetText(c.typed);
        log.Clear();
        ASSERT_TRUE(Click("SaveButton")) << c.what;
        EXPECT_EQ(Saved().ToJson(), old.ToJson()) << c.what;
        EXPECT_NE(Message().find(c.named), std::string::npos) << c.what << "\n" << Message();
        EXPECT_TRUE(log.Contains(std::string("Difficulty schedule not saved: ") + c.named,
                                 engine::LogLevel::Error))
            << c.what;
        // A write after the refusal writes the schedule still in use.
        ASSERT_TRUE(screen->WriteToFile()) << c.what;
        auto load = LoadTimeScaleChanges(path);
        ASSERT_TRUE(load.ok()) << c.what;
        EXPECT_EQ(load.asset.ToJson(), written) << c.what;
        // Put back, so that each case has exactly one bad value on screen.
        field->SetText(before);
    }
    ASSERT_TRUE(Click("DuelButton"));
    Frames(2);
    ASSERT_EQ(eng->activeScene().name, "GameLevel");
    auto* tc = eng->FindObjectOfType<TimeController>();
    ASSERT_NE(tc, nullptr);
    // After three refusals the duel still plays the schedule the screen was opened with.
    EXPECT_EQ(tc->m_timeScaleChanges->ToJson(), old.ToJson());
    std::filesystem::remove(path);
}

TEST_F(DevOptions, ScrolledToTheEndTheListStopsJustBelowItsLastRow) {
    Open(Three());
    auto* scroll = eng->Find("Viewport")->GetComponent<engine::ScrollContent>();
    ASSERT_NE(scroll, nullptr);
    // How far the last row's divider stands above the viewport's bottom, scrolled to the end.
    auto gapBelowLastRow = [&] {
        // An offset far past the end is expected to be held at the end of the list.
        scroll->SetOffset(1e6f);
        Frames(1);
        const engine::Transform& view = scroll->gameObject().transform();
        // In the viewport's own space y falls from 0 at its top, so its bottom is at minus its
        // height.
        const float viewBottom = -engine::UIRect::Of(scroll->gameObject())->size().y;
        GameObject* divider = Rows().back()->FindChild("Divider");
        // The divider's world position brought into viewport space takes the scrolling into
        // account. A positive result means it stands above the bottom edge.
        return view.InverseTransformPoint(divider->transform().position()).y - viewBottom;
    };
    // 20 is the margin the list keeps below its last row.
    EXPECT_NEAR(gapBelowLastRow(), 20, 0.5f);
    // Time fields on the last row move nothing below it: the list must not grow.
    screen->AddTimeRow(Rows().back()->FindChild("AddTime"));
    // Two fields, so that a wrong growth of 125 each would show up as a gap of 270.
    screen->AddTimeRow(Rows().back()->FindChild("AddTime"));
    EXPECT_NEAR(gapBelowLastRow(), 20, 0.5f);
    // Nor a time field on an earlier row, nor added and removed rows.
    screen->AddTimeRow(Row(0)->FindChild("AddTime"));
    // Here the rows below do move down by 125 and the list must grow by as much; growing by less
    // would cut off the last row.
    EXPECT_NEAR(gapBelowLastRow(), 20, 0.5f);
    screen->AddRow();
    screen->AddRow();
    EXPECT_NEAR(gapBelowLastRow(), 20, 0.5f);
    // Row(3) is the first of the two rows just added, so the one after it has to move up as the
    // list shrinks.
    screen->RemoveRow(Row(3));
    EXPECT_NEAR(gapBelowLastRow(), 20, 0.5f);
    screen->RemoveTimeRow(Row(0)->FindChild("Times")->children()[1]);
    EXPECT_NEAR(gapBelowLastRow(), 20, 0.5f);
}
