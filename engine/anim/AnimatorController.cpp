/*
 * Builds the state table of an animator and answers questions about it. FromJson reads the named
 * clips first, then the states that refer to them, then the any-state triggers, and last checks
 * that triggers, clip ends and the default lead to known states. States are linked by name and
 * searched in order on each query, so an answer is an index into states() or -1. The current state
 * is not kept here: the caller passes it in.
 */
#include "engine/anim/AnimatorController.h"

#include <climits>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/DataFile.h"

namespace engine {

// The reference points into m_states, so it holds only until the next AddState, which may move the
// vector's contents. Duplicate names are accepted, and Find then returns the earliest.
AnimatorState& AnimatorController::AddState(std::string name,
                                            std::shared_ptr<const AnimationClip> clip,
                                            std::optional<int> value) {
    m_states.push_back({std::move(name), std::move(clip), value, {}});
    return m_states.back();
}

void AnimatorController::AddTrigger(std::string trigger, std::string toState) {
    m_anyState.emplace_back(std::move(trigger), std::move(toState));
}

int AnimatorController::Find(const std::string& state) const {
    for (std::size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].name == state) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindByValue(int value) const {
    // A state without a value never matches, since an empty optional is unequal to every int. When
    // two states carry the same value, the earlier one wins.
    for (std::size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].value == value) return static_cast<int>(i);
    return -1;
}

int AnimatorController::DefaultIndex() const {
    if (m_states.empty()) return -1;
    // A default name that no state carries falls back to the first state, so -1 comes back only
    // for a controller without states.
    int i = defaultState.empty() ? 0 : Find(defaultState);
    return i < 0 ? 0 : i;
}

// The first entry of that name decides: a match in the state's own table hides the any-state
// entry, even when its target is unknown and the result is -1. A `from` outside the table, such as
// -1, goes straight to the any-state triggers.
int AnimatorController::TriggerTarget(int from, const std::string& trigger) const {
    if (from >= 0 && from < static_cast<int>(m_states.size()))
        for (auto& [name, to] : m_states[from].triggers)
            if (name == trigger) return Find(to);
    for (auto& [name, to] : m_anyState)
        if (name == trigger) return Find(to);
    return -1;
}

namespace {
void CheckTarget(const AnimatorController& c, const std::string& to, const std::string& what) {
    if (c.Find(to) < 0) throw std::invalid_argument(what + " leads to unknown state '" + to + "'");
}
}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& j) {
    auto c = std::make_shared<AnimatorController>();
    c->parameter = j.value("parameter", std::string("State"));
    c->defaultState = j.value("default", std::string());

    std::map<std::string, std::shared_ptr<const AnimationClip>> clips;
    if (auto it = j.find("clips"); it != j.end())
        for (auto& [name, body] : it->items()) {
            auto clip = std::make_shared<AnimationClip>(AnimationClip::FromJson(body));
            if (clip->name.empty()) clip->name = name;
            clips[name] = std::move(clip);
        }

    for (auto& s : j.at("states")) {
        std::shared_ptr<const AnimationClip> clip;
        if (auto it = s.find("clip"); it != s.end()) {
            if (it->is_string()) {
                auto found = clips.find(it->get<std::string>());
                if (found == clips.end())
                    throw std::invalid_argument("unknown clip '" + it->get<std::string>() + "'");
                clip = found->second;
            } else {
                clip = std::make_shared<AnimationClip>(AnimationClip::FromJson(*it));
            }
        }
        std::optional<int> value;
        // The unsigned test must come first: the library counts unsigned numbers as integers too,
        // and 18446744073709551615 read as int64 would wrap to -1 and pass. A float in range loses
        // its fraction, so 2.9 becomes 2, while 2147483647.5 is refused.
        if (auto it = s.find("value"); it != s.end()) {
            // Casting a number outside int is undefined: such a value is refused.
            const bool fits =
                it->is_number_unsigned() ? it->get<std::uint64_t>() <= INT_MAX
                : it->is_number_integer()
                    ? it->get<std::int64_t>() >= INT_MIN && it->get<std::int64_t>() <= INT_MAX
                    : it->is_number_float() && it->get<double>() >= INT_MIN &&
                          it->get<double>() <= INT_MAX;
            if (!fits) throw std::invalid_argument("state value is not a number of int range");
            value = it->is_number_float() ? static_cast<int>(it->get<double>())
                                          : static_cast<int>(it->get<std::int64_t>());
        }
        AnimatorState& st = c->AddState(s.at("name").get<std::string>(), std::move(clip), value);
        if (auto it = s.find("triggers"); it != s.end())
            for (auto& [trigger, to] : it->items())
                st.triggers.emplace_back(trigger, to.get<std::string>());
    }
    if (auto it = j.find("anyState"); it != j.end())
        for (auto& [trigger, to] : it->items()) c->AddTrigger(trigger, to.get<std::string>());

    // Checked only once all states exist, so a trigger may lead to a state listed later in the
    // document.
    for (auto& s : c->m_states) {
        for (auto& [trigger, to] : s.triggers)
            CheckTarget(*c, to, "trigger '" + trigger + "' of '" + s.name + "'");
        if (s.clip && !s.clip->next.empty())
            CheckTarget(*c, s.clip->next, "the end of '" + s.name + "'");
    }
    for (auto& [trigger, to] : c->m_anyState) CheckTarget(*c, to, "trigger '" + trigger + "'");
    if (!c->defaultState.empty()) CheckTarget(*c, c->defaultState, "the default");
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::Load(const std::string& path) {
    return ParseDataFile(
        path, [](const std::string& text) { return FromJson(nlohmann::json::parse(text)); });
}

}  // namespace engine
