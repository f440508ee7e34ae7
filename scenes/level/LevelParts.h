/*
 * Carries pointers to the pieces of one built level from the builder to the wiring step, which can
 * then connect them without searching the scene. The pointers start null and the struct frees
 * nothing, so the objects belong elsewhere and must still exist when the pointers are used.
 */
#pragma once
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {
class Animator;
class SpriteRenderer;
class Text;
}  // namespace engine

namespace Velmora::Tsubaro {
// Forward declarations are enough here because the struct stores only pointers. Code that calls a
// method on a part, or converts it to a base class, must include that part's own header.
class TimeController;
class Turn;
class Velocity;
class InputsController;
class Action;
class CrazyTapAction;
class RegisterController;
class Samurai;
class Ninja;
class LivesController;
class UIFlash;
class ScoreController;
class TVNoiseBehaviour;
class GameOverLogics;
class LightningCrazyTap;
class PetalsCrazyTap;
class SFXMultitapProgress;
class Tree;
class RedVignetteBehaviour;
class VignetteBehaviour;
class TVScreenBehaviour;
class LoopMovementBehaviour;
}  // namespace Velmora::Tsubaro

namespace tsubaro {

class PrepareWhenClear;

// What the level's builder made, for the wiring to bind.
struct LevelParts {
    engine::GameObject* wiring = nullptr;  // carries the scene's event listeners
    Velmora::Tsubaro::TimeController* timeController = nullptr;
    Velmora::Tsubaro::Turn* turn = nullptr;
    Velmora::Tsubaro::Velocity* velocity = nullptr;
    Velmora::Tsubaro::InputsController* inputs = nullptr;
    std::vector<Velmora::Tsubaro::Action*> actions;  // ordinary ones, then the crazy tap
    Velmora::Tsubaro::CrazyTapAction* crazyTap = nullptr;
    engine::GameObject* tapsCount = nullptr;
    Velmora::Tsubaro::RegisterController* registerBar = nullptr;
    Velmora::Tsubaro::Samurai* samurai = nullptr;
    Velmora::Tsubaro::Ninja* ninja = nullptr;
    PrepareWhenClear* prepareWhenClear = nullptr;
    Velmora::Tsubaro::LivesController* lives = nullptr;
    Velmora::Tsubaro::UIFlash* whiteFlash = nullptr;
    Velmora::Tsubaro::ScoreController* score = nullptr;
    Velmora::Tsubaro::TVNoiseBehaviour* tvNoise = nullptr;
    engine::GameObject* gameOverMenu = nullptr;
    Velmora::Tsubaro::GameOverLogics* gameOverLogics = nullptr;
    engine::GameObject* heartbeat = nullptr;
    Velmora::Tsubaro::LightningCrazyTap* lightning = nullptr;
    Velmora::Tsubaro::PetalsCrazyTap* petals = nullptr;
    Velmora::Tsubaro::SFXMultitapProgress* multitapSound = nullptr;
    Velmora::Tsubaro::Tree* tree = nullptr;
    Velmora::Tsubaro::RedVignetteBehaviour* redVignette = nullptr;
    Velmora::Tsubaro::VignetteBehaviour* vignette = nullptr;
    Velmora::Tsubaro::TVScreenBehaviour* tvScreen = nullptr;
    // Both vectors start empty, so a loop over either does nothing until the builder adds entries.
    std::vector<Velmora::Tsubaro::LoopMovementBehaviour*> movers;
};

// Call this after the builder has filled the parts; before that the pointers are still null.
void WireTurn(LevelParts& parts);

}  // namespace tsubaro
