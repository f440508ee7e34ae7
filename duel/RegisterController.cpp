#include "duel/RegisterController.h"

#include <algorithm>

#include "duel/TimeController.h"
#include "engine/core/BlockPool.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

namespace {
constexpr float kDropSeconds = 0.35f;

void Drop(engine::GameObject* mark, float y) {
    // A mark still falling from the last registration goes on from where it is.
    engine::Tweens().Kill(mark);
    engine::Tweens().LocalMoveY(mark, y, kDropSeconds).SetEase(engine::Ease::OutBounce);
}
}  // namespace

void RegisterController::Register(bool success) {
    if (TimeController::m_isLastTurn) return;
    if (!m_regRootTemplate) return;
    engine::GameObject* copy = nullptr;
    if (m_roomMade) {
        copy = engine::Instantiate(m_regRootTemplate, &gameObject());
    } else {
        // The first mark tells what one takes: room for a full row is made with it, so the
        // row fills up during the first turns without asking the heap.
        engine::BlockPool::Tally tally;
        copy = engine::Instantiate(m_regRootTemplate, &gameObject());
        if (copy) tally.MakeRoomFor(kMarksKept - 1);
        m_roomMade = copy != nullptr;
    }
    if (!copy) return;
    const auto& children = copy->children();
    if (!children.empty() && m_timeBar)
        if (auto* r = children[0]->GetComponent<engine::SpriteRenderer>()) {
            r->color = {m_timeBar->color.r, m_timeBar->color.g, m_timeBar->color.b, 0.15f};
            children[0]->transform().SetLocalScale(m_timeBar->transform().localScale());
        }
    m_regRoots.push_back(copy);
    Drop(copy, -m_highDiff);
    for (std::size_t i = 0; i + 1 < m_regRoots.size(); ++i)
        Drop(m_regRoots[i], m_regRoots[i]->transform().localPosition().y - m_highDiff);
    if (!success && children.size() > 1) children[1]->SetActive(true);
}

void RegisterController::Unregister(engine::GameObject* regRoot) {
    auto it = std::find(m_regRoots.begin(), m_regRoots.end(), regRoot);
    if (it != m_regRoots.end()) m_regRoots.erase(it);
}

void RegBar::Start() {
    engine::GameObject* mark = gameObject().parent();
    engine::GameObject* owner = mark ? mark->parent() : nullptr;
    m_registerController = owner ? owner->GetComponent<RegisterController>() : nullptr;
}

void RegBar::OnBecameInvisible() {
    engine::GameObject* mark = gameObject().parent();
    if (!mark || mark->destroyed()) return;
    if (m_registerController) m_registerController->Unregister(mark);
    engine::Destroy(mark);
}

}  // namespace Velmora::Tsubaro
