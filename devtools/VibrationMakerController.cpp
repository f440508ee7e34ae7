/*
 * Keeps an ordered list of rows, plays them back on the device one after another, and sends them
 * to a web address with one GET request per row. The list m_clips is the shared state: a row's
 * index in it gives its shown number, its remove id and its height on screen, so adding and
 * removing must keep them in step. Playback and sending are routines spread over many frames while
 * the list stays editable, so both check that a row is still alive and listed before reading it.
 * Starting without a stored "USER" loads the sign-up scene instead.
 */
#include "devtools/VibrationMakerController.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "devtools/RemoveOne.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/NumberText.h"
#include "engine/core/Time.h"
#include "engine/net/HttpAwait.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIRect.h"
#include "framework/vibration/Vibration.h"

namespace Velmora::Tsubaro {

namespace {
using engine::GameObject;
using Velmora_Utils::VibrationModule::Vibration;

// Gives null for a null parent or an index past the last child, so the helpers below can be
// chained on incomplete objects. They rely on a row's child order: 0 number text, 1 duration
// slider, 2 vibrate toggle, 3 remove button. Reordering the template's children breaks them
// without any error.
GameObject* Child(const GameObject* o, std::size_t i) {
    return o && i < o->children().size() ? o->children()[i] : nullptr;
}
template <class T>
T* ChildComponent(const GameObject* o, std::size_t i) {
    GameObject* c = Child(o, i);
    return c ? c->GetComponent<T>() : nullptr;
}
// In seconds. A row without a slider counts as 0.
float DurationOf(const GameObject* row) {
    auto* slider = ChildComponent<engine::Slider>(row, 1);
    return slider ? slider->value() : 0;
}
bool VibratesOn(const GameObject* row) {
    auto* toggle = ChildComponent<engine::Toggle>(row, 2);
    return toggle && toggle->isOn();
}
void SetNumber(const GameObject* row, int number) {
    if (auto* text = ChildComponent<engine::Text>(row, 0)) text->SetText(std::to_string(number));
}
// The id must equal the row's index in m_clips, since RemoveOne uses it directly as one.
void SetRemoveId(const GameObject* row, int id) {
    if (GameObject* button = Child(row, 3))
        if (auto* remove = button->GetComponent<RemoveOne>()) remove->m_id = id;
}
float HeightOf(GameObject* row) {
    return engine::UIRect::Of(*row)->size().y;
}
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
}  // namespace

// Doubles as the validity test for an action number: SendData refuses any number whose label is
// empty.
std::string VibrationMakerController::ActionLabel(int action) {
    switch (action) {
        case 1:
            return "SAMURAI_BLOQUEA";
        case 2:
            return "SAMURAI_MUERE";
        case 3:
            return "NINJA_FALLA";
        case 4:
            return "RAYO_100_ENEMIGOS";
        default:
            return "";
    }
}

// The "%c" layout follows the device's locale, so the text can hold spaces and other characters
// that must be percent-encoded before they go into an address.
std::string VibrationMakerController::LocalDateText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream out;
    try {
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        // An unknown locale in the environment: the plain one.
    }
    out << std::put_time(&local, "%c");
    return out.str();
}

std::string VibrationMakerController::SecondsText(float seconds) {
    std::ostringstream out;
    // The classic locale keeps the decimal separator a point whatever the device's language: 0.7
    // gives "0.70".
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2) << seconds;
    return out.str();
}

void VibrationMakerController::Start() {
    if (engine::Settings::Current().GetString("USER").empty()) {
        engine::Debug::Log("VibrationMakerController: no tester's name stored; asking for it");
        engine::Engine::Current().LoadScene(m_signUpScene);
        return;
    }
    Vibration::Vibrate();
}

void VibrationMakerController::AddNewClip() {
    if (!m_viewportContent) return;
    const int n = static_cast<int>(m_clips.size());
    GameObject* row = engine::Instantiate(m_clipTemplate, m_viewportContent);
    engine::UIRect* box = engine::UIRect::Of(*row);
    // Rows stack downwards from 82, one row height each. With a height of 100, the first lies at
    // 82, the second at -18 and the third at -118.
    box->SetAnchoredPosition({0, 82 - n * box->size().y});
    // Testers see numbers from 1, while the remove id counts from 0.
    SetNumber(row, n + 1);
    SetRemoveId(row, n);
    m_clips.push_back(row);
}

