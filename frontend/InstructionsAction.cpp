/*
 * Builds one cursor animation in Awake and replays it whenever the object is enabled. Each usable
 * goal adds a move whose updates show the pressed or the free cursor, and completion leads to
 * Finished, which hands over to the next object.
 */
#include "frontend/InstructionsAction.h"

#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void InstructionsAction::Awake() {
    engine::TweenService& tweens = engine::Tweens();
    if (m_cursor) {
        // Remembered so that Finished can put the cursor back for a replay.
        m_cursorOriginPosition = m_cursor->transform().localPosition();
        m_cursorTrail = m_cursor->gameObject().GetComponentInChildren<engine::TrailRenderer>(true);
    }
    m_sequence = tweens.NewSequence(this);
    for (const Goal& g : m_goals) {
        if (!m_cursor || !g.m_goal) continue;
        // A local copy, captured by value because the callback runs long after this loop has
        // ended.
        const bool pressing = g.m_isPressing;
        m_sequence.Append(tweens
                              .LocalMove(&m_cursor->gameObject(),
                                         g.m_goal->transform().localPosition(), g.m_timeToAchieve)
                              .SetEase(engine::Ease::Linear)
                              .OnUpdate([this, pressing] { ShowPressed(pressing); }));
    }
    // Holds the last pose for a second; with no usable goal the sequence is just this wait.
    m_sequence.AppendInterval(1.0f);
    m_sequence.OnComplete([this] { Finished(); });
    // The sequence must survive its own completion, since OnEnable restarts it rather than
    // building a new one.
    m_sequence.SetKeepAlive(true);
}

void InstructionsAction::ShowPressed(bool pressed) {
    if (m_cursorFree) m_cursorFree->SetActive(!pressed);
    if (m_cursorPressed) m_cursorPressed->SetActive(pressed);
    if (m_cursorTrail) m_cursorTrail->emitting = pressed;
}

void InstructionsAction::Finished() {
    if (m_actionThatActivates) m_actionThatActivates->SetActive(true);
    if (m_cursor) m_cursor->transform().SetLocalPosition(m_cursorOriginPosition);
    gameObject().SetActive(false);
}

void InstructionsAction::OnEnable() {
    m_sequence.Restart();
}

void InstructionsAction::OnDisable() {
    // Idle while hidden: a closed panel does not walk its chain on.
    m_sequence.Pause();
}

void InstructionsAction::OnDestroy() {
    // Lands on its end without hopping along the chain of a scene that is going away.
    m_sequence.Complete(false);
    // A sequence kept alive is not dropped on completion, and its callbacks hold this component's
    // pointer.
    m_sequence.Kill();
}

}  // namespace Velmora::Tsubaro
