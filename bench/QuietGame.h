#pragma once
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/device/Haptics.h"

namespace bench {

// The sound and vibration of a long run are recorded as a headless game does: the live state
// only, no history, so memory figures stay those of the game.
inline engine::AudioSystem& RecordWithoutHistory(engine::Engine& eng) {
    auto& audio = eng.GetService<engine::AudioSystem>();
    audio.UseRecording("benchmark");
    audio.recording()->SetKeepHistory(false);
    eng.GetService<engine::Haptics>().recording()->SetKeepHistory(false);
    return audio;
}

}  // namespace bench