// Closes the gap a removed row leaves: each later row takes over the number, id and place of the
// one before it. An id outside the list only logs a warning.
void VibrationMakerController::RemoveOne(int id) {
    if (id < 0 || id >= static_cast<int>(m_clips.size())) {
        engine::Debug::LogWarning("VibrationMakerController: no row " + std::to_string(id));
        return;
    }
    engine::Destroy(m_clips[id]);
    // Runs before the erase, so i is still the old index. Removing id 1 of four rows gives old row
    // 3 the number 3 and id 2, then old row 2 the number 2 and id 1. Each moves up by its own
    // height, which fits only while all rows are equally high.
    for (int i = static_cast<int>(m_clips.size()) - 1; i > id; --i) {
        GameObject* row = m_clips[i];
        SetNumber(row, i);
        SetRemoveId(row, i - 1);
        row->transform().SetLocalPosition(row->transform().localPosition().WithY(
            row->transform().localPosition().y + HeightOf(row)));
    }
    m_clips.erase(m_clips.begin() + id);
}

void VibrationMakerController::RemoveAllClips() {
    for (GameObject* row : m_clips) engine::Destroy(row);
    m_clips.clear();
}

// Compares addresses only and never reads through the pointer.
bool VibrationMakerController::Listed(const GameObject* row) const {
    return std::find(m_clips.begin(), m_clips.end(), row) != m_clips.end();
}

// Takes serials rather than positions, because a removal shifts the positions of later rows in
// mid-test. Null means every listed row has been played.
GameObject* VibrationMakerController::NextUnplayed(const std::vector<std::uint64_t>& played) const {
    // Rows are only appended or removed, so the first row not yet played is the next in order.
    for (GameObject* row : m_clips)
        if (std::find(played.begin(), played.end(), row->serial()) == played.end()) return row;
    return nullptr;
}

bool VibrationMakerController::testing() const {
    return engine::Engine::Current().routines().IsRunning(m_test);
}

bool VibrationMakerController::sending() const {
    return engine::Engine::Current().routines().IsRunning(m_send);
}

// A press during a test starts over from the first row. The timer is a separate routine, so it has
// to be stopped as well, and its handle is cleared because Vibrate starts a new one only when the
// total is above 0.
void VibrationMakerController::TestVibration() {
    StopRoutine(m_test);
    StopRoutine(m_testTimer);
    m_testTimer = {};
    m_test = StartRoutine(Vibrate());
}

engine::Routine VibrationMakerController::Vibrate() {
    SetActive(m_infoTrying, true);
    float total = 0;
    // The total is fixed here. Rows added or sliders moved later change the playback but not the
    // progress bar.
    for (GameObject* row : m_clips) total += DurationOf(row);
    if (total > 0) m_testTimer = StartRoutine(TimerRoutine(total));

    // A row is read only while it is in the list: one removed during the test is never
    // played, and its object is never touched once it is gone.
    std::vector<std::uint64_t> played;
    // The list is asked again for each row, so a row appended during the test is still played. i
    // only numbers the log lines.
    for (int i = 0;; ++i) {
        GameObject* next = NextUnplayed(played);
        if (!next) break;
        played.push_back(next->serial());
        engine::Weak<GameObject> row = next;
        // Read once, so moving the slider while this row plays has no effect on it.
        const float d = DurationOf(next);
        const std::string index = std::to_string(i);
        engine::Debug::Log(index + ": " + engine::FloatText(d));
        auto listed = [&] { return row.alive() && !row->destroyed() && Listed(row.get()); };
        if (!VibratesOn(next)) {
            engine::Debug::Log(index + " no vibra");
            float t = 0;
            // Checks after waiting, so a pause of 0 seconds still takes one frame.
            do {
                co_await engine::NextFrame{};
                t += engine::Time::deltaTime();
            } while (t < d && listed());
            continue;
        }
        float t = 0;
        while (t < d && listed()) {
            engine::Debug::Log(index + " vibra");
            // Asked again every frame with the row's full length in milliseconds, 0.5 s giving
            // 500, not with the time left.
            Vibration::Vibrate(static_cast<std::int64_t>(d * 1000.0f));
            co_await engine::NextFrame{};
            t += engine::Time::deltaTime();
        }
    }
    // The last request was for a full row length and could outlast the list, so it is ended here.
    Vibration::Cancel();
    SetActive(m_infoTrying, false);
}

