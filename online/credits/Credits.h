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
// without end; the close button hides them again. The text's box is kept as tall as its
// laid-out lines (pivot at its top), and each pass of the scroll carries it from where it
// stands until its last line has left the dialog's top; the dialog clips what is outside it.
class Credits : public engine::Component {
public:
    std::string m_ostEvent;
    engine::GameObject* m_creditsDialog = nullptr;
    engine::Text* m_creditsText = nullptr;
    engine::Tween m_tween;
    engine::AudioEventEmitter* m_ostEmitter = nullptr;
    std::int32_t m_taps = 0;

    void Start() override;
    void LateUpdate() override;
    engine::Routine SetCreditsText();
    // A tap on the tap target; every 25th opens the credits.
    void TryActivateCredits();
    // The close button.
    void Deactivate();

    static constexpr std::int32_t kTapsToOpen = 25;
    // Canvas units a second: a pass as long as the screen and a screen's worth of text takes
    // ten seconds, a longer text takes longer at the same pace.
    static constexpr float kScrollSpeed = 300;
    // Where a pass ends: the text's last line just past the dialog's top.
    float ScrollEndY() const;

private:
    // Sets the text's box to the height of its lines; true when it changed.
    bool FitText();
    void MakeScroll();
    engine::Vec3 m_scrollFrom;
};

}  // namespace Velmora::Tsubaro
