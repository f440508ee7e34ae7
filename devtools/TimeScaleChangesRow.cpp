/*
 * Passes its own object to the editor for removal, and the given add button for a new time row.
 */
#include "devtools/TimeScaleChangesRow.h"

#include "devtools/DevOptionsScreen.h"

namespace Velmora::Tsubaro {

void TimeScaleChangesRow::Remove() {
    if (m_devOptionsScreen) m_devOptionsScreen->RemoveRow(&gameObject());
}

void TimeScaleChangesRow::AddTime(engine::GameObject* addButton) {
    if (m_devOptionsScreen) m_devOptionsScreen->AddTimeRow(addButton);
}

}  // namespace Velmora::Tsubaro