// Runs beside Vibrate and only shows progress; it does not decide when the test ends. Slider and
// texts are each optional.
engine::Routine VibrationMakerController::TimerRoutine(float total) {
    auto* slider = m_timer ? m_timer->GetComponent<engine::Slider>() : nullptr;
    auto* elapsedText = ChildComponent<engine::Text>(m_timer, 0);
    auto* totalText = ChildComponent<engine::Text>(m_timer, 1);
    if (slider) slider->SetMaxValue(total);
    if (totalText) totalText->SetText(SecondsText(total));
    float elapsed = 0;
    while (elapsed < total) {
        if (slider) slider->SetValue(elapsed);
        if (elapsedText) elapsedText->SetText(SecondsText(elapsed));
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
    }
}

void VibrationMakerController::SendData(int action) {
    if (m_clips.empty()) {
        SetActive(m_advertisement, true);
        return;
    }
    if (ActionLabel(action).empty()) {
        engine::Debug::LogWarning("VibrationMakerController: there is no game moment " +
                                  std::to_string(action) + "; nothing sent");
        return;
    }
    // One send at a time: a second press while rows are on their way would send them twice.
    if (sending()) {
        engine::Debug::Log("VibrationMakerController: a send is on its way; press ignored");
        return;
    }
    m_send = StartRoutine(Send(action));
}

engine::Routine VibrationMakerController::Send(int action) {
    // Taken once before the first request, so all rows of one send carry the same date and user
    // even if the requests take long.
    const std::string date = m_now ? m_now() : LocalDateText();
    const std::string user = engine::Settings::Current().GetString("USER");
    if (m_urlRoot.empty())
        engine::Debug::LogWarning("TBX_sendVibration.php: the online features are off; not sent");
    // A copy of the list, since m_clips may change while a request is awaited. Rows added after
    // this point are not part of the send, but duration and toggle are read only when a row's turn
    // comes.
    std::vector<engine::Weak<GameObject>> rows(m_clips.begin(), m_clips.end());
    for (const engine::Weak<GameObject>& row : rows) {
        // A row removed while earlier ones were on their way is not sent.
        if (m_urlRoot.empty() || !row.alive() || row->destroyed() || !Listed(row.get())) continue;
        const std::string url = m_urlRoot + "TBX_sendVibration.php?duration=" +
                                engine::PercentEncode(engine::FloatText(DurationOf(row.get()))) +
                                "&isVibration=" + (VibratesOn(row.get()) ? "1" : "0") +
                                "&action=" + std::to_string(action) +
                                "&user=" + engine::PercentEncode(user) +
                                "&date=" + engine::PercentEncode(date);
        // The next request waits for this one to complete, well or not; the frames go on.
        engine::HttpResult result = co_await engine::HttpGetDiscard(url);
        if (!result.answered())
            engine::Debug::LogWarning(
                "TBX_sendVibration.php: " +
                (result.error.empty() ? "status " + std::to_string(result.status) : result.error));
    }
    // With no root the loop has skipped every row, so the tester is told that nothing was sent.
    const std::string said = m_urlRoot.empty()
                                 ? "No se ha enviado la vibración configurada a:\n<color=cyan>" +
                                       ActionLabel(action) +
                                       "</color>\nLas funciones en línea están desactivadas."
                                 : "Has asignado la vibración configurada a:\n<color=cyan>" +
                                       ActionLabel(action) + "</color>";
    if (GameObject* text = Child(m_infoDone, 0))
        if (auto* t = text->GetComponent<engine::Text>()) t->SetText(said);
    SetActive(m_infoDone, true);
}

}  // namespace Velmora::Tsubaro
