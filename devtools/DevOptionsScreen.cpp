#include "devtools/DevOptionsScreen.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "devtools/FieldText.h"
#include "devtools/TimeRow.h"
#include "devtools/TimeScaleChangesRow.h"
#include "duel/TimeScaleChangesFile.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/NumberText.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace Velmora::Tsubaro {

namespace {
using engine::GameObject;

// Null passes through, so a failed FindChild and a missing component both end as a null field that
// the caller tests once.
engine::InputField* FieldOf(GameObject* o) {
    return o ? o->GetComponent<engine::InputField>() : nullptr;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// The row that holds `o`: its ancestor (or itself) directly under the list.
GameObject* RowOf(GameObject* o, const GameObject* list) {
    while (o && o->parent() != list) o = o->parent();
    // Null when `o` is not under the list; MoveRowsAfter then finds no such row and moves nothing.
    return o;
}

// Lowers `lowest` in place over the object and its descendants. An inactive or destroyed child is
// left out with its whole subtree. It compares positions, not the bottom edges of rectangles.
void LowestY(const GameObject& o, float& lowest) {
    lowest = std::min(lowest, o.transform().position().y);
    for (const GameObject* c : o.children())
        if (c->activeSelf() && !c->destroyed()) LowestY(*c, lowest);
}

// Works in local units; a negative `by` moves the object down.
void MoveUp(GameObject* o, float by) {
    o->transform().SetLocalPosition(
        o->transform().localPosition().WithY(o->transform().localPosition().y + by));
}
}  // namespace

// Tests the object itself before searching beneath it, so a template whose root already bears the
// name is found too. A null object gives null, which lets calls be nested.
GameObject* DevOptionsScreen::FindChild(GameObject* object, const std::string& name) {
    if (!object) return nullptr;
    if (object->name == name) return object;
    return object->FindChild(name);
}

void DevOptionsScreen::Start() {
    Initialize();
    if (m_timeScaleChangesContent) FitList();
}

void DevOptionsScreen::Initialize() {
    if (!m_timeScaleChanges || !m_turnsLimit || !m_timeScaleChangesContent) {
        engine::Debug::LogError("DevOptionsScreen on " + gameObject().name +
                                " misses its schedule, turns limit field or list");
        return;
    }
    const TimeScaleChanges schedule = m_timeScaleChanges->asset;
    m_turnsLimit->SetText(std::to_string(schedule.m_turnsLimit));
    for (std::size_t i = 0; i < schedule.m_changes.size(); ++i) {
        const TimeScaleChange& change = schedule.m_changes[i];
        // The first row is already on the screen and is reused; only later entries add one, so
        // three entries make two new rows.
        GameObject* row = i == 0 ? FindChild(&gameObject(), "TimeScaleChangeRow") : AddRowReturn();
        engine::InputField* turn = FieldOf(FindChild(row, "Turn"));
        engine::InputField* block = FieldOf(FindChild(row, "BlockProbability"));
        GameObject* addTime = FindChild(row, "AddTime");
        if (!turn || !block || !addTime) {
            engine::Debug::LogError(
                "DevOptionsScreen: a schedule row lacks its Turn, "
                "BlockProbability or AddTime");
            return;
        }
        turn->SetText(std::to_string(change.m_turn));
        block->SetText(engine::FloatText(change.m_blockProbability));
        for (std::size_t j = 0; j < change.m_timeScales.size(); ++j) {
            // Likewise each row comes with its first time field, and only later values add more. A
            // new field without a "Time" is passed over, leaving its value unshown.
            GameObject* time =
                j == 0 ? FindChild(row, "Time") : FindChild(AddTimeRowReturn(addTime), "Time");
            if (engine::InputField* field = FieldOf(time))
                field->SetText(engine::FloatText(change.m_timeScales[j]));
        }
    }
}

void DevOptionsScreen::LateUpdate() {
    // Rows come and go: each shows its place in the list, as save messages count them.
    const std::vector<GameObject*> rows = Rows();
    // Renewed every frame from Rows(), the same list SaveChanges counts: once row 2 of 3 is
    // removed, the old row 3 reads "Row 2" and errors call it that too.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (GameObject* number = rows[i]->FindChild("Number"))
            if (auto* text = number->GetComponent<engine::Text>())
                text->SetText("Row " + std::to_string(i + 1));
}

std::vector<GameObject*> DevOptionsScreen::Rows() const {
    std::vector<GameObject*> rows;
    if (!m_timeScaleChangesContent) return rows;
    for (GameObject* c : m_timeScaleChangesContent->gameObject().children())
        if (!c->destroyed()) rows.push_back(c);
    return rows;
}

// Returns the lowest world y found in the list, which is where the next row hangs from. The list
// object itself is counted, so infinity never comes back.
float DevOptionsScreen::High() const {
    float lowest = std::numeric_limits<float>::infinity();
    LowestY(m_timeScaleChangesContent->gameObject(), lowest);
    return lowest;
}

void DevOptionsScreen::FitList() {
    // The additions grow the list by more than a row takes (a time field lengthens the list
    // but not its row), so the scroll would run on into empty space: after every change the
    // list ends just below its lowest part.
    const engine::Transform& list = m_timeScaleChangesContent->gameObject().transform();
    const float lowest = list.InverseTransformPoint({0, High(), 0}).y;
    // The list grows down from its top, where its pivot is.
    m_timeScaleChangesContent->SetHeight(-lowest + m_listBottomMargin);
}

void DevOptionsScreen::AddRow() {
    AddRowReturn();
}

GameObject* DevOptionsScreen::AddRowReturn() {
    GameObject* list = &m_timeScaleChangesContent->gameObject();
    GameObject* row = engine::Instantiate(m_rowTemplate, list);
    if (auto* forward = row->GetComponent<TimeScaleChangesRow>())
        forward->m_devOptionsScreen = this;
    const float x = row->transform().position().x;
    row->transform().SetPosition({x, High() - m_verticalMargin, 0});
    m_timeScaleChangesContent->SetHeight(m_timeScaleChangesContent->size().y +
                                         m_timesContentHighAddition);
    FitList();
    return row;
}

// Shifts the rows that follow `row`, not `row` itself; a negative `up` makes room. The row must
// still be among the children, so RemoveRow calls this before Destroy.
void DevOptionsScreen::MoveRowsAfter(GameObject* row, float up) {
    const auto& rows = m_timeScaleChangesContent->gameObject().children();
    auto at = std::find(rows.begin(), rows.end(), row);
    if (at == rows.end()) return;
    for (++at; at != rows.end(); ++at)
        if (!(*at)->destroyed()) MoveUp(*at, up);
}

void DevOptionsScreen::RemoveRow(GameObject* row) {
    if (!row || row->destroyed() || row->parent() != &m_timeScaleChangesContent->gameObject())
        return;
    const float up = m_timesContentHighAddition - 50;
    MoveRowsAfter(row, up);
    engine::Destroy(row);
    m_timeScaleChangesContent->SetHeight(m_timeScaleChangesContent->size().y - up);
    FitList();
}

void DevOptionsScreen::AddTimeRow(GameObject* addButton) {
    AddTimeRowReturn(addButton);
}

GameObject* DevOptionsScreen::AddTimeRowReturn(GameObject* addButton) {
    if (!addButton || !addButton->parent()) return nullptr;
    GameObject* times = addButton->parent();
    GameObject* field = engine::Instantiate(m_timeRowTemplate, times);
    if (auto* forward = field->GetComponent<TimeRow>()) forward->m_devOptionsScreen = this;
    field->transform().SetPosition(addButton->transform().position());
    addButton->SetAsLastSibling();
    MoveUp(addButton, -m_buttonAddTimeRowHighAddition);
    m_timeScaleChangesContent->SetHeight(m_timeScaleChangesContent->size().y +
                                         m_buttonAddTimeRowHighAddition);
    MoveRowsAfter(RowOf(times, &m_timeScaleChangesContent->gameObject()),
                  -m_buttonAddTimeRowHighAddition);
    FitList();
    return field;
}

void DevOptionsScreen::RemoveTimeRow(GameObject* timeRow) {
    if (!timeRow || timeRow->destroyed() || !timeRow->parent()) return;
    GameObject* times = timeRow->parent();
    const float up = m_buttonAddTimeRowHighAddition;
    const auto& siblings = times->children();
    auto at = std::find(siblings.begin(), siblings.end(), timeRow);
    for (; at != siblings.end(); ++at) MoveUp(*at, up);
    engine::Destroy(timeRow);
    m_timeScaleChangesContent->SetHeight(m_timeScaleChangesContent->size().y - up);
    MoveRowsAfter(RowOf(times, &m_timeScaleChangesContent->gameObject()), up);
    FitList();
}

bool DevOptionsScreen::SaveChanges() {
    if (!m_timeScaleChanges || !m_turnsLimit || !m_timeScaleChangesContent) return false;
    std::vector<std::string> wrong;
    TimeScaleChanges schedule;
    const std::string& limitText = m_turnsLimit->text();
    if (auto limit = ParseWholeField(limitText))
        schedule.m_turnsLimit = *limit;
    else
        wrong.push_back("Turns limit " + Quoted(limitText) + " is not a whole number");

    const std::vector<GameObject*> rows = Rows();
    if (rows.empty()) wrong.push_back("No rows: the schedule needs at least one");
    std::optional<std::int32_t> previousTurn;
    std::size_t previousRow = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = "Row " + std::to_string(i + 1);
        TimeScaleChange change;
        engine::InputField* turn = FieldOf(FindChild(rows[i], "Turn"));
        engine::InputField* block = FieldOf(FindChild(rows[i], "BlockProbability"));
        GameObject* times = FindChild(rows[i], "Times");
        if (!turn || !block || !times) {
            wrong.push_back(name + " lacks its Turn, BlockProbability or Times");
            continue;
        }
        if (auto v = ParseWholeField(turn->text())) {
            change.m_turn = *v;
            if (previousTurn && *v < *previousTurn)
                wrong.push_back(name + ", Turn " + Quoted(turn->text()) + " comes before row " +
                                std::to_string(previousRow) + "'s turn " +
                                std::to_string(*previousTurn) + ": turns must ascend");
            previousTurn = *v;
            previousRow = i + 1;
        } else {
            wrong.push_back(name + ", Turn " + Quoted(turn->text()) + " is not a whole number");
        }
        if (auto v = ParseDecimalField(block->text())) {
            change.m_blockProbability = *v;
            if (!(*v >= 0 && *v <= 100))
                wrong.push_back(name + ", BlockProbability " + Quoted(block->text()) +
                                " is out of range: it is a percentage from 0 to 100");
        } else
            wrong.push_back(name + ", BlockProbability " + Quoted(block->text()) +
                            " is not a number");
        int number = 0;
        for (GameObject* child : times->children()) {
            if (child->destroyed() || child->name == "AddTime") continue;
            ++number;
            engine::InputField* field = FieldOf(FindChild(child, "Time"));
            const std::string label = name + ", time scale " + std::to_string(number);
            if (!field) {
                wrong.push_back(label + " has no input field");
            } else if (auto v = ParseDecimalField(field->text())) {
                change.m_timeScales.push_back(*v);
                if (!(*v >= TimeScaleChanges::kLeastTimeScale &&
                      *v <= TimeScaleChanges::kMostTimeScale))
                    wrong.push_back(label + " " + Quoted(field->text()) +
                                    " is out of range: time scales run from " +
                                    engine::FloatText(TimeScaleChanges::kLeastTimeScale) + " to " +
                                    engine::FloatText(TimeScaleChanges::kMostTimeScale));
            } else {
                wrong.push_back(label + " " + Quoted(field->text()) + " is not a number");
            }
        }
        if (number == 0) wrong.push_back(name + " has no time scale");
        schedule.m_changes.push_back(std::move(change));
    }
    // Whatever else keeps the duel from running on it.
    if (wrong.empty()) wrong = schedule.Problems();

