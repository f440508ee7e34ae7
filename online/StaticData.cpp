/*
 * Returns a reference into the current settings, or to a lasting empty string without settings.
 */
#include "online/StaticData.h"

#include "online/OnlineSettings.h"

namespace Velmora::Tsubaro {

const std::string& StaticData::URL_ROOT() {
    static const std::string none;
    const auto& settings = OnlineSettings::Current();
    return settings ? settings->urlRoot : none;
}

}  // namespace Velmora::Tsubaro
