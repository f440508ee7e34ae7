/*
 * Looks up the maker on the hierarchy's root at each press; without one the press does nothing.
 */
#include "devtools/RemoveOne.h"

#include "devtools/VibrationMakerController.h"
#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void RemoveOne::Remove() {
    if (auto* maker = gameObject().root()->GetComponent<VibrationMakerController>())
        maker->RemoveOne(m_id);
}

}  // namespace Velmora::Tsubaro
