#pragma once
#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

// Receives the five phases of a duel turn; the scene's event listeners call these.
class Entity : public engine::Component {
public:
    virtual void OnPrepareForQTE() {}
    virtual void OnContinue() {}
    virtual void OnNinjaWin() {}
    virtual void OnNinjaFail() {}
    virtual void OnSamuraiEndure() {}
};

}  // namespace Velmora::Tsubaro
