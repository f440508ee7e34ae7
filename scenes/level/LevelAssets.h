#pragma once
#include "framework/events/GameEvent.h"
#include "framework/variables/Variables.h"

namespace tsubaro {

// The duel's shared data: the events and variables the level's components meet through.
// Created once per run and shared by reference: every build of the level points at the same
// ones, so their values outlive scene loads.
struct LevelAssets {
    using GameEvent = Velmora_Utils::GameEvent::GameEvent;
    using Bool = Velmora_Utils::Variables::BoolVariable;
    using Int = Velmora_Utils::Variables::IntVariable;
    using Float = Velmora_Utils::Variables::FloatVariable;
    using String = Velmora_Utils::Variables::StringVariable;

    GameEvent& prepareQTE;
    GameEvent& actionSucceeded;
    GameEvent& actionFailed;
    GameEvent& timeScaleChanged;
    GameEvent& pointerReleased;
    GameEvent& samuraiHit;
    GameEvent& samuraiEndure;
    GameEvent& crazyTapHit;
    GameEvent& ninjaHit;
    GameEvent& samuraiForceEndure;
    GameEvent& continueDuel;
    GameEvent& gameOver;
    GameEvent& lastLife;
    GameEvent& lastLifeTo2;
    GameEvent& ninjaDeath;
    GameEvent& appearGameOverMenu;

    Bool& inputEnabled;
    Float& currentBarState;
    String& currentAction;
    Float& currentBlockProbability;
    Bool& ninjaWonTurn;
    Int& ninjaCurrentAttack;
    Int& livesLeft;
    Int& currentScore;
    String& currentSeasonNumber;
    String& thisSeasonNumber;

    static LevelAssets& Get();
};

}  // namespace tsubaro
