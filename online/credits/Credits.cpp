/*
 * Fetches the credits text once at Start and scrolls it with a looping tween while the dialog is
 * open. The first opening builds the tween; closing only pauses it and a later opening restarts
 * it. LateUpdate refits the text's box each frame and, when the height has changed, replaces the
 * tween, since its end point and duration were computed from the old height.
 */
#include "online/credits/Credits.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpAwait.h"
#include "engine/render/Renderer.h"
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

void Credits::LateUpdate() {
    // FitText comes first so that the box follows the text even before a tween exists. Its true
    // result also proves m_creditsText is set, which the lines below rely on.
    if (!FitText() || !m_tween.IsActive()) return;
    // New lines (the reply, after an opening): a pass of their own length, from the start.
    const bool open = m_creditsDialog && m_creditsDialog->activeInHierarchy();
    m_tween.Kill();
    // MakeScroll takes the current position as its start, so the text goes back first; otherwise
    // the new pass would begin wherever the old one had got to.
    m_creditsText->transform().SetLocalPosition(m_scrollFrom);
    MakeScroll();
    if (!open) m_tween.Pause();
}

bool Credits::FitText() {
    if (!m_creditsText) return false;
    engine::TextMeasurer& measurer = engine::Renderer::Of(gameObject().engine()).backend();
    const float height = m_creditsText->Layout(measurer).size().y;
    engine::UIRect& box = m_creditsText->rect();
    if (box.size().y == height) return false;
    box.SetHeight(height);
    return true;
}

float Credits::ScrollEndY() const {
    if (!m_creditsText || !m_creditsDialog) return 0;
    const engine::UIRect* frame = engine::UIRect::Of(*m_creditsDialog);
    const engine::Rect dialog = frame ? frame->rect() : engine::Rect{};
    // With the dialog's rect from -500 to 500 and a text 800 high, whose pivot is at its top,
    // text.y is -800 and the end is 500 + 800 = 1300.
    const engine::Rect text = m_creditsText->rect().rect();
    // The text's bottom, measured from its pivot, meets the dialog's top.
    return dialog.y + dialog.height - text.y;
}

void Credits::MakeScroll() {
    m_scrollFrom = m_creditsText->transform().localPosition();
    const float end = ScrollEndY();
    // From -700 to 1300 is 2000 units, about 6.7 seconds. The floor of 1 keeps the duration
    // positive when the end is not above the start.
    const float seconds = std::max(end - m_scrollFrom.y, 1.0f) / kScrollSpeed;
    m_tween = engine::Tweens()
                  .LocalMove(&m_creditsText->gameObject(), m_scrollFrom.WithY(end), seconds)
                  .SetEase(engine::Ease::Linear)
                  .SetLoops(-1, engine::LoopType::Restart);
}

void Credits::TryActivateCredits() {
    // The count is not reset on opening, so taps 25, 50 and 75 each open the dialog.
    if (++m_taps % kTapsToOpen != 0) return;
    if (AudioManager::Instance) AudioManager::Instance->PlayEventOneShot(m_ostEvent);
    if (m_creditsDialog) m_creditsDialog->SetActive(true);
    if (m_tween.IsActive()) {
        m_tween.Restart(true);
        return;
    }
    if (!m_creditsText) return;
    // Must precede MakeScroll, which works out the end from the box's height.
    FitText();
    MakeScroll();
}

void Credits::Deactivate() {
    // Paused, not killed, so that the next opening can restart it.
    m_tween.Pause();
    if (m_creditsDialog) m_creditsDialog->SetActive(false);
}

}  // namespace Velmora::Tsubaro
