/*
 * Passes its own object to the editor as the row to remove.
 */
#include "devtools/TimeRow.h"

#include "devtools/DevOptionsScreen.h"

namespace Velmora::Tsubaro {

void TimeRow::Remove() {
    if (m_devOptionsScreen) m_devOptionsScreen->RemoveTimeRow(&gameObject());
}

}  // namespace Velmora::Tsubaro
