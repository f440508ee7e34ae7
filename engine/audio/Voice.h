#pragma once
#include <cstdint>

#include "engine/audio/AudioProject.h"

namespace engine {

// How long the normal (not instantaneous) parameter change takes to arrive.
inline constexpr float kParameterGlideSeconds = 0.05f;
// The mixer works in blocks of this many frames; parameters and sweeps move once per block.
inline constexpr int kMixBlock = 64;

// A parameter that glides toward its target over kParameterGlideSeconds unless set instantly.
struct GlidingValue {
    float current = 0, target = 0, rate = 0;
    void Set(float v, bool instant) {
        target = v;
        if (instant) {
            current = v;
            rate = 0;
        } else {
            float d = v - current;
            rate = (d < 0 ? -d : d) / kParameterGlideSeconds;
        }
    }
    void Advance(float seconds) {
        float step = rate * seconds;
        if (current < target)
            current = current + step >= target ? target : current + step;
        else if (current > target)
            current = current - step <= target ? target : current - step;
    }
};

// Topology-preserving state-variable filter: low, high and band pass from one structure.
struct Svf {
    float ic1 = 0, ic2 = 0, a1 = 1, a2 = 0, a3 = 0, k = 1.414f;
    void Set(float cutoff, float q, float sampleRate);
    float Process(float x, FilterType type) {
        float v3 = x - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        switch (type) {
            case FilterType::LowPass:
                return v2;
            case FilterType::BandPass:
                return v1;
            case FilterType::HighPass:
                return x - k * v1 - v2;
            default:
                return x;
        }
    }
};

// One playing instance of an event: its layers, envelopes, filters and sequencer.
// Lives in the mixer's fixed pool; rendering neither allocates nor locks.
class Voice {
public:
    void Begin(const EventDescription* event, std::uint32_t instance, std::uint64_t order,
               float sampleRate);
    void SetParam(int slot, float value, bool instant);
    void Stop(bool fade);
    // Adds `frames` (at most kMixBlock) into left/right.
    void Render(float* left, float* right, int frames, const GlidingValue* globals, float busGain);

    bool active() const { return m_active; }
    bool stopping() const { return m_stopping; }
    std::uint32_t instance() const { return m_instance; }
    std::uint64_t order() const { return m_order; }
    const EventDescription* event() const { return m_event; }
    float param(int slot) const { return m_params[slot].current; }
    int section() const { return m_section; }
    void Deactivate() { m_active = false; }

private:
    struct LayerState {
        bool active = false;
        float t = 0;
        int triggersLeft = 0;
        double nextTrigger = 0;
        float phase = 0;
        float baseFreq = 0;
        float freq = 0;  // this block's, after sweep and pitch
        std::uint32_t rng = 1;
        Svf svf;
        float wobbleTarget = 1, wobbleValue = 1, wobbleClock = 0;
    };
    void Restart();
    void StepSequencer();
    void Trigger(LayerState& s, const Layer& L, float freq);

    const EventDescription* m_event = nullptr;
    std::uint32_t m_instance = 0;
    std::uint64_t m_order = 0;
    float m_rate = 48000;
    bool m_active = false;
    bool m_stopping = false;
    float m_fade = 1, m_fadeStep = 0;
    double m_time = 0;
    GlidingValue m_params[AudioProject::MaxLocalParams];
    LayerState m_layers[AudioProject::MaxLayers];
    Svf m_masterL, m_masterR;
    float m_pitch = 1;
    // Sequencer.
    int m_section = 0, m_pendingSection = -1, m_step = 0;
    bool m_restartPending = false, m_sequencerDone = false;
    double m_stepPos = 0, m_stepSamples = 1;
};

}  // namespace engine
