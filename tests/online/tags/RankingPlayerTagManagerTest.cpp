// The player-tag dialog of the menu against the real web service on loopback.
#include <gtest/gtest.h>

#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "online/OnlineMenuWorld.h"
#include "online/tags/TagRegistration.h"

using Velmora::Tsubaro::RankingPlayerTagManager;

namespace {

// Expected both when the service stops after the start and when it was never reachable. The text
// has to match the dialog's letter for letter, as the tests compare whole strings.
constexpr const char* kNoConnection = "Check your Internet connection!";
constexpr const char* kCannotUse = "You cannot use this player tag";

// Starts the menu as a returning player: "Wolf" is stored on the device and known to the service.
// The helpers go through tags(), which is null once the menu scene is gone, so after a scene
// change a test may use only StoredTag() and the service.
class TagDialog : public OnlineMenuWorld {
protected:
    // Tiger's 900 above Wolf's 500 puts the player's own row second, which the board test reads at
    // index 1. Tiger also serves as the tag that somebody else already holds.
    void Prepare() override {
        RegisterWithScore("Wolf", 500);
        RegisterWithScore("Tiger", 900);
        store().SetString("PlayerTag", "Wolf");
    }
    engine::Text* error() { return tags()->m_errorText; }
    // Reads the message object's own switch, which can be on while the dialog around it is closed.
    // Use Shown() to learn whether the dialog is open.
    bool ErrorShown() { return error()->gameObject().activeSelf(); }
    bool Blocked() { return tags()->m_blocker->activeSelf(); }
    std::string Field() { return tags()->m_playerTag->text(); }
    // Types into the dialog's field and ends the edit, as a player does.
    void Enter(const std::string& tag) {
        // A failed ASSERT in a helper leaves only the helper, so the test goes on with nothing
        // typed and fails again further down.
        ASSERT_TRUE(Click("PlayerTagField"));
        auto& ui = engine::UI::Of(*eng);
        // The field opens holding the stored tag. Emptying it first makes the typed text the whole
        // tag, and lets the empty case submit an empty field.
        tags()->m_playerTag->SetText("");
        ui.TypeText(tag);
        ui.Submit();
    }
    // Runs the game clock through the whole blink sequence, with 0.2 s to spare so that the
    // closing step has run too. Both factors come from the dialog, so retuning the blink leaves
    // the tests valid.
    void BlinkOut() { eng->StepSeconds(tags()->m_numberOfBlinks * tags()->m_blinkDuration + 0.2); }
};

TEST_F(TagDialog, TheStoredTagIsInTheFieldAndTheDialogOpensFromTheMenu) {
    EXPECT_EQ(Field(), "Wolf");
    EXPECT_FALSE(Shown("PlayerTagDialog"));
    ASSERT_TRUE(Click("PlayerTagButton"));
    EXPECT_TRUE(Shown("PlayerTagField"));
    ASSERT_TRUE(Click("PlayerTagDone"));
    EXPECT_FALSE(Shown("PlayerTagDialog"));
}

// Each refusal of the filter: its message, whether it stays, and that nothing was sent.
TEST_F(TagDialog, TagsTheFilterRefusesShowTheirMessageAndSendNothing) {
    const struct {
        const char* what;
        std::string tag;
        std::string message;
        bool stays;
        std::string logged = "";  // names the offensive entry found
    } cases[] = {
        {"empty", "", "Player tag cannot be empty", true},
        {"ñ", "Piñata", kCannotUse, false},
        {"a semicolon", "Kai;Ren", kCannotUse, false},
        {"a double quote", "Kai\"Ren", kCannotUse, false},
        {"an emoji", "Kai🥷", kCannotUse, false},
        {"the reserved name", "Vaq", "If you want VAQ, download it from Google Play Store!", false},
        {"capitals of an offensive word", "SHITHEAD", kCannotUse, false,
         "SHITHEAD por contener shit"},
        {"an allowed word in other casing", "REDBITCH", kCannotUse, false,
         "REDBITCH por contener bitch"},
    };
    ASSERT_TRUE(Click("PlayerTagButton"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts at the end of the loop must cover this tag alone, not the lines of earlier
        // cases.
        log.Clear();
        Enter(c.tag);
        // Checked before any time passes: the refusal has to come from the game itself, with no
        // request started.
        EXPECT_EQ(client().inFlight(), 0u) << "nothing sent";
        EXPECT_TRUE(ErrorShown());
        EXPECT_TRUE(Blocked());
        EXPECT_EQ(error()->text(), c.message);
        EXPECT_EQ(error()->color.r, 1);
        EXPECT_EQ(error()->color.a, 1) << "red at first";
        // Phases alternate between red and clear, starting red. Stepping 0.05 s past one duration
        // lands in the second phase, where alpha is 0.
        eng->StepSeconds(tags()->m_blinkDuration + 0.05);
        EXPECT_EQ(error()->color.a, 0) << "then gone";
        EXPECT_FALSE(Click("SuggestButton")) << "the blocker takes the presses";
        BlinkOut();
        // The next case depends on this as well: while the blocker is up it takes the presses, and
        // Enter() could not click the field.
        EXPECT_FALSE(Blocked());
        EXPECT_EQ(ErrorShown(), c.stays);
        EXPECT_EQ(StoredTag(), "Wolf");
        // Counts every line that names an entry, whichever it is, so a second or a wrong one
        // shows. The exact text is checked after it: the tag as typed, then the entry, as in
        // "SHITHEAD por contener shit".
        int named = 0;
        for (const auto& e : log.entries())
            named += e.text.find("por contener") != std::string::npos;
        EXPECT_EQ(named, c.logged.empty() ? 0 : 1);
        EXPECT_EQ(log.Count(c.logged), c.logged.empty() ? 0 : 1);
    }
}

// Tags the filter lets through go to the service, which takes them.
TEST_F(TagDialog, TagsTheFilterPassesAreRegisteredAndStored) {
    ASSERT_TRUE(Click("PlayerTagButton"));
    // Only white space passes the game's filter, but the service keeps no invisible tag.
    Enter("   ");
    EXPECT_EQ(client().inFlight(), 1u);
    ASSERT_TRUE(Settled());
    // Says only that the blanks themselves were not stored, and leaves open what the service
    // answered.
    EXPECT_NE(StoredTag(), "   ");
    BlinkOut();
    for (const std::string tag : {"vAQ", "Redbitch", "<size=900>X", "Kunoichi ñ"}) {
        SCOPED_TRACE(tag);
        // The one tag in this list that is refused. It shows that a single letter outside the
        // alphabet keeps an otherwise plain tag from being sent.
        if (tag == "Kunoichi ñ") {
            Enter(tag);
            EXPECT_EQ(client().inFlight(), 0u) << "ñ is no letter of the alphabet";
            BlinkOut();
            continue;
        }
        Enter(tag);
        EXPECT_EQ(client().inFlight(), 1u);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(StoredTag(), tag);
        EXPECT_EQ(error()->text(), "Player tag saved!");
        // Success does not raise the blocker, so the next tag can be entered without waiting for
        // the blinking to end.
        EXPECT_FALSE(Blocked());
    }
}

// The service holds "Tiger" and refuses "TIGER", so tags that differ only in casing count as the
// same. With three phases, for example, the message would go red, clear, red and so remain
// readable.
TEST_F(TagDialog, ATakenTagSaysSoAndTheMessageStaysRed) {
    ASSERT_TRUE(Click("PlayerTagButton"));
    Enter("TIGER");  // Tiger's, in other letters
    ASSERT_TRUE(Settled());
    EXPECT_EQ(error()->text(), "Player tag already taken!");
    BlinkOut();
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(error()->color.a, 1) << "an odd number of blinks ends red";
    EXPECT_EQ(StoredTag(), "Wolf");
}

TEST_F(TagDialog, ReSendingTheStoredTagShowsNothing) {
    ASSERT_TRUE(Click("PlayerTagButton"));
    Enter("Wolf");
    EXPECT_EQ(client().inFlight(), 1u) << "sent all the same";
    ASSERT_TRUE(Settled());
    // Gives a late message two frames to appear. Without them the checks below could pass merely
    // because they ran too early.
    Frames(2);
    EXPECT_FALSE(ErrorShown());
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(StoredTag(), "Wolf");
}

// Done sends what was typed and waits for the answer: a refusal stays on the open dialog, an
// acceptance says so before the dialog goes; the next opening shows no earlier message.
TEST_F(TagDialog, DoneShowsTheAnswerToWhatItSent) {
    // The order matters: the refused tag leaves "Wolf" stored, and only then does the second case
    // replace it with "SilentWolf".
    const struct {
        const char* tag;
        const char* message;
        bool closes;
        const char* stored;
    } cases[] = {
        {"TIGER", "Player tag already taken!", false, "Wolf"},
        {"SilentWolf", "Player tag saved!", true, "SilentWolf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        ASSERT_TRUE(Click("PlayerTagButton"));
        EXPECT_FALSE(ErrorShown()) << "nothing left from before";
        // On the second round this also proves that the refused "TIGER" did not linger in the
        // field: opening the dialog put the stored tag back.
        EXPECT_EQ(Field(), StoredTag());
        // Unlike Enter(), this path never submits. The edit is still open when Done is pressed, so
        // that press has to both end the edit and send the tag.
        tags()->m_playerTag->SetText("");
        ASSERT_TRUE(Click("PlayerTagField"));
        engine::UI::Of(*eng).TypeText(c.tag);
        ASSERT_TRUE(Click("PlayerTagDone"));  // ends the edit, which sends the tag
        EXPECT_EQ(client().inFlight(), 1u);
        EXPECT_TRUE(Shown("PlayerTagDialog")) << "up until the answer";
        ASSERT_TRUE(Settled());
        Frames(1);
        EXPECT_TRUE(Shown("PlayerTagDialog"));
        EXPECT_TRUE(ErrorShown());
        EXPECT_EQ(error()->text(), c.message);
        BlinkOut();
        EXPECT_EQ(Shown("PlayerTagDialog"), !c.closes);
        EXPECT_EQ(StoredTag(), c.stored);
        // After a refusal a second Done, with nothing new typed, must close the dialog at once
        // instead of sending the same tag again.
        if (!c.closes) {
            ASSERT_TRUE(Click("PlayerTagDone"));
        }
        EXPECT_FALSE(Shown("PlayerTagDialog"));
    }
}

TEST_F(TagDialog, ATagAcceptedAfterTheMenuWentIsStored) {
    ASSERT_TRUE(Click("PlayerTagButton"));
    Enter("SilentWolf");
    ASSERT_EQ(client().inFlight(), 1u);
    // The dialog that sent the request goes with its scene, so storing the accepted tag cannot
    // depend on it still being there.
    eng->LoadSceneImmediate("GameLevel");
    EXPECT_EQ(tags(), nullptr);
    ASSERT_TRUE(Settled());
    Frames(2);
    EXPECT_EQ(StoredTag(), "SilentWolf");
    EXPECT_EQ(Register("SilentWolf").body, "player tag already exists") << "the service has it";
}

TEST_F(TagDialog, AnAcceptedTagRefreshesTheBoardWithTheNewOwnRow) {
    ASSERT_TRUE(Click("RankingButton"));
    ASSERT_TRUE(FramesUntil([&] { return !board()->fetching(); }));
    ASSERT_EQ(board()->m_currentRows.size(), 2u);
    ASSERT_TRUE(Click("RankingTagButton"));
    Enter("SilentWolf");
    // Waits for the stored tag rather than for Settled(), which could also wait out the board's
    // own request and so miss the moment when it is fetching.
    ASSERT_TRUE(FramesUntil([&] { return StoredTag() == "SilentWolf"; }));
    EXPECT_TRUE(board()->fetching()) << "the board asks again at once";
    ASSERT_TRUE(FramesUntil([&] { return !board()->fetching(); }));
    // Still two rows: the player was renamed, not added a second time, and the 500 points moved to
    // the new name.
    ASSERT_EQ(board()->m_currentRows.size(), 2u);
    EXPECT_EQ(board()->m_currentRows[1]->GetComponent<engine::Text>()->text(),
              "<color=yellow>2. SilentWolf  -  500</color>");
}

TEST_F(TagDialog, WithTheServiceDownARegistrationSaysSo) {
    // Stopped only after the fixture has registered its players, so the registration below is the
    // request that fails.
    m_service->Stop();
    ASSERT_TRUE(Click("PlayerTagButton"));
    Enter("SilentWolf");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(error()->text(), kNoConnection);
    EXPECT_TRUE(Blocked());
    BlinkOut();
    EXPECT_FALSE(ErrorShown());
    EXPECT_EQ(StoredTag(), "Wolf");
}

// Stores no tag of its own, so the start itself has to obtain one.
class FirstStart : public OnlineMenuWorld {};

TEST_F(FirstStart, TheServicesSuggestionIsRegisteredWithNoActionOfThePlayer) {
    ASSERT_TRUE(Settled());
    const std::string tag = StoredTag();
    EXPECT_FALSE(tag.empty());
    EXPECT_EQ(tags()->m_playerTag->text(), tag);
    EXPECT_FALSE(tags()->m_errorText->gameObject().activeSelf());
    EXPECT_EQ(Register(tag).body, "player tag already exists") << "registered on the service";
}

// The first start's registration is still on its way when the player opens the dialog.
class FirstStartSlow : public OnlineMenuWorld {
protected:
    void Prepare() override { m_service->Pause(); }
    // With the service paused no answer arrives, so waiting for the requests to settle at the
    // start could not succeed.
    bool SettleAtStart() override { return false; }
    void TearDown() override {
        // Runs even when a test stopped at a failed ASSERT before its own Resume(), so the base
        // class never tears down against a paused service.
        m_service->Resume();
        OnlineMenuWorld::TearDown();
    }
};

TEST_F(FirstStartSlow, OpeningTheDialogSendsNoSecondRegistration) {
    ASSERT_TRUE(Velmora::Tsubaro::TagRegistration::InFlight());
    const std::size_t asked = client().inFlight();  // the season and the suggestion
    ASSERT_TRUE(Click("PlayerTagButton"));
    Frames(2);
    // An unchanged count means that opening the dialog joined the registration under way. A second
    // one could leave the player with two tags on the service.
    EXPECT_EQ(client().inFlight(), asked) << "the first registration only";
    ASSERT_TRUE(Click("PlayerTagDone"));
    EXPECT_TRUE(Shown("PlayerTagDialog")) << "Done waits for the registration";
    m_service->Resume();
    ASSERT_TRUE(Settled());
    const std::string tag = StoredTag();
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(tags()->m_playerTag->text(), tag);
    EXPECT_EQ(tags()->m_errorText->text(), "Player tag saved!");
    EXPECT_EQ(Register(tag).body, "player tag already exists") << "registered on the service";
    eng->StepSeconds(tags()->m_acceptedHold + 0.1);
    EXPECT_FALSE(Shown("PlayerTagDialog")) << "then closes";
}

class FirstStartOffline : public OnlineMenuWorld {
protected:
    void Prepare() override { m_service->Stop(); }
};

TEST_F(FirstStartOffline, ShowsTheConnectionErrorAndLeavesTheFieldEmpty) {
    ASSERT_TRUE(Settled());
    Frames(1);
    // The dialog is closed at this point, so only the object's own switch can be checked, not
    // whether the player sees the message.
    EXPECT_TRUE(tags()->m_errorText->gameObject().activeSelf());
    EXPECT_EQ(tags()->m_errorText->text(), kNoConnection);
    EXPECT_TRUE(tags()->m_blocker->activeSelf());
    EXPECT_EQ(tags()->m_playerTag->text(), "");
    EXPECT_FALSE(store().HasKey("PlayerTag"));
}

TEST_F(FirstStartOffline, OpeningTheDialogLaterAsksAgainAndSaysSo) {
    ASSERT_TRUE(Settled());
    eng->StepSeconds(tags()->m_numberOfBlinks * tags()->m_blinkDuration + 0.2);
    // The first message must be gone here. Otherwise the one found after opening the dialog could
    // be left over from the start instead of answering a new attempt.
    ASSERT_FALSE(tags()->m_errorText->gameObject().activeSelf());
    // The dialog stays closed at the start: the menu's Play is not covered.
    EXPECT_FALSE(eng->Find("PlayerTagDialog", true)->activeSelf());
    ASSERT_TRUE(Click("PlayerTagButton"));
    ASSERT_TRUE(Settled());
    Frames(1);
    EXPECT_TRUE(eng->Find("PlayerTagDialog", true)->activeInHierarchy());
    EXPECT_TRUE(tags()->m_errorText->gameObject().activeInHierarchy());
    EXPECT_EQ(tags()->m_errorText->text(), kNoConnection);
    EXPECT_FALSE(store().HasKey("PlayerTag"));
}

}  // namespace
