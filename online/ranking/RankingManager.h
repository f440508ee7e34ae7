#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "online/ranking/RankingReply.h"

namespace Velmora::Tsubaro {

// The ranking screen: the ten best local scores, or the web service's global list with the
// player's own row in yellow. Opens on the global tab; the player-tag dialog reloads it.
class RankingManager : public engine::Component {
public:
    using RankingRow = Velmora::Tsubaro::RankingRow;

    engine::Template m_globalRankingBaseRow;  // its root carries the row's text
    engine::GameObject* m_loadingText = nullptr;
    engine::Text* m_errorText = nullptr;
    engine::UIRect* m_content = nullptr;
    engine::Image* m_localButton = nullptr;
    engine::Image* m_globalButton = nullptr;
    engine::Color m_selectedColor{1, 1, 1, 0.6f};
    engine::Color m_notSelectedColor{1, 1, 1, 0.35f};
    engine::UIRect* m_selectionIcon = nullptr;
    std::vector<engine::GameObject*> m_currentRows;
    std::string m_showing = "Invalid";

    void OnEnable() override;
    void OnDisable() override;

    // From the tab buttons: "Local" or "Global"; nothing when that tab is already shown.
    void ShowRanking(const std::string& mode);
    // The same, also when that tab is already shown.
    void RefreshRanking(const std::string& mode);
    void ShowLocalRanking();
    engine::Routine ShowGlobalRanking();
    void DeleteCurrentRows();

    // Whether a global fetch is waiting for its reply.
    bool fetching() const { return m_fetchPending; }

private:
    void Show(const std::string& mode);
    void Tabs(bool global);
    engine::GameObject* AddRow(std::size_t index, const std::string& text);
    void FitContent(std::size_t rows);

    bool m_fetchPending = false;
    engine::RoutineHandle m_fetch;
};

}  // namespace Velmora::Tsubaro
