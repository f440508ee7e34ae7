/*
 * Writes the stored index to the animator's "State" integer parameter.
 */
#include "devtools/TriggerAnimation.h"

#include "engine/anim/Animator.h"

void TriggerAnimation::TriggerAnim() {
    if (m_animator) m_animator->SetInteger("State", m_index);
}
