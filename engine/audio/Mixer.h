#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/AudioCommand.h"
#include "engine/audio/AudioProject.h"
#include "engine/audio/Voice.h"

namespace engine {

// The software mixer: a fixed pool of voices, the global parameters and the bus volumes.
// Apply and Render run on one thread (the audio thread, or the main thread when rendering
// offline); neither allocates nor locks.
class Mixer {
public:
    static constexpr int MaxVoices = 64;
    static constexpr int DefaultSampleRate = 48000;

    explicit Mixer(std::shared_ptr<const AudioProject> project, int sampleRate = DefaultSampleRate);

    void Apply(const AudioCommand& command);
    // Writes `frames` interleaved stereo frames, each sample within [-1, 1].
    void Render(float* stereo, int frames);

    int sampleRate() const { return m_rate; }
    const AudioProject& project() const { return *m_project; }

    // Inspection, from the mixing thread.
    int activeVoices() const;
    bool IsSounding(std::uint32_t instance) const;
    float GlobalValue(int slot) const { return m_globals[slot].current; }
    float LocalValue(std::uint32_t instance, int slot) const;
    float BusVolume(int bus) const { return m_busVolume[bus]; }
    int SectionOf(std::uint32_t instance) const;  // -1 when not sounding

private:
    Voice* Find(std::uint32_t instance);
    const Voice* Find(std::uint32_t instance) const;
    Voice& Allocate();
    bool Under(int bus, int ancestor) const;

    std::shared_ptr<const AudioProject> m_project;
    int m_rate;
    std::uint64_t m_order = 0;
    Voice m_voices[MaxVoices];
    GlidingValue m_globals[AudioProject::MaxGlobalSlots];
    float m_busVolume[AudioProject::MaxBuses];
    float m_busGain[AudioProject::MaxBuses];
    float m_left[kMixBlock], m_right[kMixBlock];
};

}  // namespace engine