    if (!wrong.empty()) {
        std::string text = "Not saved, the schedule is unchanged:";
        for (const std::string& w : wrong) {
            engine::Debug::LogError("Difficulty schedule not saved: " + w);
            text += "\n" + w;
        }
        Show(text, false);
        return false;
    }
    m_timeScaleChanges->asset = std::move(schedule);
    m_timeScaleChanges->problems.clear();
    const std::string text = "Saved " + std::to_string(rows.size()) +
                             (rows.size() == 1 ? " row" : " rows") +
                             ": the next duel plays this schedule";
    engine::Debug::Log("Difficulty schedule: " + text);
    Show(text, true);
    return true;
}

// Edits not yet saved are not written, since only the schedule in memory goes to the file.
bool DevOptionsScreen::WriteToFile() {
    if (!m_timeScaleChanges) return false;
    if (!m_timeScaleChanges->ok()) {
        Show("Not written: the schedule in use cannot run a duel; save a valid one first", false);
        return false;
    }
    std::string error;
    if (!SaveTimeScaleChanges(m_timeScaleChanges->asset, m_schedulePath, error)) {
        engine::Debug::LogError("Difficulty schedule not written: " + error);
        Show("Not written, the file is as it was:\n" + error, false);
        return false;
    }
    engine::Debug::Log("Difficulty schedule written to " + m_schedulePath);
    Show("Written to " + m_schedulePath, true);
    return true;
}

void DevOptionsScreen::TryDuel() {
    engine::Engine::Current().LoadScene(m_duelScene);
}

void DevOptionsScreen::Show(const std::string& text, bool ok) {
    // The message text is optional; without it a save still reports to the log.
    if (!m_message) return;
    m_message->SetText(text);
    m_message->color = ok ? engine::Color{0.55f, 0.95f, 0.6f, 1} : engine::Color{1, 0.45f, 0.4f, 1};
}

}  // namespace Velmora::Tsubaro
