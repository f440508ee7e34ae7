#include "frontend/PresentationScreenBehaviour.h"

#include "engine/core/Engine.h"

namespace Velmora::Tsubaro {

void PresentationScreenBehaviour::Start() {
    m_loadingOperation = gameObject().engine().LoadSceneAsync("MainMenu");
    // An early permission (before this start) is kept rather than lost.
    m_loadingOperation->allowSceneActivation = m_allowed;
}

void PresentationScreenBehaviour::AllowSceneActivation() {
    m_allowed = true;
    if (m_loadingOperation) m_loadingOperation->allowSceneActivation = true;
}

}  // namespace Velmora::Tsubaro
