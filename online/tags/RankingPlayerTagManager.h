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
// Refusals blink in red while a blocker covers the dialog.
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

    void Start() override { TryFirstTimeRegister(); }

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

    float m_blinkTimer = 0;
};

}  // namespace Velmora::Tsubaro
