#include "scenes/recording/DuelRecording.h"

#include <string>
#include <vector>

#include "duel/CrazyTapAction.h"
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
using Velmora::Tsubaro::CrazyTapAction;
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

std::vector<Carried> CarriedState() {
    LevelAssets& a = LevelAssets::Get();
    std::vector<Carried> c = {
        {"TimeController.m_timeScale", nullptr, nullptr, &TimeController::m_timeScale},
        {"TimeController.m_turn", &TimeController::m_turn},
        {"TimeController.m_rounds", &TimeController::m_rounds},
        {"TimeController.m_timesTurnsRestarted", &TimeController::m_timesTurnsRestarted},
        {"TimeController.m_isLastTurn", nullptr, &TimeController::m_isLastTurn},
        {"Samurai.m_ninjaFailedOnLastTurn", nullptr, &StrikeFlag::m_ninjaFailedOnLastTurn},
        {"InputsController.AllowPressing", nullptr, &InputsController::AllowPressing},
        {"CrazyTapAction.m_state", nullptr, nullptr, &CrazyTapAction::m_state},
        {"inputEnabled", nullptr, &a.inputEnabled.value},
        {"ninjaWonTurn", nullptr, &a.ninjaWonTurn.value},
        {"currentBarState", nullptr, nullptr, &a.currentBarState.value},
        {"currentBlockProbability", nullptr, nullptr, &a.currentBlockProbability.value},
        {"ninjaCurrentAttack", &a.ninjaCurrentAttack.value},
        {"livesLeft", &a.livesLeft.value},
        {"currentScore", &a.currentScore.value},
        {"currentAction", nullptr, nullptr, nullptr, &a.currentAction.value},
    };
    return c;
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

void CarryIn(const std::vector<CarriedValue>& values) {
    // As the game-over screen does before it loads the level again.
    InputsController::Reset();
    const std::vector<Carried> state = CarriedState();
    for (const CarriedValue& v : values)
        for (const Carried& c : state) {
            if (v.name != c.name) continue;
            const bool isInt = v.kind == CarriedValue::Kind::Int;
            if (c.i && isInt) *c.i = static_cast<std::int32_t>(v.i);
            if (c.b && isInt) *c.b = v.i != 0;
            if (c.f && v.kind == CarriedValue::Kind::Float) *c.f = v.f;
            if (c.s && v.kind == CarriedValue::Kind::Text) *c.s = v.text;
        }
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
