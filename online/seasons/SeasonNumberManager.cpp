#include "online/seasons/SeasonNumberManager.h"

#include "engine/core/Debug.h"
#include "engine/net/HttpAwait.h"
#include "online/StaticData.h"

namespace Velmora::Tsubaro {

void SeasonNumberManager::Start() {
    StartRoutine(FetchSeasonNumber());
}

engine::Routine SeasonNumberManager::FetchSeasonNumber() {
    engine::HttpResult r =
        co_await engine::HttpGet(StaticData::URL_ROOT() + "get_current_season.php");
    if (!r.answered()) {
        // The season stays as it was: the build's own until a service has named another.
        engine::Debug::Log("get_current_season.php: " + r.error);
    } else if (m_currentSeasonNumber) {
        m_currentSeasonNumber->value = r.text;  // verbatim: a line break is part of the name
    }
    m_finished = true;
}

}  // namespace Velmora::Tsubaro
