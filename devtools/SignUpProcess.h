#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
class InputField;
}  // namespace engine

// Asks the tester's name once, keeps it as "USER", then opens the vibration maker.
class SignUpProcess : public engine::Component {
public:
    engine::GameObject* m_signUpCanvas = nullptr;
    engine::InputField* m_user = nullptr;
    engine::GameObject* m_advertisement = nullptr;
    std::string m_makerScene = "PruebaVibraciones";

    void Start() override;
    void SignUp();
};
