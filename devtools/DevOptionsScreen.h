#pragma once
#include <string>
#include <vector>

#include "duel/TimeScaleChanges.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class InputField;
class Text;
class UIRect;
}  // namespace engine

namespace Velmora::Tsubaro {

// The difficulty schedule editor: one row per schedule entry, each with its turn, block
// probability and time scales. A save replaces the schedule the duel plays, all or nothing;
// writing to the file makes the saved schedule last past the run.
class DevOptionsScreen : public engine::Component {
public:
    // The schedule being edited, with what was wrong with its file. The duel plays its asset.
    ScheduleLoad* m_timeScaleChanges = nullptr;
    engine::InputField* m_turnsLimit = nullptr;
    engine::Template m_rowTemplate;
    engine::Template m_timeRowTemplate;
    engine::UIRect* m_timeScaleChangesContent = nullptr;
    float m_verticalMargin = 0.5f;               // world units
    float m_timesContentHighAddition = 870;      // UI units
    float m_buttonAddTimeRowHighAddition = 125;  // UI units
    float m_listBottomMargin = 20;               // UI units below the last row's lowest part
    engine::Text* m_message = nullptr;           // what the last save or write said
    std::string m_schedulePath;                  // the file a write replaces
    std::string m_duelScene = "GameLevel";

    void Start() override;
    void LateUpdate() override;

    void AddRow();
    engine::GameObject* AddRowReturn();
    void RemoveRow(engine::GameObject* row);
    void AddTimeRow(engine::GameObject* addButton);
    engine::GameObject* AddTimeRowReturn(engine::GameObject* addButton);
    void RemoveTimeRow(engine::GameObject* timeRow);
    // True when the screen became the schedule; else the schedule is as it was and the
    // message names each field that is wrong.
    bool SaveChanges();
    // Writes the saved schedule to its file.
    bool WriteToFile();
    // Starts a duel on the saved schedule.
    void TryDuel();

    // The rows on the screen, in list order (rows being removed left out).
    std::vector<engine::GameObject*> Rows() const;
    static engine::GameObject* FindChild(engine::GameObject* object, const std::string& name);

private:
    void Initialize();
    float High() const;
    void FitList();
    void MoveRowsAfter(engine::GameObject* row, float up);
    void Show(const std::string& text, bool ok);
};

}  // namespace Velmora::Tsubaro
