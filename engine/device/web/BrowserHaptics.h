#pragma once
#include "engine/device/Haptics.h"

namespace engine {

// The phone's vibrator through the page's navigator.vibrate; browsers without it (desktops,
// some phones) feel nothing, as a desktop without a rumbling controller.
class BrowserHaptics : public HapticsBackend {
public:
    BrowserHaptics();
    void Vibrate(std::int64_t milliseconds) override;
    void Cancel() override;
    void VibrateDefault() override;
    const char* name() const override { return "browser"; }
    bool present() const { return m_present; }

private:
    bool m_present = false;
};

}  // namespace engine
