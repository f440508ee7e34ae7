/*
 * Sends two requests one after the other when the component starts, and logs what comes back.
 * Start hands Probe to the routine system, and Probe asks for the ranking only after the season
 * script has answered. Reached turns a failed request into a warning and ends the probe early. The
 * flag m_finished is shared with OnApplicationQuit, which uses it to tell a quit during the wait
 * from one after the end.
 */
#include "online/ServiceProbe.h"

#include <cstdio>

#include "engine/core/Debug.h"
#include "engine/net/HttpAwait.h"
#include "online/Encryptor.h"
#include "online/StaticData.h"

namespace Velmora::Tsubaro {

namespace {
bool Reached(const engine::HttpResult& r, const std::string& script) {
    if (r.networkError) {
        engine::Debug::LogWarning("Online: the web service at " + StaticData::URL_ROOT() +
                                  " cannot be reached (" + r.error + "); playing on without it");
        return false;
    }
    if (r.httpError) {
        engine::Debug::LogWarning("Online: the web service refused " + script + " (" + r.error +
                                  "); playing on without it");
        return false;
    }
    return true;
}
}  // namespace

std::string QuoteReply(const std::string& text) {
    // The limit counts bytes of the reply, not of the output: a 100-byte reply shows its first 60
    // bytes and then " (100 bytes)", and escapes can make the quoted part longer than 60.
    constexpr std::size_t kShown = 60;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    if (text.size() > kShown) out += " (" + std::to_string(text.size()) + " bytes)";
    return out;
}

void ServiceProbe::Start() {
    StartRoutine(Probe());
}

void ServiceProbe::OnApplicationQuit() {
    if (!m_finished) engine::Debug::Log("Online: the game ended before the web service answered");
}

engine::Routine ServiceProbe::Probe() {
    const std::string root = StaticData::URL_ROOT();
    engine::HttpResult season = co_await engine::HttpGet(root + "get_current_season.php");
    // Set on failure only; after a good season reply the probe still counts as unfinished.
    m_finished = !Reached(season, "get_current_season.php");
    if (m_finished) co_return;
    engine::Debug::Log("Online: get_current_season.php answered " + QuoteReply(season.text));

    engine::HttpResult ranking = co_await engine::HttpGet(root + "get_ranking.php");
    m_finished = !Reached(ranking, "get_ranking.php");
    if (m_finished) co_return;
    m_finished = true;  // a reply that does not decrypt ends the routine here, in the log
    const std::string rows = Encryptor::DecryptString(ranking.text);
    // Rows are counted by their separators: "a;b;c" has two and gives 3, while an empty text gives
    // 0.
    std::size_t count = rows.empty() ? 0 : 1;
    for (char c : rows) count += c == ';';
    engine::Debug::Log("Online: get_ranking.php answered " + std::to_string(count) +
                       (count == 1 ? " row" : " rows"));
}

}  // namespace Velmora::Tsubaro
