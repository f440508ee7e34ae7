#include "online/credits/Credits.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpAwait.h"
#include "engine/tween/TweenService.h"
#include "framework/audio/AudioManager.h"
#include "online/StaticData.h"
#include "online/credits/CreditsBound.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

void Credits::Start() {
    if (AudioManager::Instance) m_ostEmitter = AudioManager::Instance->GetEvent(m_ostEvent);
    StartRoutine(SetCreditsText());
}

engine::Routine Credits::SetCreditsText() {
    if (StaticData::URL_ROOT().empty()) {
        // The online features are off: there is no service to ask (and no address to send
        // the bare script name to).
        if (m_creditsText) m_creditsText->SetText("Check your Internet connection!");
        co_return;
    }
    engine::HttpResult r = co_await engine::HttpGetHead(StaticData::URL_ROOT() + "get_credits.php",
                                                        kCreditsFetchBytes);
    if (!r.answered()) {
        engine::Debug::Log("get_credits.php: " + r.error);
        if (m_creditsText) m_creditsText->SetText("Check your Internet connection!");
        co_return;
    }
    if (m_creditsText) m_creditsText->SetText(BoundCredits(r.text));
}

void Credits::TryActivateCredits() {
    if (++m_taps % kTapsToOpen != 0) return;
    if (AudioManager::Instance) AudioManager::Instance->PlayEventOneShot(m_ostEvent);
    if (m_creditsDialog) m_creditsDialog->SetActive(true);
    if (m_tween.IsActive()) {
        m_tween.Restart(true);
        return;
    }
    if (!m_creditsText) return;
    m_tween = engine::Tweens()
                  .LocalMove(&m_creditsText->gameObject(), {0, kScrollEndY, 0}, kScrollSeconds)
                  .SetEase(engine::Ease::Linear)
                  .SetLoops(-1, engine::LoopType::Restart);
}

void Credits::Deactivate() {
    m_tween.Pause();
    if (m_creditsDialog) m_creditsDialog->SetActive(false);
}

}  // namespace Velmora::Tsubaro
