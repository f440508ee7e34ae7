#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace Velmora::Tsubaro {

class RankingManager;

// The player-tag dialog and the owner of the tag: a first start registers the web service's
// suggestion; later tags, typed or suggested, pass the name filter and then the service.
// Refusals blink in red while a blocker covers the dialog; an accepted tag says so in green.
// Done closes the dialog only once what was sent has its answer, so the player sees it.
//
// The requests run on the HTTP client's persistent owner: a tag the service accepts is stored
// even when the dialog or the whole menu has gone by then; only the screen is left alone.
class RankingPlayerTagManager : public engine::Component {
public:
    engine::InputField* m_playerTag = nullptr;
    engine::Text* m_errorText = nullptr;
    engine::GameObject* m_blocker = nullptr;
    int m_numberOfBlinks = 7;
    float m_blinkDuration = 0.4f;
    RankingManager* m_rankingManager = nullptr;
    // The dialog that Open shows and Close hides.
    engine::GameObject* m_dialog = nullptr;
    // How long "Player tag saved!" shows before a Done that waited for it closes the dialog.
    float m_acceptedHold = 1.2f;

    void Start() override { TryFirstTimeRegister(); }

    // Shows the dialog with the stored tag and no message of an earlier visit.
    void Open();
    // Done: closes at once, unless a refusal is blinking or a registration is on its way; the
    // dialog then closes once the service has accepted, and stays to show a refusal.
    void Close();

    void TryFirstTimeRegister();
    void GetSuggestedName();
    void SetName(const std::string& newName);
    void ShowError(const std::string& error, bool deactivateOnComplete);

    // The routines take the manager weakly: they outlive it when the menu goes.
    static engine::Routine DoGetSuggestedName(engine::Weak<RankingPlayerTagManager> self);
    static engine::Routine DoSetName(engine::Weak<RankingPlayerTagManager> self,
                                     std::string newName);

private:
    // The filter, then the request; refusals show only while the manager is there.
    static void Submit(engine::Weak<RankingPlayerTagManager> self, const std::string& newName);
    static void StartRequest(engine::Routine routine);

    void ShowAccepted();

    float m_blinkTimer = 0;
    bool m_closeWhenAnswered = false;
};

}  // namespace Velmora::Tsubaro
