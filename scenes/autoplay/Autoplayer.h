#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace tsubaro {

// Plays the duel the way a player would: it looks at what is on screen (the dealt action's
// goals, the crazy-tap area, the replay button) and answers with touches injected at screen
// points, so every run goes through the real touch path. It never calls the game's components.
//
// What it reads of the level is the scene's layout: the action objects are the children of
// "Actions", an action's goals are its children named "Goal<i>" in sequence order, the
// crazy-tap action is "CrazyTap", and the game-over screen's replay control is "ReplayButton".
// In "MainMenu" it presses the control named "PlayButton", and, when the how-to-play panel is
// up, the panel's "HowToPlayOK", which starts the duel and keeps the panel on: the store can be
// the player's own, whose first play still shows the lesson. A human-like player watches the
// whole lesson once. A season dialog over the menu is closed first with its
// "SeasonDialogClose". Every mode finds its way through the menu; the modes differ in how they
// duel.
class Autoplayer {
public:
    enum class Mode { Perfect, Human, Idle };
    static std::optional<Mode> ParseMode(const std::string& text);

    Autoplayer(engine::Engine& engine, Mode mode, std::uint32_t seed);

    // Decides and injects the input of the coming frame. Call before every engine step.
    void BeforeFrame();

    // The menu's controls, pressed once each has been seen for a moment; true on the frame a
    // control is pressed. Called by BeforeFrame.
    bool NavigateMenu();

    // The game-over screen is up (its replay control is showing).
    bool gameOverShowing();
    // Presses the replay control once it has been showing for a moment; true when pressed.
    bool PressReplay();
    // Presses the game-over screen's "Main menu" control the same way.
    bool PressMainMenu();

    int taps() const { return m_taps; }

    // Where the duel's touches go: the engine's input, unless a hand takes them (a test of the
    // window turns them into the window's own events).
    enum class Press { Down, Move, Up };
    std::function<void(Press, engine::Vec2)> hand;

private:
    struct Op {
        int frame;  // frames after the script started
        enum Kind { Down, Move, Up } kind;
        engine::Vec2 pos;
    };
    void Plan(engine::GameObject& action);
    void PlanSwipe(const std::vector<engine::Vec2>& path, int startFrame, bool reverse);
    void PlanTaps(engine::Vec2 at, int count, int startFrame, int hold);
    void PlanCrazyTap(engine::GameObject& action);
    engine::GameObject* ActiveAction();
    engine::GameObject* ReplayButton();
    bool PressGameOver(const char* control);
    bool PressWhenSeen(engine::GameObject* control, int frames);
    engine::GameObject* Named(engine::Weak<engine::GameObject>& cache, const char* name) const;
    engine::Weak<engine::GameObject> m_actionsRoot, m_menu;
    engine::Vec2 ScreenOf(const engine::GameObject& object) const;
    int ReactionFrames();
    void Inject(const Op& op);

    engine::Engine& m_engine;
    Mode m_mode;
    engine::Random m_random;
    engine::Weak<engine::GameObject> m_action;
    bool m_crazyTap = false;
    std::vector<Op> m_script;
    std::size_t m_next = 0;
    int m_frame = 0;
    bool m_down = false;
    int m_gameOverFrames = 0;
    engine::Weak<engine::GameObject> m_seen;  // the menu control being looked at
    int m_seenFrames = 0;
    bool m_lessonWatched = false;
    int m_taps = 0;
};

}  // namespace tsubaro
