#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/Mixer.h"

namespace engine {

// The sound card through SDL2: the software mixer runs in SDL's audio callback, fed by a
// lock-free ring that only the main thread pushes to. The callback never allocates or locks.
class SdlAudioBackend : public AudioBackend {
public:
    // None, with the reason in `error`, when SDL has no audio device to give.
    static std::unique_ptr<SdlAudioBackend> Open(std::shared_ptr<const AudioProject> project,
                                                 std::string* error);
    ~SdlAudioBackend() override;

    void Submit(const AudioCommand& command) override;
    const char* name() const override { return "sdl"; }

    // Read from the main thread; written by the audio thread.
    std::uint64_t framesMixed() const { return m_framesMixed.load(std::memory_order_relaxed); }
    float peak() const { return m_peak.load(std::memory_order_relaxed); }
    std::uint64_t dropped() const { return m_dropped; }
    int sampleRate() const { return m_mixer.sampleRate(); }
    std::string driver() const { return m_driver; }

private:
    SdlAudioBackend(std::shared_ptr<const AudioProject> project, int sampleRate);
    static void Callback(void* self, std::uint8_t* stream, int length);

    Mixer m_mixer;
    SpscRing<AudioCommand, 8192> m_ring;
    std::uint32_t m_device = 0;
    std::string m_driver;
    std::atomic<std::uint64_t> m_framesMixed{0};
    std::atomic<float> m_peak{0};
    std::uint64_t m_dropped = 0;
};

}  // namespace engine
