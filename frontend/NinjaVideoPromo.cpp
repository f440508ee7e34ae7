/*
 * Polls the keyboard each frame; without a wired ninja the key does nothing.
 */
#include "frontend/NinjaVideoPromo.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

namespace Velmora::Tsubaro {

void NinjaVideoPromo::Update() {
    if (m_ninja && engine::Input::GetKeyDown("Space")) m_ninja->SetActive(true);
}

}  // namespace Velmora::Tsubaro
