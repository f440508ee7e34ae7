/*
 * Registers player tags and shows the outcome in the dialog. A suggested tag passes from
 * DoGetSuggestedName through Submit to DoSetName, while a typed one enters at SetName and takes
 * the same path from Submit on. The requests run outside this component, so after a wait they look
 * the manager up again and touch the screen only if it still exists. m_closeWhenAnswered carries a
 * postponed Close to whichever answer comes, and TagRegistration tells that one is pending.
 */
#include "online/tags/RankingPlayerTagManager.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/net/HttpAwait.h"
#include "engine/net/HttpClient.h"
#include "engine/tween/TweenService.h"
#include "online/Encryptor.h"
#include "online/StaticData.h"
#include "online/ranking/RankingManager.h"
#include "online/tags/PlayerTagForm.h"
#include "online/tags/TagFilter.h"
#include "online/tags/TagRegistration.h"

namespace Velmora::Tsubaro {

namespace {
constexpr const char* kNoConnection = "Check your Internet connection!";
// Matched against the whole reply, so the text must equal the service's exactly.
constexpr const char* kTaken = "player tag already exists";
}  // namespace

// Open calls this too, so opening the dialog without a stored tag tries the registration again
// unless one is under way. With a stored tag it only fills the input field and sends nothing.
void RankingPlayerTagManager::TryFirstTimeRegister() {
    if (!HasStoredPlayerTag()) {
        // A second one would register from the same empty old tag: two players, one orphaned.
        if (!TagRegistration::InFlight()) StartRequest(DoGetSuggestedName(this));
    } else if (m_playerTag) {
        m_playerTag->SetText(StoredPlayerTag());
    }
}

void RankingPlayerTagManager::Open() {
    // A Done left over from an earlier visit must not close the dialog that is being opened now.
    m_closeWhenAnswered = false;
    if (m_errorText) m_errorText->gameObject().SetActive(false);
    if (m_dialog) m_dialog->SetActive(true);
    TryFirstTimeRegister();
}

void RankingPlayerTagManager::Close() {
    const bool blinking = m_blocker && m_blocker->activeSelf();
    if (blinking) return;  // the refusal of what was just sent is still to be read
    if (TagRegistration::InFlight()) {
        // The answer decides what follows: ShowAccepted closes after a short hold, an unchanged
        // tag closes at once, and ShowError drops the wish so that the refusal can be read.
        m_closeWhenAnswered = true;
        return;
    }
    if (m_dialog) m_dialog->SetActive(false);
}

void RankingPlayerTagManager::ShowAccepted() {
    // A first start's registration in the closed dialog says nothing.
    if (m_dialog && !m_dialog->activeInHierarchy()) return;
    if (m_errorText) {
        m_errorText->gameObject().SetActive(true);
        m_errorText->SetText("Player tag saved!");
        m_errorText->color = engine::Color{0.45f, 0.95f, 0.5f, 1};
    }
    if (!m_closeWhenAnswered) return;
    m_closeWhenAnswered = false;
    // The hold starts only for a postponed Done; otherwise the green message stays and the dialog
    // remains open.
    engine::Sequence hold = engine::Tweens().NewSequence(this);
    hold.AppendInterval(m_acceptedHold);
    hold.OnComplete([this] {
        if (m_dialog) m_dialog->SetActive(false);
    });
}

void RankingPlayerTagManager::GetSuggestedName() {
    StartRequest(DoGetSuggestedName(this));
}

void RankingPlayerTagManager::SetName(const std::string& newName) {
    Submit(this, newName);
}

// Static, so it reaches the client through the current engine rather than through this component's
// game object, which may be gone when a routine submits its suggestion.
void RankingPlayerTagManager::StartRequest(engine::Routine routine) {
    engine::HttpClient::Of(engine::Engine::Current())
        .PersistentOwner()
        .StartRoutine(std::move(routine));
}

void RankingPlayerTagManager::Submit(engine::Weak<RankingPlayerTagManager> self,
                                     const std::string& newName) {
    const TagCheck check = TagFilter::Standard().Check(newName);
    if (check.accepted()) {
        StartRequest(DoSetName(self, newName));
        return;
    }
    if (check.verdict == TagVerdict::OffensiveWord)
        engine::Debug::Log(newName + " por contener " + check.word);
    // An empty tag keeps its message on the dialog; the others vanish after blinking.
    if (RankingPlayerTagManager* me = self.get())
        me->ShowError(std::string(TagVerdictMessage(check.verdict)),
                      check.verdict != TagVerdict::Empty);
}

engine::Routine RankingPlayerTagManager::DoGetSuggestedName(
    engine::Weak<RankingPlayerTagManager> self) {
    // Lives until the routine ends, early exits included, so it still exists while Submit below
    // starts the second request.
    const TagRegistration registering;
    engine::HttpResult reply =
        co_await engine::HttpGet(StaticData::URL_ROOT() + "suggest_name.php");
    if (!reply.answered()) {
        engine::Debug::Log(reply.error);
        if (RankingPlayerTagManager* me = self.get()) me->ShowError(kNoConnection, true);
        co_return;
    }
    // A suggestion that is no ciphertext of ours ends here: nothing shown, nothing registered.
    const std::string suggested = Encryptor::DecryptString(reply.text);
    // The field shows the suggestion before the filter has judged it, so a refusal blinks beside
    // the text it concerns.
    if (RankingPlayerTagManager* me = self.get())
        if (me->m_playerTag) me->m_playerTag->SetText(suggested);
    Submit(self, suggested);
}

engine::Routine RankingPlayerTagManager::DoSetName(engine::Weak<RankingPlayerTagManager> self,
                                                   std::string newName) {
    const TagRegistration registering;
    if (!Encryptor::IsConfigured()) {
        // Without the service's settings there is no service to reach.
        engine::Debug::Log("Player tag: the web service is not configured");
        if (RankingPlayerTagManager* me = self.get()) me->ShowError(kNoConnection, true);
        co_return;
    }
    // The old tag is read when the form is built, so a tag stored while a suggestion was being
    // fetched is the one sent as old.
    const engine::FormFields form = PlayerTagForm(StoredPlayerTag(), newName);
    engine::HttpResult reply =
        co_await engine::HttpPostForm(StaticData::URL_ROOT() + "set_player_tag.php", form);
    if (!reply.answered()) {
        engine::Debug::Log(reply.error);
        if (RankingPlayerTagManager* me = self.get()) me->ShowError(kNoConnection, true);
        co_return;
    }
    // Compared with the tag stored now: another registration may have landed meanwhile.
    if (newName == StoredPlayerTag()) {
        RankingPlayerTagManager* me = self.get();
        if (me && me->m_closeWhenAnswered) {
            me->m_closeWhenAnswered = false;  // nothing changed: nothing to read
            if (me->m_dialog) me->m_dialog->SetActive(false);
        }
        co_return;
    }
    // The unchanged tag has already left above, so sending one's own tag again is not shown as
    // taken. The message stays after its blinking.
    if (reply.text == kTaken) {
        if (RankingPlayerTagManager* me = self.get())
            me->ShowError("Player tag already taken!", false);
        co_return;
    }
    RankingPlayerTagManager* me = self.get();
    if (me && me->m_errorText) me->m_errorText->gameObject().SetActive(false);
    // Stored whether or not the manager still exists, and before the ranking refresh so that the
    // refresh finds the new tag in the settings.
    StorePlayerTag(newName);
    if (me) me->ShowAccepted();
    if (me && me->m_rankingManager && me->m_rankingManager->gameObject().activeInHierarchy())
        me->m_rankingManager->RefreshRanking("Global");
    engine::Debug::Log(reply.text);
}

// The blocker is up from here until the last blink ends, and Close does nothing during that time.
void RankingPlayerTagManager::ShowError(const std::string& error, bool deactivateOnComplete) {
    m_closeWhenAnswered = false;  // the dialog stays to show it
    if (m_blocker) m_blocker->SetActive(true);
    if (m_errorText) {
        m_errorText->gameObject().SetActive(true);
        m_errorText->SetText(error);
    }
    engine::TweenService& tweens = engine::Tweens();
    engine::Sequence blink = tweens.NewSequence(this);
    for (int i = 0; i < m_numberOfBlinks; ++i) {
        // Used as a clock: the value matters to nothing but its own getter and setter, and the
        // visible change is made in OnStart. Seven blinks of 0.4 seconds last 2.8 seconds.
        engine::Tween step = tweens.FloatTo(
            this, [this] { return m_blinkTimer; }, [this](float v) { m_blinkTimer = v; },
            m_blinkDuration, m_blinkDuration);
        // Red on the even steps, gone on the odd ones.
        step.OnStart([this, i] {
            if (m_errorText)
                m_errorText->color =
                    i % 2 == 0 ? engine::Color{1, 0, 0, 1} : engine::Color{0, 0, 0, 0};
        });
        blink.Append(step);
    }
    // Runs once after the last step; lifting the blocker here is what lets Close work again.
    blink.OnComplete([this, deactivateOnComplete] {
        if (deactivateOnComplete && m_errorText) m_errorText->gameObject().SetActive(false);
        if (m_blocker) m_blocker->SetActive(false);
    });
}

}  // namespace Velmora::Tsubaro
