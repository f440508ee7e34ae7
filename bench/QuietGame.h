#pragma once
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Assets.h"
#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/device/Haptics.h"

namespace bench {

// What one game leaves behind is cleared before the next (class-wide values, loaded assets) and
// the console kept quiet; the engine's settings carry the seed.
inline engine::EngineConfig FreshGame(unsigned seed) {
    engine::ClassState::ResetAll();
    engine::Assets::Clear();
    engine::Debug::SetConsole(false);
    engine::EngineConfig config;
    config.seed = seed;
    return config;
}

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
