/*
 * Drives a text input field through simulated clicks, typing and edit keys, and checks its text,
 * its shown form and its notifications. The fixture builds the field with a text child and a
 * placeholder, and its listeners append to `changes` and `ends`, so the tests can check the order
 * and number of calls as well as the final text. Typing needs a Focus call first.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/InputField.h"

using namespace engine;

namespace {
struct InputFieldTest : UIFixture {
    InputFieldTest() {
        auto* o = CentredBox("PlayerTag", {600, 100}, {0, 300});
        field = o->AddComponent<InputField>();
        shown = Make("Text", o)->AddComponent<Text>();
        placeholder = Make("Placeholder", o);
        field->textComponent = shown;
        field->placeholder = placeholder;
        field->onValueChanged.Add([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.Add([this](const std::string& s) { ends.push_back(s); });
    }
    // Clicks the position the box was given, so focus comes through the same press handling that
    // ends an edit elsewhere.
    void Focus() { ui->Click(Screen({0, 300})); }
    InputField* field = nullptr;
    Text* shown = nullptr;
    GameObject* placeholder = nullptr;
    std::vector<std::string> changes, ends;
};
using Texts = std::vector<std::string>;
}  // namespace

TEST_F(InputFieldTest, CharacterLimitCountsCharactersForTypingAndCode) {
    struct Case {
        const char* what;
        int limit;
        Texts typed;
        const char* text;
        Texts changes;
    };
    // With limit 5, "Kai" leaves room for two, so "tos" adds "to" and "x" adds nothing. The
    // refused "x" must not notify, hence two changes.
    const Case cases[] = {
        {"no limit", 0, {"Silent", "Wolf"}, "SilentWolf", {"Silent", "SilentWolf"}},
        {"typing stops at the limit", 5, {"Kai", "tos", "x"}, "Kaito", {"Kai", "Kaito"}},
        {"accents are one character each", 3, {"ñáé€"}, "ñáé", {"ñáé"}},
        {"control characters are dropped", 0, {"a\nb\tc"}, "abc", {"abc"}},
    };
    for (const Case& c : cases) {
        // Resets without a notification, and `changes` is emptied too, so each case starts from
        // nothing.
        field->SetTextWithoutNotify("");
        field->characterLimit = c.limit;
        changes.clear();
        Focus();
        for (const auto& t : c.typed) ui->TypeText(t);
        EXPECT_EQ(field->text(), c.text) << c.what;
        EXPECT_EQ(changes, c.changes) << c.what;
    }
    field->characterLimit = 4;
    field->SetText("Phantom");
    EXPECT_EQ(field->text(), "Phan");
}

TEST_F(InputFieldTest, BackspaceRemovesWholeCharacters) {
    Focus();
    // In UTF-8 this is four bytes but two characters, so one backspace must remove the three bytes
    // of the euro sign together.
    ui->TypeText("5€");
    ui->Backspace();
    EXPECT_EQ(field->text(), "5");
    ui->Backspace();
    // The field is already empty here, so this press must add no fourth entry to `changes`.
    ui->Backspace();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, (Texts{"5€", "5", ""}));
}

TEST_F(InputFieldTest, TheEditEndsOnSubmitOrAPressElsewhere) {
    ui->TypeText("ignored");
    EXPECT_EQ(field->text(), "") << "typing reaches only a focused field";
    Focus();
    EXPECT_TRUE(field->isFocused());
    ui->TypeText("Jade");
    Focus();  // pressing the field again keeps editing
    ui->Submit();
    EXPECT_FALSE(field->isFocused());
    Focus();
    // Puts the caret behind "Jade" so that "Fox" is appended.
    ui->Edit(UI::EditKey::End);
    ui->TypeText("Fox");
    ui->Click(Screen({0, -700}));
    EXPECT_EQ(ends, (Texts{"Jade", "JadeFox"}));
}

TEST_F(InputFieldTest, ShowsTheRawTextWithACaretAndThePlaceholderWhenEmpty) {
    EXPECT_TRUE(placeholder->activeSelf());
    Focus();
    ui->TypeText("<b>x");
    // The caret is part of the shown text only while editing. Rich text is off, so "<b>" appears
    // as typed.
    EXPECT_EQ(shown->text(), "<b>x|");
    EXPECT_FALSE(shown->richText);
    EXPECT_FALSE(placeholder->activeSelf());
    ui->Submit();
    EXPECT_EQ(shown->text(), "<b>x");
    // Switching the object off and on must not give the field focus by itself.
    field->gameObject().SetActive(false);
    field->gameObject().SetActive(true);
    EXPECT_EQ(ui->focused(), nullptr);
}
