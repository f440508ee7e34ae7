#pragma once
#include <string>

#include "engine/core/Component.h"

// A button that loads a scene by name.
class GoToNextCharacter : public engine::Component {
public:
    std::string m_sceneName;
    void GoToNext();
};
