#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/InputField.h"

namespace Velmora::Tsubaro {

// The quiet registration flow: the same requests as the player-tag dialog with the filter's
// word checks only (no character check) and nothing shown to the player; what goes wrong goes
// to the debug log. Its requests also run on the HTTP client's persistent owner.
class Ranking : public engine::Component {
public:
    engine::InputField* m_playerTag = nullptr;

    void Start() override { TryFirstTimeRegister(); }

    void TryFirstTimeRegister();
    void GetSuggestedName();
    void SetName(const std::string& newName);

    static engine::Routine DoGetSuggestedName(engine::Weak<Ranking> self);
    static engine::Routine DoSetName(std::string newName);

private:
    static void Submit(const std::string& newName);
};

}  // namespace Velmora::Tsubaro
