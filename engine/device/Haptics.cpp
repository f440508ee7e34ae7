/*
 * Passes vibration requests to a replaceable backend and implements the one that merely records
 * them. Recorded calls carry the engine's frame and time, which lets RunningAt replay them. The
 * service starts with the recorder; choosing another backend destroys it along with its calls.
 */
#include "engine/device/Haptics.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/device/SdlRumbleHaptics.h"

namespace engine {

void RecordingHaptics::Add(Kind kind, std::int64_t ms) {
    if (!m_keepHistory) m_calls.clear();
    m_calls.push_back({kind, ms, m_engine.frameCount(), m_engine.time()});
}
void RecordingHaptics::Vibrate(std::int64_t milliseconds) {
    Add(Kind::Vibrate, milliseconds);
}
void RecordingHaptics::Cancel() {
    Add(Kind::Cancel, 0);
}
void RecordingHaptics::VibrateDefault() {
    Add(Kind::Default, 0);
}

// Relies on the calls being in time order, as it stops at the first one after `time`. Vibrate(200)
// at 1.0 sets until to 1.2: true at 1.1, false at 1.2, with 1e-9 of slack for rounding.
bool RecordingHaptics::RunningAt(double time) const {
    double until = -1;
    for (const Call& c : m_calls) {
        if (c.time > time + 1e-9) break;
        if (c.kind == Kind::Cancel)
            until = -1;
        else if (c.kind == Kind::Vibrate)
            until = c.time + c.milliseconds / 1000.0;
        else
            until = c.time + SdlRumbleHaptics::DefaultMilliseconds / 1000.0;
    }
    return time < until - 1e-9;
}

Haptics::Haptics(Engine& engine)
    : m_engine(engine), m_backend(std::make_unique<RecordingHaptics>(engine)) {}

Haptics::~Haptics() = default;

Haptics& Haptics::Current() {
    return Engine::Current().GetService<Haptics>();
}

void Haptics::UseDesktop() {
    auto rumble = std::make_unique<SdlRumbleHaptics>();
    if (!rumble->connected())
        Debug::Log("Vibration: no game controller with rumble; vibrations are not felt");
    // Installed even without a controller, since the backend looks again on later calls.
    m_backend = std::move(rumble);
}

}  // namespace engine
