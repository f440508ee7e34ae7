/*
 * Binds the duel's events and variables, looked up by name in the engine's asset store, into one
 * struct of references. The first Get builds the struct and writes the opening values of three
 * variables. Later calls return the stored struct and reset nothing.
 */
#include "scenes/level/LevelAssets.h"

#include <optional>

#include "engine/core/Assets.h"
#include "framework/config/GameConfig.h"

namespace tsubaro {

namespace {
template <class T>
T& A(const char* name) {
    return engine::Assets::Get<T>(name);
}
LevelAssets Make() {
    using E = LevelAssets::GameEvent;
    // The initializers fill the struct's members by position, so their order must follow the
    // header. Two swapped events would still compile, because they share a type.
    LevelAssets a{
        A<E>("PrepareQTE"),
        A<E>("ActionSucceeded"),
        A<E>("ActionFailed"),
        A<E>("TimeScaleChanged"),
        A<E>("PointerReleased"),
        A<E>("SamuraiHit"),
        A<E>("SamuraiEndure"),
        A<E>("CrazyTapHit"),
        A<E>("NinjaHit"),
        A<E>("SamuraiForceEndure"),
        A<E>("Continue"),
        A<E>("GameOver"),
        A<E>("LastLife"),
        A<E>("LastLifeTo2"),
        A<E>("NinjaDeath"),
        A<E>("AppearGameOverMenu"),
        A<LevelAssets::Bool>("InputEnabled"),
        A<LevelAssets::Float>("CurrentBarState"),
        A<LevelAssets::String>("CurrentAction"),
        A<LevelAssets::Float>("CurrentBlockProbability"),
        A<LevelAssets::Bool>("NinjaWonTurn"),
        A<LevelAssets::Int>("NinjaCurrentAttack"),
        A<LevelAssets::Int>("LivesLeft"),
        A<LevelAssets::Int>("CurrentScore"),
        A<LevelAssets::String>("CurrentSeasonNumber"),
        A<LevelAssets::String>("ThisSeasonNumber"),
    };
    // Authored values. The season announced by the web service is this build's until the
    // service says otherwise.
    const std::string season = Velmora_Utils::GameConfig::Game().season();
    // The members are references, so these writes land in the shared variables themselves, and
    // returning the struct copies just the references.
    a.thisSeasonNumber.value = season;
    a.currentSeasonNumber.value = season;
    a.livesLeft.value = 3;
    return a;
}
}  // namespace

LevelAssets& LevelAssets::Get() {
    auto& slot = engine::Assets::Get<std::optional<LevelAssets>>("LevelAssets");
    if (!slot) slot.emplace(Make());
    return *slot;
}

}  // namespace tsubaro
