#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../TextTidy.h"
#include "MenuWorld.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "online/ranking/RankingManager.h"

using engine::NullRenderBackend;
using engine::Rect;
using engine::Vec2;

namespace {

// The longest tag the service takes: 128 bytes, here of the widest capital.
const std::string kLongestTag(128, 'W');
// The longest the tag field lets a player type.
const std::string kLongestTyped(30, 'W');

// The menu at one window size, its draws recorded and its texts measured with the window's
// fonts.
class MenuTextLayout : public MenuWorld, public ::testing::WithParamInterface<Window> {
protected:
    void SetUp() override {
        MenuWorld::SetUp();
        if (!tidy.Attach(*eng, GetParam().size)) GTEST_FAIL() << TextTidy::Missing();
        backend = tidy.backend;
    }
    void TearDown() override { TextTidy::Detach(eng.get()); }
    // A tag of its own: no first registration blinks its error over the dialog.
    void Prepare() override { store().SetString("PlayerTag", "Kai"); }

    // Every run inside its own text's box, and no two texts over each other.
    void ExpectTidy(const std::string& root, std::size_t atLeast) {
        Frames(1);
        tidy.Expect(*eng, root, atLeast);
    }

    Velmora::Tsubaro::RankingManager* board() {
        return eng->Find("RankingScreen", true)->GetComponent<Velmora::Tsubaro::RankingManager>();
    }
    // A global row as the board writes it, from its own template.
    void AddRow(int index, const std::string& text) {
        auto* b = board();
        engine::GameObject* row =
            engine::Instantiate(b->m_globalRankingBaseRow, &b->m_content->gameObject());
        row->GetComponent<engine::Text>()->SetText(text);
        engine::UIRect::Of(*row)->SetAnchoredPosition({50, -50 - 150.0f * index});
        b->m_currentRows.push_back(row);
    }

    TextTidy tidy;
    FontMeasured* backend = nullptr;
};

}  // namespace

TEST_P(MenuTextLayout, TheMenuAndTheLocalBoard) {
    ExpectTidy("Canvas", 6);
    ASSERT_TRUE(Click("RankingButton"));
    board()->ShowRanking("Local");
    ExpectTidy("RankingScreen", 10);
}

TEST_P(MenuTextLayout, GlobalRowsKeepToOneLineWhateverTheTag) {
    ASSERT_TRUE(Click("RankingButton"));
    board()->ShowRanking("Local");
    board()->DeleteCurrentRows();
    const std::string tags[] = {"Kai", std::string(18, 'M'), kLongestTyped, kLongestTag,
                                "Silent Wolf of the Hidden Crimson Moon"};
    int k = 0;
    for (const std::string& tag : tags) {
        const std::string line = std::to_string(k + 1) + ". " + tag + "  -  9999999";
        AddRow(k, k % 2 ? "<color=yellow>" + line + "</color>" : line);
        ++k;
    }
    ExpectTidy("RankingScreen", 5);
    for (const engine::GameObject* row : board()->m_currentRows) {
        auto* text = const_cast<engine::GameObject*>(row)->GetComponent<engine::Text>();
        EXPECT_EQ(text->Layout(*backend).lineCount(), 1) << text->text();
    }
}

TEST_P(MenuTextLayout, TheTagDialogWithTheLongestTag) {
    ASSERT_TRUE(Click("PlayerTagButton"));
    Frames(1);
    ASSERT_TRUE(eng->Find("PlayerTagDialog"));
    auto* field = eng->Find("PlayerTagField")->GetComponent<engine::InputField>();
    field->SetTextWithoutNotify(kLongestTyped);
    ExpectTidy("PlayerTagDialog", 4);
    ASSERT_TRUE(Click("PlayerTagField"));
    ASSERT_TRUE(field->isFocused());
    ExpectTidy("PlayerTagDialog", 4);
}

