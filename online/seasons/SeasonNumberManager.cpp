#include "online/seasons/SeasonNumberManager.h"

#include "engine/core/Debug.h"
#include "engine/net/HttpAwait.h"
#include "online/ReplyText.h"
#include "online/StaticData.h"

namespace Velmora::Tsubaro {

bool SeasonNumberManager::IsSeasonName(const std::string& reply) {
    std::string_view name = reply;
    if (name.ends_with("\r\n"))
        name.remove_suffix(2);
    else if (name.ends_with('\n'))
        name.remove_suffix(1);
    if (name.empty() || reply.size() > kMaxSeasonName) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '<' || c == '>') return false;
    }
    return true;
}

void SeasonNumberManager::Start() {
    StartRoutine(FetchSeasonNumber());
}

void SeasonNumberManager::OnApplicationQuit() {
    if (!m_finished) engine::Debug::Log("Online: the game ended before the web service answered");
}

engine::Routine SeasonNumberManager::FetchSeasonNumber() {
    const std::string script = "get_current_season.php";
    engine::HttpResult r = co_await engine::HttpGet(StaticData::URL_ROOT() + script);
    m_finished = true;
    // On any failure the season stays as it was: the build's own until a service names another.
    if (!ServiceReached(r, script)) co_return;
    engine::Debug::Log("Online: " + script + " answered " + QuoteReply(r.text));
    if (!IsSeasonName(r.text)) {
        // Taken for the season, such a page would refuse every upload of the run.
        engine::Debug::LogWarning(
            "Online: that is no season's name; the season stays " +
            QuoteReply(m_currentSeasonNumber ? m_currentSeasonNumber->value : std::string()));
        co_return;
    }
    if (m_currentSeasonNumber) m_currentSeasonNumber->value = r.text;  // verbatim
}

}  // namespace Velmora::Tsubaro
