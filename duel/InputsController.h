#pragma once
#include <cstdint>
#include <vector>

#include "duel/Entity.h"
#include "duel/LastTurnEvent.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "framework/variables/Variables.h"

namespace engine {
class Camera;
}
namespace Velmora_Utils::GameEvent {
class GameEvent;
}

namespace Velmora::Tsubaro {

// The level's touch reader and the dealer of quick-time actions.
class InputsController : public Entity {
public:
    using LastTurn = LastTurnEvent;
    static inline LastTurn EnterLastTurn;
    static inline engine::GameObject* FingerPoint = nullptr;
    static inline bool AllowPressing = false;

    // Unsubscribes every handler of EnterLastTurn.
    static void Reset() { EnterLastTurn.Clear(); }

    // Editor data.
    Velmora_Utils::Variables::BoolVariable* m_inputEnabled = nullptr;
    engine::GameObject* m_fingerPoint = nullptr;
    // Ordinary actions first, the crazy-tap action last.
    std::vector<engine::GameObject*> m_actions;
    Velmora_Utils::Variables::StringVariable* m_currentAction = nullptr;
    // The camera that maps touches to the world; the main camera when none is set.
    engine::Camera* m_camera = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override { UpdateFingerPoint(); }
    void OnDestroy() override;

    void OnPrepareForQTE() override;
    void DisableInput();

    std::int32_t currentTurn() const { return m_currentTurn; }
    bool previousWasLastTurn() const { return m_previousWasLastTurn; }

private:
    void UpdateFingerPoint();
    void HideFingerPoint();
    void PlaceFingerPoint();
    void DeclareAction();
    engine::Routine RestAfterFail();
    int DrawOrdinary() const;
    engine::Camera* Camera();

    bool m_previousWasLastTurn = false;
    bool m_previousFrameWasTouching = false;
    std::int32_t m_currentTurn = 0;
    std::int32_t m_turnWhenPointerDown = -1;
    Velmora_Utils::Variables::BoolVariable m_ownInputEnabled;  // when the scene gives none
    engine::Weak<engine::Camera> m_cameraRef;

    static inline engine::ClassState::Registrar s_reset{[] {
        EnterLastTurn.Clear();
        FingerPoint = nullptr;
        AllowPressing = false;
    }};
};

// The finger point's own component: tells when the finger point is hidden.
class FingerPoint : public engine::Component {
public:
    Velmora_Utils::GameEvent::GameEvent* m_onPointerReleased = nullptr;
    void OnDisable() override;
};

}  // namespace Velmora::Tsubaro
