#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"

namespace Velmora::Tsubaro {

// The vibration maker: a list of rows (a duration slider and a vibrate-or-pause toggle each)
// that testers feel on the device and send to the web service, row by row, for a game moment.
class VibrationMakerController : public engine::Component {
public:
    engine::Template m_clipTemplate;
    engine::GameObject* m_viewportContent = nullptr;
    engine::GameObject* m_advertisement = nullptr;
    engine::GameObject* m_infoDone = nullptr;
    engine::GameObject* m_infoTrying = nullptr;
    engine::GameObject* m_timer = nullptr;
    std::vector<engine::GameObject*> m_clips;

    // The web service root, ending in "/"; empty while the online features are off, and then
    // nothing is sent.
    std::string m_urlRoot;
    // The local date and time as the device writes it; taken once per send.
    std::function<std::string()> m_now;
    // Where a tester with no name stored is sent first: every send carries the name.
    std::string m_signUpScene = "SignUp";

    void Start() override;

    void AddNewClip();
    void RemoveOne(int id);
    void RemoveAllClips();
    void TestVibration();
    void SendData(int action);

    // "SAMURAI_BLOQUEA" for 1 ... "RAYO_100_ENEMIGOS" for 4; empty for any other number.
    static std::string ActionLabel(int action);
    // The device's date and time text.
    static std::string LocalDateText();
    // Seconds as a tester reads the progress: two decimals (0.70).
    static std::string SecondsText(float seconds);

    bool testing() const;
    bool sending() const;

private:
    engine::Routine Vibrate();
    engine::Routine TimerRoutine(float total);
    engine::Routine Send(int action);
    bool Listed(const engine::GameObject* row) const;
    engine::GameObject* NextUnplayed(const std::vector<std::uint64_t>& played) const;

    engine::RoutineHandle m_test, m_testTimer, m_send;
};

}  // namespace Velmora::Tsubaro
