#pragma once
#include <cstdint>
#include <string>

#include "engine/audio/AudioEventEmitter.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"

namespace Velmora::Tsubaro {

// The hidden credits: the text comes from the web service when the component starts; every
// 25th tap on the scene's tap target opens them with the credits music and scrolls the text
// without end; the close button hides them again.
class Credits : public engine::Component {
public:
    std::string m_ostEvent;
    engine::GameObject* m_creditsDialog = nullptr;
    engine::Text* m_creditsText = nullptr;
    engine::Tween m_tween;
    engine::AudioEventEmitter* m_ostEmitter = nullptr;
    std::int32_t m_taps = 0;

    void Start() override;
    engine::Routine SetCreditsText();
    // A tap on the tap target; every 25th opens the credits.
    void TryActivateCredits();
    // The close button.
    void Deactivate();

    static constexpr std::int32_t kTapsToOpen = 25;
    // Where the scroll takes the text, in the dialog's units.
    static constexpr float kScrollEndY = 1600;
    static constexpr float kScrollSeconds = 10;
};

}  // namespace Velmora::Tsubaro
