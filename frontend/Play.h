#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"

namespace Velmora::Tsubaro {

// The menu's way into the duel: music and stored volumes at start, the how-to-play panel on
// the plays that want it, then a background load of "GameLevel" and a fade to black.
class Play : public engine::Component {
public:
    std::string m_rainEvent;
    std::string m_ostEvent;
    std::string m_confirmEvent;
    engine::GameObject* m_howToPlayPanel = nullptr;
    std::vector<engine::GameObject*> m_objectsToDeactivate;
    std::vector<engine::GameObject*> m_objectsToActivate;
    engine::Image* m_fadeToBlack = nullptr;
    float m_fadeDuration = 0.2f;

    void Start() override;
    void TryGoToGameLevel();
    void ToGameLevel(bool howToPlayOn);
    void PlaySoundConfirm();
    // The settings board's "How to play": the lesson again, now and on the plays after, even
    // after "don't show again".
    void ShowHowToPlay();

private:
    engine::Routine LoadAndGo();
};

}  // namespace Velmora::Tsubaro
