/*
 * Runs a chain of two web requests: a suggested name is fetched, decrypted and handed to Submit,
 * which starts the registering request only for a name the filter accepts. SetName enters the same
 * chain at Submit. The tag is stored only once the service has answered and has not called it
 * taken, so a failed or refused attempt leaves the stored one as it was.
 */
#include "online/tags/Ranking.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/net/HttpAwait.h"
#include "engine/net/HttpClient.h"
#include "online/Encryptor.h"
#include "online/StaticData.h"
#include "online/tags/PlayerTagForm.h"
#include "online/tags/TagFilter.h"

namespace Velmora::Tsubaro {

namespace {
void StartRequest(engine::Routine routine) {
    engine::HttpClient::Of(engine::Engine::Current())
        .PersistentOwner()
        .StartRoutine(std::move(routine));
}
}  // namespace

void Ranking::TryFirstTimeRegister() {
    if (!HasStoredPlayerTag()) {
        StartRequest(DoGetSuggestedName(this));
    } else if (m_playerTag) {
        m_playerTag->SetText(StoredPlayerTag());
    }
}

void Ranking::GetSuggestedName() {
    StartRequest(DoGetSuggestedName(this));
}

void Ranking::SetName(const std::string& newName) {
    Submit(newName);
}

void Ranking::Submit(const std::string& newName) {
    // Even with the characters unchecked, an empty, reserved or overlong name is refused; those
    // refusals end here without a log line.
    const TagCheck check = TagFilter::Standard().Check(newName, TagFilter::Characters::Unchecked);
    if (check.accepted()) {
        StartRequest(DoSetName(newName));
    } else if (check.verdict == TagVerdict::OffensiveWord) {
        engine::Debug::Log(newName + " por contener " + check.word);
    }
}

engine::Routine Ranking::DoGetSuggestedName(engine::Weak<Ranking> self) {
    engine::HttpResult reply =
        co_await engine::HttpGet(StaticData::URL_ROOT() + "suggest_name.php");
    if (!reply.answered()) {
        engine::Debug::Log(reply.error);
        co_return;
    }
    const std::string suggested = Encryptor::DecryptString(reply.text);
    // The component may have gone during the request, so it is looked up only now; Submit is
    // static and goes on without it.
    if (Ranking* me = self.get())
        if (me->m_playerTag) me->m_playerTag->SetText(suggested);
    Submit(suggested);
}

// Takes the name by value: the routine keeps its own copy across the wait, where a reference to
// the caller's string could dangle.
engine::Routine Ranking::DoSetName(std::string newName) {
    if (!Encryptor::IsConfigured()) {
        engine::Debug::Log("Player tag: the web service is not configured");
        co_return;
    }
    const engine::FormFields form = PlayerTagForm(StoredPlayerTag(), newName);
    engine::HttpResult reply =
        co_await engine::HttpPostForm(StaticData::URL_ROOT() + "set_player_tag.php", form);
    if (!reply.answered() || reply.text == "player tag already exists") {
        // A taken tag is no failure of the request: its description is empty.
        engine::Debug::Log(reply.answered() ? "" : reply.error);
        co_return;
    }
    StorePlayerTag(newName);
    engine::Debug::Log(reply.text);
}

}  // namespace Velmora::Tsubaro
