#include "engine/device/web/BrowserHaptics.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/device/SdlRumbleHaptics.h"

namespace engine {

namespace {

// (The script passes through the C preprocessor as tokens: "!==" would come out as "!=".)
// The browser refuses a vibration before the page has had a touch (and says so on the
// console): until then nothing is asked.
EM_JS(int, VibratePage, (double ms), {
    if (typeof navigator == "undefined" || !navigator.vibrate) return 0;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return 0;
    try {
        return navigator.vibrate(ms) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, PageCanVibrate, (),
      { return (typeof navigator != "undefined" && !!navigator.vibrate) ? 1 : 0; });

}  // namespace

BrowserHaptics::BrowserHaptics() : m_present(PageCanVibrate() != 0) {}

void BrowserHaptics::Vibrate(std::int64_t milliseconds) {
    if (m_present) VibratePage(static_cast<double>(std::max<std::int64_t>(milliseconds, 0)));
}

void BrowserHaptics::Cancel() {
    if (m_present) VibratePage(0);
}

void BrowserHaptics::VibrateDefault() {
    Vibrate(SdlRumbleHaptics::DefaultMilliseconds);
}

}  // namespace engine