TEST_P(MenuTextLayout, EveryTagErrorFitsTheDialog) {
    ASSERT_TRUE(Click("PlayerTagButton"));
    Frames(1);
    engine::GameObject* error = eng->Find("PlayerTagError", true);
    error->SetActive(true);
    for (const char* message : {"If you want VAQ, download it from Google Play Store!",
                                "You cannot use this player tag", "Check your Internet connection!",
                                "Player tag cannot be empty", "Player tag already taken!"}) {
        SCOPED_TRACE(message);
        auto* text = error->GetComponent<engine::Text>();
        text->SetText(message);
        ExpectTidy("PlayerTagDialog", 4);
        EXPECT_EQ(text->Layout(*backend).lineCount(), 1);
    }
}

TEST_P(MenuTextLayout, EveryLessonAndEveryStepOfItsTitle) {
    ASSERT_TRUE(Click("PlayButton"));
    Frames(1);
    ASSERT_TRUE(eng->Find("HowToPlayPanel"));
    // Every lesson's caption, and the title with each of its letters enlarged in turn.
    for (int f = 0; f < 60 * 12; f += 5) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ExpectTidy("HowToPlayPanel", 4);
        Frames(4);
        if (HasFailure()) break;
    }
}

TEST_P(MenuTextLayout, NoLessonCaptionLeavesAWordAlone) {
    ASSERT_TRUE(Click("PlayButton"));
    Frames(1);
    std::vector<std::string> seen;
    for (int f = 0; f < 60 * 12; ++f) {
        Frames(1);
        engine::GameObject* caption = eng->Find("Caption");
        ASSERT_NE(caption, nullptr);
        auto* text = caption->GetComponent<engine::Text>();
        if (std::find(seen.begin(), seen.end(), text->text()) != seen.end()) continue;
        seen.push_back(text->text());
        const engine::TextLayout& layout = text->Layout(*backend);
        EXPECT_EQ(layout.lineCount(), 1) << "\"" << text->text() << "\" breaks its line";
    }
    EXPECT_EQ(seen.size(), 5u) << "every lesson came by";
}

TEST_P(MenuTextLayout, TheTitleLineStaysPutWhileItsLettersSwell) {
    ASSERT_TRUE(Click("PlayButton"));
    // The title with no letter enlarged, then with each in turn: the letters before the
    // enlarged one stay where they were, and the line's foot does not move.
    auto* title = eng->Find("Title", false);
    ASSERT_NE(title, nullptr);
    const engine::GameObject* lessonTitle = nullptr;
    for (const NullRenderBackend::Call* c :
         (Frames(1), backend->CallsOf(NullRenderBackend::Kind::Text)))
        if (c->source->name == "Title" && TextTidy::Under(c->source, eng->Find("HowToPlayPanel")))
            lessonTitle = c->source;
    ASSERT_NE(lessonTitle, nullptr);
    auto runs = [&] {
        std::vector<Rect> out;
        for (const NullRenderBackend::Call* c : backend->CallsOf(NullRenderBackend::Kind::Text))
            if (c->source == lessonTitle) out.push_back(c->quad.Bounds());
        return out;
    };
    float left = 0, foot = 0;
    bool plainSeen = false;
    for (int f = 0; f < 60 * 4; ++f) {
        Frames(1);
        std::vector<Rect> r = runs();
        ASSERT_FALSE(r.empty());
        if (r.size() == 1) {
            left = r[0].x;
            foot = r[0].y + r[0].height;
            plainSeen = true;
            continue;
        }
        if (!plainSeen) continue;
        // The first run is the plain letters before the enlarged one, or the enlarged first.
        const Rect& last = r.back();
        EXPECT_NEAR(last.y + last.height, foot, 1.0f) << "frame " << f;
        if (r.size() == 3) {
            EXPECT_NEAR(r[0].x, left, 1.0f) << "frame " << f;
        }
    }
    EXPECT_TRUE(plainSeen);
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuTextLayout, ::testing::ValuesIn(kWindows), WindowName);
