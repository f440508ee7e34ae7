#include "scenes/recording/DuelRecording.h"

#include <string>
#include <vector>

#include "duel/InputsController.h"
#include "duel/StrikeFlag.h"
#include "duel/TimeController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/storage/Settings.h"
#include "framework/config/GameConfig.h"
#include "framework/recording/BuildId.h"
#include "framework/recording/RunRecorder.h"
#include "scenes/level/LevelAssets.h"

namespace tsubaro {

namespace {
using Velmora::Tsubaro::InputsController;
using Velmora::Tsubaro::StrikeFlag;
using Velmora::Tsubaro::TimeController;
using Velmora_Utils::CarriedValue;

// Every value the level reads that outlives a scene load, by name. The same list records and
// replays, so a value added here is carried both ways.
struct Carried {
    const char* name;
    std::int32_t* i = nullptr;
    bool* b = nullptr;
    float* f = nullptr;
    std::string* s = nullptr;
};

// The duel's state that outlives a level and that the level does not set again as it starts:
// the turn restart count (the samurai's colour) and the samurai's failed-on-last-turn flag
// (the rest after a lost crazy tap). The rest of the class-wide turn state and the shared
// variables are set by their owners as the level starts.
std::vector<Carried> CarriedState() {
    return {
        {"TimeController.m_timesTurnsRestarted", &TimeController::m_timesTurnsRestarted},
        {"Samurai.m_ninjaFailedOnLastTurn", nullptr, &StrikeFlag::m_ninjaFailedOnLastTurn},
    };
}

std::vector<CarriedValue> Capture() {
    std::vector<CarriedValue> out;
    for (const Carried& c : CarriedState()) {
        CarriedValue v;
        v.name = c.name;
        if (c.i) v.i = *c.i;
        if (c.b) v.i = *c.b ? 1 : 0;
        if (c.f) {
            v.kind = CarriedValue::Kind::Float;
            v.f = *c.f;
        }
        if (c.s) {
            v.kind = CarriedValue::Kind::Text;
            v.text = *c.s;
        }
        out.push_back(std::move(v));
    }
    return out;
}

std::string CarryIn(const std::vector<CarriedValue>& values) {
    const std::vector<Carried> state = CarriedState();
    // Each value once, of its kind, and one a game can have: a duel cannot start from
    // anything else.
    if (values.size() != state.size())
        return "the recording carries state into the duel that no game has";
    for (std::size_t i = 0; i < state.size(); ++i) {
        const CarriedValue& v = values[i];
        const Carried& c = state[i];
        const bool fits = v.name == c.name && v.kind == CarriedValue::Kind::Int &&
                          (c.i ? v.i >= 0 && v.i <= INT32_MAX : v.i == 0 || v.i == 1);
        if (!fits) return "the recording carries state into the duel that no game has";
    }
    // As the game-over screen does before it loads the level again.
    InputsController::Reset();
    for (std::size_t i = 0; i < state.size(); ++i) {
        if (state[i].i) *state[i].i = static_cast<std::int32_t>(values[i].i);
        if (state[i].b) *state[i].b = values[i].i != 0;
    }
    return {};
}
}  // namespace

void DescribeDuelForRecording(engine::Engine& engine) {
    Velmora_Utils::RunRecorder::Duel duel;
    duel.scene = "GameLevel";
    duel.describe = [&engine] {
        Velmora_Utils::RunHeader h;
        h.build = Velmora_Utils::DuelBuildId();
        h.season = Velmora_Utils::GameConfig::Game().season();
        h.currentSeason = LevelAssets::Get().currentSeasonNumber.value;
        h.tag = engine.settings().GetString("PlayerTag");
        h.carried = Capture();
        return h;
    };
    duel.carryIn = CarryIn;
    duel.score = [] { return LevelAssets::Get().currentScore.value; };
    // The dealt action is the one child of "Actions" that is showing.
    duel.dealtAction = [&engine,
                        actions = engine::Weak<engine::GameObject>()]() mutable -> const void* {
        if (!actions) actions = engine.Find("Actions");
        if (!actions) return nullptr;
        for (engine::GameObject* child : actions->children())
            if (child->activeSelf()) return child;
        return nullptr;
    };
    Velmora_Utils::RunRecorder::Of(engine).SetDuel(std::move(duel));
}

}  // namespace tsubaro
