#include "duel/InputsController.h"

#include "duel/StrikeFlag.h"
#include "duel/TimeController.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "framework/events/GameEvent.h"
#include "framework/trace/RunTrace.h"

namespace Velmora::Tsubaro {

namespace {
void LogDealt(const std::string& name) {
    // One line kept for every deal: built in place, it asks the heap for nothing once grown.
    static std::string line;
    line.assign("Activo la acción <color=green>").append(name).append("</color>");
    engine::Debug::Log(line);
}
}  // namespace

void InputsController::Awake() {
    if (!m_inputEnabled) m_inputEnabled = &m_ownInputEnabled;
    if (m_camera) m_cameraRef = m_camera;
}

void InputsController::Start() {
    m_inputEnabled->value = false;
    FingerPoint = m_fingerPoint;
}

void InputsController::OnDestroy() {
    if (FingerPoint == m_fingerPoint) FingerPoint = nullptr;
}

engine::Camera* InputsController::Camera() {
    if (!m_cameraRef.alive()) m_cameraRef = engine::Camera::main();
    return m_cameraRef.get();
}

void InputsController::HideFingerPoint() {
    if (m_fingerPoint && m_fingerPoint->activeSelf()) m_fingerPoint->SetActive(false);
}

void InputsController::PlaceFingerPoint() {
    const int touches = engine::Input::touchCount();
    if (touches == 0) {
        HideFingerPoint();
        return;
    }
    if (!m_previousFrameWasTouching) m_turnWhenPointerDown = m_currentTurn;
    if (!m_fingerPoint) return;
    if (!m_fingerPoint->activeSelf()) m_fingerPoint->SetActive(true);
    engine::Camera* cam = Camera();
    if (!cam) return;
    const engine::Vec2 screen = engine::Input::Current().GetTouch(0).position;
    const engine::Vec3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    // A screen point at depth 0 lies on the camera's own plane; the finger point goes on the
    // plane of the duel, that depth behind the camera's.
    const float cameraZ = cam->transform().position().z;
    const float worldZ = cameraZ + world.z;
    m_fingerPoint->transform().SetPosition({world.x, world.y, worldZ - cameraZ});
}

void InputsController::UpdateFingerPoint() {
    if (!m_inputEnabled->value) {
        AllowPressing = false;
        HideFingerPoint();
    } else if (m_turnWhenPointerDown == -1 || m_turnWhenPointerDown == m_currentTurn) {
        AllowPressing = true;
        PlaceFingerPoint();
    } else {
        // The last finger went down during an earlier action: it must lift first.
        AllowPressing = !m_previousFrameWasTouching;
        if (m_previousFrameWasTouching)
            HideFingerPoint();
        else
            PlaceFingerPoint();
    }
    m_previousFrameWasTouching = engine::Input::touchCount() > 0;
}

void InputsController::OnPrepareForQTE() {
    m_inputEnabled->value = true;
    DeclareAction();
}

void InputsController::DisableInput() {
    m_inputEnabled->value = false;
}

int InputsController::DrawOrdinary() const {
    return engine::Random::RangeInt(0, static_cast<int>(m_actions.size()) - 1);
}

void InputsController::DeclareAction() {
    if (m_actions.empty()) return;
    const bool last = TimeController::m_isLastTurn;
    const bool struck = StrikeFlag::m_ninjaFailedOnLastTurn;

    if (last && !struck) {
        engine::GameObject* crazy = m_actions.back();
        crazy->SetActive(true);
        Velmora_Utils::RunTrace::Line("deal").Str("action", crazy->name).Bool("rest", false);
        m_previousWasLastTurn = true;
        EnterLastTurn.Invoke();
        LogDealt(crazy->name);
        return;
    }
    if (m_previousWasLastTurn && struck) {
        m_previousWasLastTurn = false;
        StartRoutine(RestAfterFail());
        return;
    }
    if (!last) m_previousWasLastTurn = false;
    engine::GameObject* action = m_actions[static_cast<std::size_t>(DrawOrdinary())];
    ++m_currentTurn;
    action->SetActive(true);
    Velmora_Utils::RunTrace::Line("deal").Str("action", action->name).Bool("rest", false);
    if (m_currentAction) m_currentAction->value = action->name;
    StrikeFlag::m_ninjaFailedOnLastTurn = false;
    LogDealt(action->name);
}

// The action after the rest is a new action like any other: it is published for the score and
// counts as a new turn of the touch rule, so a finger left down from the crazy tap must lift.
// Only the log stays silent.
engine::Routine InputsController::RestAfterFail() {
    co_await engine::WaitSeconds{0.5f};
    engine::GameObject* action = m_actions[static_cast<std::size_t>(DrawOrdinary())];
    ++m_currentTurn;
    action->SetActive(true);
    Velmora_Utils::RunTrace::Line("deal").Str("action", action->name).Bool("rest", true);
    if (m_currentAction) m_currentAction->value = action->name;
    StrikeFlag::m_ninjaFailedOnLastTurn = false;
}

void FingerPoint::OnDisable() {
    if (m_onPointerReleased) m_onPointerReleased->Raise();
}

}  // namespace Velmora::Tsubaro
