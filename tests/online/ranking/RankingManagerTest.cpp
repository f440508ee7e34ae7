// The ranking screen of the menu against the real web service on loopback.
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "online/OnlineMenuWorld.h"

using Velmora::Tsubaro::RankingManager;

namespace {

struct Row {
    std::string plain;  // what the board shows
    bool yellow = false;
    bool styled = false;  // any other style (size, bold, colour) in any part of it
};

class RankingBoard : public OnlineMenuWorld {
protected:
    // Reads the rows the board holds through their parsed rich text, so markup that took effect is
    // gone from plain and shows up in the runs instead. A row counts as yellow only if it has runs
    // and each of them is yellow; one run of another look clears the flag. For example
    // "<color=yellow>3. Wolf  -  500</color>" gives plain "3. Wolf  -  500", yellow true and
    // styled false.
    std::vector<Row> Rows() {
        std::vector<Row> out;
        for (engine::GameObject* o : board()->m_currentRows) {
            auto* text = o->GetComponent<engine::Text>();
            const engine::RichText& parsed = text->parsed();
            Row row{parsed.plain, !parsed.runs.empty(), false};
            for (const engine::TextRun& run : parsed.runs) {
                const bool isYellow =
                    run.hasColor && run.color.r == 1 && run.color.g == 1 && run.color.b == 0;
                row.yellow = row.yellow && isYellow;
                row.styled = row.styled || run.size > 0 || run.bold || run.italic ||
                             (run.hasColor && !isYellow);
            }
            out.push_back(row);
        }
        return out;
    }
    std::vector<std::string> Plain() {
        std::vector<std::string> out;
        for (const Row& r : Rows()) out.push_back(r.plain);
        return out;
    }
    float ContentHeight() { return board()->m_content->size().y; }
    bool Loading() { return board()->m_loadingText->activeSelf(); }
    bool ErrorShown() { return board()->m_errorText->gameObject().activeSelf(); }
    // Counts the objects under the content, not the board's own list, so rows that the board
    // dropped from m_currentRows without destroying them would still be found.
    std::size_t ContentChildren() {
        Frames(1);  // destruction lands at the end of the frame
        return board()->m_content->gameObject().children().size();
    }
    // Returns false if the button can't be clicked or the fetch doesn't end. Tests that look at
    // the state during the fetch click the button themselves.
    bool OpenAndWait() {
        if (!Click("RankingButton")) return false;
        return FramesUntil([&] { return !board()->fetching(); });
    }
};

// Five different scores registered from high to low, so the expected order is plain to see. The
// player's own tag is the third, which gives the yellow row ordinary neighbours on both sides.
class FiveOnTheBoard : public RankingBoard {
protected:
    void Prepare() override {
        RegisterWithScore("Tiger", 900);
        RegisterWithScore("Crane", 700);
        RegisterWithScore("Wolf", 500);
        RegisterWithScore("Lotus", 300);
        RegisterWithScore("Raven", 100);
        store().SetString("PlayerTag", "Wolf");
    }
};

TEST_F(FiveOnTheBoard, RowsComeInTheServiceOrderWithTheOwnRowInYellow) {
    ASSERT_TRUE(Click("RankingButton"));
    EXPECT_TRUE(board()->fetching());
    EXPECT_TRUE(Loading()) << "the loading text shows while the list is fetched";
    ASSERT_TRUE(FramesUntil([&] { return !board()->fetching(); }));

    EXPECT_EQ(Plain(),
              (std::vector<std::string>{"1. Tiger  -  900", "2. Crane  -  700", "3. Wolf  -  500",
                                        "4. Lotus  -  300", "5. Raven  -  100"}));
    const auto rows = Rows();
    for (std::size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(rows[k].yellow, k == 2) << rows[k].plain;
    // The raw text shows that the colour tags enclose the whole row, rank and score included, and
    // not just the player's tag.
    EXPECT_EQ(board()->m_currentRows[2]->GetComponent<engine::Text>()->text(),
              "<color=yellow>3. Wolf  -  500</color>");
    // The height is 50 plus 150 for each row: 50 + 5 * 150 = 800 here, and 1550 for the ten local
    // rows. With no rows it is 300.
    EXPECT_FLOAT_EQ(ContentHeight(), 800);
    for (std::size_t k = 0; k < 5; ++k) {
        const engine::Vec3 at = board()->m_currentRows[k]->transform().localPosition();
        EXPECT_FLOAT_EQ(at.x, 50);
        // The first row lies at -50 and each next one 150 lower, so the fifth is at -650, which
        // leaves 150 of the 800 for it.
        EXPECT_FLOAT_EQ(at.y, -50 - 150.0f * k);
    }
    EXPECT_FALSE(Loading());
    EXPECT_FALSE(ErrorShown());
    EXPECT_EQ(board()->m_showing, "Global");
    // The marker and the two alphas tell which tab is chosen: x is 192 for Global and -450 for
    // Local, and the chosen tab has alpha 0.6, the other 0.35.
    EXPECT_FLOAT_EQ(board()->m_selectionIcon->transform().localPosition().x, 192);
    EXPECT_FLOAT_EQ(board()->m_globalButton->color.a, 0.6f);
    EXPECT_FLOAT_EQ(board()->m_localButton->color.a, 0.35f);
}

TEST_F(FiveOnTheBoard, ACaseOnlyDifferenceIsNotTheOwnRow) {
    // Replaces the tag stored by Prepare before the board builds its rows. The comparison with the
    // stored tag is case-sensitive, so "Wolf" is now somebody else.
    store().SetString("PlayerTag", "wolf");
    ASSERT_TRUE(OpenAndWait());
    ASSERT_EQ(Rows().size(), 5u);
    for (const Row& r : Rows()) EXPECT_FALSE(r.yellow) << r.plain;
}

TEST_F(FiveOnTheBoard, TheLocalTabDuringAFetchKeepsItsRowsAndTheReplyOnlyHidesTheLoadingText) {
    // The number before the colon is the score the tab shows, so this entry becomes "1. 1200
    // points". Only two entries are stored; the other eight of the ten rows show 0 points.
    store().SetString("LocalScore_1", "1200:1");
    store().SetString("LocalScore_2", "40:1");
    ASSERT_TRUE(Click("RankingButton"));
    // No frames are awaited between the two clicks, so the global fetch is still running. The
    // local rows need no reply and are there at once.
    ASSERT_TRUE(Click("LocalTab"));
    EXPECT_EQ(Plain().size(), 10u);
    EXPECT_TRUE(Loading());
    ASSERT_TRUE(FramesUntil([&] { return !board()->fetching(); }));
    EXPECT_EQ(Plain().front(), "1. 1200 points");
    EXPECT_EQ(Plain().size(), 10u) << "no global rows added";
    // Had the reply also built its five global rows, the content would hold 15 children.
    EXPECT_EQ(ContentChildren(), 10u);
    EXPECT_FALSE(Loading());
    EXPECT_EQ(board()->m_showing, "Local");
}

// Three requests are started: by the first opening, by the return to the Global tab and by the
// refresh. Only the last may build rows. If an older one did too, the content would hold ten or
// more children, which is why the objects are counted as well as the list.
TEST_F(FiveOnTheBoard, OverlappingFetchesBuildOnlyTheLatestRows) {
    ASSERT_TRUE(Click("RankingButton"));
    ASSERT_TRUE(Click("LocalTab"));
    ASSERT_TRUE(Click("GlobalTab"));
    // Unlike a click on the tab already shown, a refresh fetches again even though Global is
    // showing.
    board()->RefreshRanking("Global");
    ASSERT_TRUE(FramesUntil([&] { return !board()->fetching(); }));
    FramesFor(0.3);  // an older reply, had it been left running, would land by now
    EXPECT_EQ(Plain().size(), 5u);
    EXPECT_EQ(ContentChildren(), 5u);
    EXPECT_FLOAT_EQ(ContentHeight(), 800);
    EXPECT_FALSE(Loading());
}

TEST_F(FiveOnTheBoard, ClosingTheBoardDuringAFetchMakesTheNextOpeningFetchAgain) {
    ASSERT_TRUE(Click("RankingButton"));
    ASSERT_TRUE(board()->fetching());
    ASSERT_TRUE(Click("RankingClose"));
    // Closing in the middle of a fetch marks the board "Invalid", and this is what makes the next
    // opening ask again instead of keeping an empty list.
    EXPECT_EQ(board()->m_showing, "Invalid");
    // Gives the abandoned reply time to land; it must not fill the closed board.
    FramesFor(0.3);
    EXPECT_TRUE(Plain().empty());

    ASSERT_TRUE(Click("RankingButton"));
    EXPECT_TRUE(board()->fetching()) << "opened again, it asks again";
    ASSERT_TRUE(FramesUntil([&] { return !board()->fetching(); }));
    EXPECT_EQ(Plain().size(), 5u);
    EXPECT_FALSE(Loading());

    // A list fetched in full stays: opening again asks nothing.
    ASSERT_TRUE(Click("RankingClose"));
    ASSERT_TRUE(Click("RankingButton"));
    EXPECT_FALSE(board()->fetching());
    EXPECT_EQ(Plain().size(), 5u);
}

TEST_F(FiveOnTheBoard, WithTheServiceDownTheBoardSaysSoAndTriesAgainNextTime) {
    // Stopped before the board opens, so it is the board's own request that fails.
    m_service->Stop();
    ASSERT_TRUE(OpenAndWait());
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(board()->m_errorText->text(), "Check your Internet connection!");
    EXPECT_TRUE(Plain().empty());
    EXPECT_FALSE(Loading());
    EXPECT_FLOAT_EQ(ContentHeight(), 300);
    EXPECT_EQ(board()->m_showing, "Invalid");
    ASSERT_TRUE(Click("RankingClose"));
    ASSERT_TRUE(Click("RankingButton"));
    EXPECT_TRUE(board()->fetching()) << "the failed list is asked for again";
    EXPECT_FALSE(ErrorShown()) << "hidden while the new fetch runs";
}

class EmptyBoard : public RankingBoard {};

// A ranking without rows is still a good reply: m_showing becomes "Global", not "Invalid", and no
// error shows.
TEST_F(EmptyBoard, AnEmptyRankingShowsNoRowsAndHidesTheLoadingText) {
    ASSERT_TRUE(OpenAndWait());
    EXPECT_TRUE(Plain().empty());
    EXPECT_FALSE(Loading());
    EXPECT_FALSE(ErrorShown());
    EXPECT_FLOAT_EQ(ContentHeight(), 300);
    EXPECT_EQ(board()->m_showing, "Global");
}

TEST_F(EmptyBoard, TheLocalTabOfAFreshInstallShowsTenZeros) {
    ASSERT_TRUE(OpenAndWait());
    ASSERT_TRUE(Click("LocalTab"));
    std::vector<std::string> expected;
    for (int k = 1; k <= 10; ++k) expected.push_back(std::to_string(k) + ". 0 points");
    EXPECT_EQ(Plain(), expected);
    EXPECT_FLOAT_EQ(ContentHeight(), 1550);
    EXPECT_FLOAT_EQ(board()->m_selectionIcon->transform().localPosition().x, -450);
    EXPECT_FLOAT_EQ(board()->m_localButton->color.a, 0.6f);

    // Pressing the shown tab does nothing; a refresh rebuilds it.
    engine::GameObject* first = board()->m_currentRows.front();
    ASSERT_TRUE(Click("LocalTab"));
    // Rebuilt rows would read the same, so the objects are compared, not their text. No frame runs
    // between here and the refresh below, and destruction waits for the end of the frame, so a new
    // row can't have the old one's address.
    EXPECT_EQ(board()->m_currentRows.front(), first);
    board()->RefreshRanking("Local");
    EXPECT_NE(board()->m_currentRows.front(), first);
    EXPECT_EQ(Plain(), expected);
}

TEST_F(EmptyBoard, ALocalEntryThatHoldsNoNumberLeavesTheTabEmpty) {
    // "12x" is not a number as a whole. One such entry empties the entire tab, not just its own
    // row, and the 12 in front is not used.
    store().SetString("LocalScore_1", "12x:1");
    ASSERT_TRUE(OpenAndWait());
    ASSERT_TRUE(Click("LocalTab"));
    EXPECT_TRUE(Plain().empty());
    EXPECT_FLOAT_EQ(ContentHeight(), 300);
}

// Tags are the players' own text: markup in them shows as typed and restyles nothing.
class MarkupTags : public RankingBoard {
protected:
    // Each tag would do harm in its own way if taken as markup: an opening size tag that is never
    // closed, a closing tag that could end the own row's yellow early, and an opening bold tag.
    // The player's own tag is the closing one.
    void Prepare() override {
        RegisterWithScore("<size=900>X", 90);
        RegisterWithScore("</color>", 80);
        RegisterWithScore("<b>Kai", 70);
        store().SetString("PlayerTag", "</color>");
    }
};

TEST_F(MarkupTags, ATagWithRichTextMarkupIsShownLiterally) {
    ASSERT_TRUE(OpenAndWait());
    EXPECT_EQ(Plain(), (std::vector<std::string>{"1. <size=900>X  -  90", "2. </color>  -  80",
                                                 "3. <b>Kai  -  70"}));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // A size tag that took effect would give a run with a size above 0, and a bold tag a bold run;
    // both would set styled.
    for (const Row& r : rows) EXPECT_FALSE(r.styled) << r.plain;
    EXPECT_FALSE(rows[0].yellow);
    EXPECT_TRUE(rows[1].yellow) << "the own row stays yellow to its end";
    EXPECT_FALSE(rows[2].yellow);
}

}  // namespace
