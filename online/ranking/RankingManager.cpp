/*
 * Fills the ranking board from the settings store or from the web service. Tab changes and reloads
 * go through Show, which clears the rows and then either builds the local list at once or starts a
 * routine that fetches, decrypts and parses the global one. m_showing links the two: it names the
 * list on the board, lets ShowRanking skip a repeat, and tells the routine after its wait whether
 * the global tab is still wanted. "Invalid" matches neither tab, so the next request loads again.
 */
#include "online/ranking/RankingManager.h"

#include <charconv>

#include "engine/core/Debug.h"
#include "engine/net/HttpAwait.h"
#include "engine/storage/Settings.h"
#include "engine/ui/RichText.h"
#include "online/Encryptor.h"
#include "online/StaticData.h"

namespace Velmora::Tsubaro {

namespace {
// Row 0 sits at y -50 and row 2 at -50 - 2 * 150 = -350.
constexpr float kRowX = 50, kFirstRowY = -50, kRowStep = 150;
constexpr float kEmptyHeight = 300;
constexpr float kLocalIconX = -450, kGlobalIconX = 192;
constexpr int kLocalRows = 10;

// The score written before the first ":" of a local entry.
bool LocalScore(const std::string& entry, int& score) {
    // Without a colon, find gives npos and substr takes the whole entry, so "1200" reads the same
    // as "1200:x".
    const std::string_view number = std::string_view(entry).substr(0, entry.find(':'));
    const char* end = number.data() + number.size();
    auto [stop, ec] = std::from_chars(number.data(), end, score);
    // Both tests are needed: from_chars reads "12x" as 12 without an error and merely stops early,
    // while an empty or overflowing number sets ec.
    return ec == std::errc() && stop == end;
}

void Hide(engine::Text* text) {
    if (text) text->gameObject().SetActive(false);
}
}  // namespace

void RankingManager::OnEnable() {
    // A board that already shows the global list keeps its rows; one left on the local tab
    // switches over.
    ShowRanking("Global");
}

void RankingManager::OnDisable() {
    // The fetch died with the board: nothing valid is shown, so opening it again asks anew.
    if (!m_fetchPending) return;
    // Cleared here because the routine will not resume to clear it after its wait.
    m_fetchPending = false;
    m_showing = "Invalid";
    if (m_loadingText) m_loadingText->SetActive(false);
}

void RankingManager::ShowRanking(const std::string& mode) {
    if (m_showing == mode) return;
    Show(mode);
}

void RankingManager::RefreshRanking(const std::string& mode) {
    Show(mode);
}

void RankingManager::Show(const std::string& mode) {
    m_showing = mode;
    DeleteCurrentRows();
    if (mode == "Global") {
        // Only the latest fetch may build rows: an older one is called off with its request.
        StopRoutine(m_fetch);
        m_fetch = StartRoutine(ShowGlobalRanking());
    } else if (mode == "Local") {
        ShowLocalRanking();
    }
}

void RankingManager::Tabs(bool global) {
    if (m_localButton) m_localButton->color = global ? m_notSelectedColor : m_selectedColor;
    if (m_globalButton) m_globalButton->color = global ? m_selectedColor : m_notSelectedColor;
    if (m_selectionIcon) {
        engine::Transform& at = m_selectionIcon->transform();
        // Only x differs between the tabs; y is kept from the scene.
        at.SetLocalPosition({global ? kGlobalIconX : kLocalIconX, at.localPosition().y, 0});
    }
}

void RankingManager::DeleteCurrentRows() {
    for (engine::GameObject* row : m_currentRows) engine::Destroy(row);
    // The pointers are dropped at once, so a second call, as on the local path, finds nothing to
    // destroy again.
    m_currentRows = {};
    if (m_content) m_content->SetHeight(kEmptyHeight);
}

// Needs m_content to be set; both callers test it first.
engine::GameObject* RankingManager::AddRow(std::size_t index, const std::string& text) {
    engine::GameObject* row = engine::Instantiate(m_globalRankingBaseRow, &m_content->gameObject());
    m_currentRows.push_back(row);
    if (auto* label = row->GetComponent<engine::Text>()) label->SetText(text);
    row->transform().SetLocalPosition(
        {kRowX, kFirstRowY - kRowStep * static_cast<float>(index), 0});
    return row;
}

// Ten rows give 10 * 150 + 50 = 1550.
void RankingManager::FitContent(std::size_t rows) {
    // An empty list keeps the height of the cleared board rather than shrinking to its margin.
    if (m_content && rows > 0) m_content->SetHeight(kRowStep * static_cast<float>(rows) + 50);
}

void RankingManager::ShowLocalRanking() {
    Tabs(false);
    Hide(m_errorText);
    // Show has done this already, but the method is public and must also work when called
    // directly.
    m_showing = "Local";
    DeleteCurrentRows();

    auto& store = engine::Settings::Current();
    // All ten rows exist from the start with a score of 0, so a key the store lacks still gets a
    // line, "0 points".
    std::vector<RankingRow> rows(kLocalRows);
    for (int i = 1; i <= kLocalRows; ++i) {
        const std::string key = "LocalScore_" + std::to_string(i);
        if (!store.HasKey(key)) continue;
        // Every entry is read before the first row is built, so an unreadable one leaves the board
        // empty rather than half filled. Keys count from 1, rows from 0.
        if (!LocalScore(store.GetString(key), rows[i - 1].SCORE)) {
            engine::Debug::LogError("Ranking: the local entry " + key + " holds no score");
            return;
        }
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string score = std::to_string(rows[k].SCORE);
        engine::Debug::Log(std::to_string(k + 1) + ". " + rows[k].PLAYER_TAG + "  -  " + score);
        if (m_content) AddRow(k, std::to_string(k + 1) + ". " + score + " points");
    }
    FitContent(rows.size());
}

engine::Routine RankingManager::ShowGlobalRanking() {
    Tabs(true);
    m_showing = "Global";
    Hide(m_errorText);
    if (m_loadingText) m_loadingText->SetActive(true);
    // Set just before the wait, so that OnDisable can tell an unanswered fetch from a finished
    // one.
    m_fetchPending = true;

    engine::HttpResult reply = co_await engine::HttpGet(StaticData::URL_ROOT() + "get_ranking.php",
                                                        RankingReply::kMaxReplyBytes);
    m_fetchPending = false;
    if (!reply.answered()) {
        engine::Debug::Log(reply.error);
        // Otherwise the board would count as showing "Global", and tapping that tab again would
        // not retry.
        m_showing = "Invalid";
        if (m_errorText) {
            m_errorText->SetText("Check your Internet connection!");
            m_errorText->gameObject().SetActive(true);
        }
    } else if (m_showing == "Global") {
        // A reply that is no ciphertext of ours ends the fetch here, loading text and all.
        const std::string plain = Encryptor::DecryptString(reply.text);
        RankingReply parsed = RankingReply::Parse(plain);
        if (!parsed.ok()) {
            engine::Debug::LogError("Ranking: " + parsed.error);
            co_return;
        }
        const std::string stored = engine::Settings::Current().GetString("PlayerTag");
        for (std::size_t k = 0; k < parsed.rows.size(); ++k) {
            const RankingRow& row = parsed.rows[k];
            const std::string score = std::to_string(row.SCORE);
            engine::Debug::Log(std::to_string(k + 1) + ". " + row.PLAYER_TAG + "  -  " + score);
            // The tag is the player's own text: shown as typed, it can restyle nothing.
            std::string text = std::to_string(k + 1) + ". " +
                               engine::EscapeRichText(row.PLAYER_TAG) + "  -  " + score;
            // Compares the raw tag, since the stored one is not escaped. The colour markup goes on
            // after escaping, or it would be escaped too.
            if (row.PLAYER_TAG == stored) text = "<color=yellow>" + text + "</color>";
            if (m_content) AddRow(k, text);
        }
        FitContent(parsed.rows.size());
    }
    // Also reached after a failed request and when another tab was chosen during the wait.
    if (m_loadingText) m_loadingText->SetActive(false);
}

}  // namespace Velmora::Tsubaro
