#pragma once
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    // The value of the selector parameter that switches to this state, if any.
    std::optional<int> value;
    // Triggers that leave this state: trigger name -> state name.
    std::vector<std::pair<std::string, std::string>> triggers;
};

// The states of an animator and how it moves between them; shared data, not per object.
//
// - Selector: when the integer parameter `parameter` ("State") changes to a value that a state
//   carries, the animator goes to that state from any state (unless it is already there).
//   Entry (start, re-activation, rebind) goes to the state the current value selects, or to
//   the default state when no state carries it.
// - Triggers: a set trigger moves the animator along the current state's table, else along the
//   any-state table, and is consumed then; a trigger that nothing takes stays set.
// - A non-looping clip that names a next state goes there when it ends.
//
// JSON form:
//   {"parameter": "State", "default": "Idle",
//    "clips": {"idle": {...clip...}},
//    "states": [{"name": "Idle", "clip": "idle", "value": 0, "triggers": {"Failed": "Lose"}},
//               {"name": "Lose", "clip": {...inline clip...}}],
//    "anyState": {"Appear": "Appear"}}
// "default" defaults to the first state.
class AnimatorController {
public:
    std::string parameter = "State";
    std::string defaultState;  // empty: the first state

    AnimatorState& AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                            std::optional<int> value = std::nullopt);
    void AddTrigger(std::string trigger, std::string toState);  // from any state

    const std::vector<AnimatorState>& states() const { return m_states; }
    // Triggers that leave any state: trigger name -> state name.
    const std::vector<std::pair<std::string, std::string>>& anyState() const { return m_anyState; }
    // Indexes into states(); -1 when there is none.
    int Find(const std::string& state) const;
    int FindByValue(int value) const;
    int DefaultIndex() const;
    // Where the trigger leads from state `from`, or -1.
    int TriggerTarget(int from, const std::string& trigger) const;

    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& j);
    static std::shared_ptr<AnimatorController> Load(const std::string& path);

private:
    std::vector<AnimatorState> m_states;
    std::vector<std::pair<std::string, std::string>> m_anyState;
};

}  // namespace engine
