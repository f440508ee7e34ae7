/*
 * Turns one playing sound event into stereo samples, 64 frames at most per call. Begin binds a
 * voice to its event and resets its state, and Render then advances it block by block, adding its
 * output to the caller's buffers. Parameter changes and restarts only leave values or flags that
 * the next Render picks up. Within a block, gain, pitch, cutoffs and sweeps are computed once,
 * while the sequencer, triggers, oscillators, envelopes and fade move per frame. Begin must come
 * before any other call that reads the event.
 */
#include "engine/audio/Voice.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Trig.h"

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A sine table, filled at start-up so that the audio thread only reads it.
struct SineTable {
    static constexpr int Size = 2048;
    // The extra entry repeats the start of the cycle, so interpolation from index 2047 can read
    // v[i + 1]. Phase must be in [0, 1).
    float v[Size + 1];
    SineTable() {
        for (int i = 0; i <= Size; ++i) v[i] = Sin(kTwoPi * i / Size);
    }
    float operator()(float phase) const {
        float x = phase * Size;
        int i = static_cast<int>(x);
        float f = x - i;
        return v[i] + (v[i + 1] - v[i]) * f;
    }
};
const SineTable g_sine;

// Xorshift generator scaled to -1..1. A state of zero would stay zero forever, giving silence.
float Noise(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(static_cast<std::int32_t>(x)) * (1.0f / 2147483648.0f);
}

float EnvelopeAt(const Layer& L, float t) {
    if (t < L.env.attack) return t / L.env.attack;
    if (L.mode == LayerMode::Hold) return 1.0f;
    float afterHold = t - L.env.attack - L.env.hold;
    if (afterHold <= 0) return 1.0f;
    if (L.env.decay <= 0) return 0.0f;
    float x = 1.0f - afterHold / L.env.decay;
    return x <= 0 ? 0.0f : x * x;
}

}  // namespace

void Svf::Set(float cutoff, float q, float sampleRate) {
    // The upper bound (21600 Hz at 48 kHz) keeps the tangent below its pole at half the sample
    // rate.
    float fc = std::clamp(cutoff, 10.0f, sampleRate * 0.45f);
    float g = Tan(3.14159265f * fc / sampleRate);
    k = 1.0f / q;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void Voice::Begin(const EventDescription* event, std::uint32_t instance, std::uint64_t order,
                  float sampleRate) {
    m_event = event;
    m_instance = instance;
    m_order = order;
    m_rate = sampleRate;
    m_active = true;
    // Set instantly, so a reused voice doesn't glide from its previous event's values.
    for (std::size_t i = 0; i < event->params.size(); ++i)
        m_params[i].Set(event->params[i].defaultValue, true);
    m_masterL = Svf{};
    m_masterR = Svf{};
    m_pitch = 1;
    Restart();
}

void Voice::Restart() {
    const Sound& snd = m_event->sound;
    m_time = 0;
    m_fade = 1;
    m_stopping = false;
    for (std::size_t i = 0; i < snd.layers.size(); ++i) {
        const Layer& L = snd.layers[i];
        LayerState& s = m_layers[i];
        s = LayerState{};
        // Mixing in the layer index gives layers of one voice different noise, and the same
        // instance number repeats the same noise.
        s.rng = m_instance * 2654435761u + static_cast<std::uint32_t>(i) * 40503u + 1u;
        s.baseFreq = L.freq;
        // Once layers wait for their delay in Render, Hold layers sound at once, and Pattern
        // layers stay silent until the sequencer triggers them.
        if (L.mode == LayerMode::Once) {
            s.triggersLeft = L.repeat;
            s.nextTrigger = L.delay;
        } else if (L.mode == LayerMode::Hold) {
            s.active = true;
        }
    }
    m_section = 0;
    m_pendingSection = -1;
    m_step = 0;
    m_stepPos = 0;
    m_sequencerDone = false;
    m_restartPending = false;
    m_stepSamples = snd.hasPattern() ? snd.stepSeconds() * m_rate : 1;
}

void Voice::SetParam(int slot, float value, bool instant) {
    if (slot < 0 || slot >= static_cast<int>(m_event->params.size())) return;
    // Compared with the target, not the gliding value, so a section is requested only when the set
    // value crosses 0.5 upward. Repeating 1 requests nothing new, whereas a Restart drive fires on
    // every set of 0.5 or more.
    float before = m_params[slot].target;
    m_params[slot].Set(value, instant);
    for (const Modulation& M : m_event->sound.modulations) {
        if (M.localSlot != slot) continue;
        if (M.drive == Drive::Section && value >= 0.5f && before < 0.5f)
            m_pendingSection = M.sectionIndex;
        if (M.drive == Drive::Restart && value >= 0.5f) m_restartPending = true;
    }
}

void Voice::Stop(bool fade) {
    if (!m_active) return;
    if (!fade || !m_event->stopFadesOut || m_event->fadeOut <= 0) {
        m_active = false;
        return;
    }
    // A second fading stop leaves the running fade alone; an immediate one above still cuts it
    // short.
    if (m_stopping) return;
    m_stopping = true;
    m_fadeStep = 1.0f / (m_event->fadeOut * m_rate);
}

void Voice::Trigger(LayerState& s, const Layer& L, float freq) {
    s.active = true;
    s.t = 0;
    s.baseFreq = freq;
    // Render has already worked out this block's frequencies, so a note starting mid-block needs
    // its own here. Phase is left running; only the envelope time restarts.
    s.freq = freq * m_pitch / m_rate;
    (void)L;
}

void Voice::StepSequencer() {
    const Sound& snd = m_event->sound;
    // A section change waits for a beat: with 4 steps per beat, a request made after step 5 takes
    // effect at step 8.
    if (m_pendingSection >= 0 && m_step % snd.stepsPerBeat == 0) {
        m_section = m_pendingSection;
        m_pendingSection = -1;
        m_step = 0;
    }
    for (std::size_t i = 0; i < snd.layers.size(); ++i) {
        const Layer& L = snd.layers[i];
        if (L.mode != LayerMode::Pattern) continue;
        const std::vector<int>& steps = L.steps[m_section];
        // Patterns shorter than the section repeat. Zero or less is a rest, 1 plays the layer's
        // own frequency, and higher values are MIDI notes.
        int note = steps[m_step % steps.size()];
        if (note > 0) Trigger(m_layers[i], L, note == 1 ? L.freq : MidiToHz(note));
    }
    if (++m_step >= snd.sectionSteps[m_section]) {
        m_step = 0;
        if (!m_event->looping) m_sequencerDone = true;
    }
}

void Voice::Render(float* left, float* right, int frames, const GlidingValue* globals,
                   float busGain) {
    if (!m_active) return;
    const EventDescription& ev = *m_event;
    const Sound& snd = ev.sound;
    const float dt = 1.0f / m_rate;
    const float blockSeconds = frames * dt;
    for (std::size_t i = 0; i < ev.params.size(); ++i) m_params[i].Advance(blockSeconds);
    // Only the sequencer rewinds; sounding layers and m_time carry on. A zero m_stepPos makes the
    // first step fire on this block's first frame.
    if (m_restartPending) {
        m_restartPending = false;
        m_section = 0;
        m_pendingSection = -1;
        m_step = 0;
        m_stepPos = 0;
        m_sequencerDone = false;
    }

    float gain = snd.gain, pitch = 1, cutoff = snd.cutoff;
    bool cutoffDriven = false;
    float layerGain[AudioProject::MaxLayers];
    std::fill(std::begin(layerGain), std::end(layerGain), 1.0f);
    for (const Modulation& M : snd.modulations) {
        float v = M.localSlot >= 0 ? m_params[M.localSlot].current : globals[M.globalSlot].current;
        float out = M.Map(v);
        switch (M.drive) {
            case Drive::Gain:
                gain *= out;
                break;
            case Drive::Pitch:
                pitch *= out;
                break;
            case Drive::Cutoff:
                // The first driven cutoff replaces the sound's own, and after that the lowest
                // wins: outputs of 2000 and 900 give 900.
                cutoff = cutoffDriven ? std::min(cutoff, out) : out;
                cutoffDriven = true;
                break;
            case Drive::LayerGain:
                layerGain[M.layerIndex] *= out;
                break;
            default:
                break;
        }
    }
    if (snd.filter != FilterType::None) {
        m_masterL.Set(cutoff, snd.q, m_rate);
        m_masterR.Set(cutoff, snd.q, m_rate);
    }

    const int layerCount = static_cast<int>(snd.layers.size());
    for (int i = 0; i < layerCount; ++i) {
        const Layer& L = snd.layers[i];
        LayerState& s = m_layers[i];
        float len = L.env.length();
        float x = len > 0 ? std::min(s.t / len, 1.0f) : 1.0f;
        float f = s.baseFreq * pitch;
        // The sweep is exponential over the envelope: from 400 to 100 Hz, the halfway point is 200
        // Hz. Applying it as a ratio lets pattern notes sweep by the same interval.
        if (L.freqEnd > 0 && L.mode != LayerMode::Hold) f *= std::pow(L.freqEnd / L.freq, x);
        s.freq = f * dt;
        if (L.filter != FilterType::None) {
            float c = L.cutoff;
            if (L.cutoffEnd > 0 && L.mode != LayerMode::Hold)
                c *= std::pow(L.cutoffEnd / L.cutoff, x);
            s.svf.Set(c, L.q, m_rate);
        }
    }
    // Stored before the frame loop because Trigger reads it for notes starting in this block.
    m_pitch = pitch;

    const float g = gain * busGain;
    for (int k = 0; k < frames; ++k) {
        if (snd.hasPattern() && !m_sequencerDone) {
            if (m_stepPos <= 0) {
                StepSequencer();
                // Adding instead of assigning carries the fraction over, so tempo doesn't drift: a
                // step of 6000.5 samples gives gaps of 6001, then 6000 frames.
                m_stepPos += m_stepSamples;
            }
            m_stepPos -= 1;
        }
        float l = 0, r = 0;
        for (int i = 0; i < layerCount; ++i) {
            const Layer& L = snd.layers[i];
            LayerState& s = m_layers[i];
            if (L.mode == LayerMode::Once && s.triggersLeft > 0 && m_time >= s.nextTrigger) {
                --s.triggersLeft;
                // Advances from the schedule, not from m_time: delay 0.1 and spacing 0.2 aim at
                // 0.1, 0.3, 0.5 s.
                s.nextTrigger += L.repeatEvery;
                Trigger(s, L, L.freq);
            }
            if (!s.active) continue;
            float y;
            switch (L.wave) {
                case Wave::Sine:
                    y = g_sine(s.phase);
                    break;
                case Wave::Square:
                    y = s.phase < 0.5f ? 1.0f : -1.0f;
                    break;
                case Wave::Saw:
                    y = 2.0f * s.phase - 1.0f;
                    break;
                case Wave::Triangle:
                    y = 4.0f * std::fabs(s.phase - 0.5f) - 1.0f;
                    break;
                default:
                    y = Noise(s.rng);
                    break;
            }
            s.phase += s.freq;
            // Keeps phase below 1, which the sine table's indexing relies on, even when a frame
            // advances more than a whole cycle.
            if (s.phase >= 1.0f) s.phase -= std::floor(s.phase);
            if (L.filter != FilterType::None) y = s.svf.Process(y, L.filter);
            if (L.wobbleDepth > 0) {
                s.wobbleClock += L.wobbleRate * dt;
                if (s.wobbleClock >= 1.0f) {
                    s.wobbleClock -= 1.0f;
                    // Picks a random level between 1 - wobbleDepth and 1, so a depth of 0.4 gives
                    // 0.6 to 1. The 0.01 smoothing below turns the jumps into slides.
                    s.wobbleTarget = 1.0f - L.wobbleDepth * (0.5f + 0.5f * Noise(s.rng));
                }
                s.wobbleValue += (s.wobbleTarget - s.wobbleValue) * 0.01f;
                y *= s.wobbleValue;
            }
            y *= EnvelopeAt(L, s.t) * L.gain * layerGain[i];
            s.t += dt;
            if (L.mode != LayerMode::Hold && s.t >= L.env.length()) s.active = false;
            // Panning only lowers the opposite side: pan 0.5 halves the left and leaves the right
            // whole, and the centre keeps both at full level.
            l += y * (L.pan > 0 ? 1.0f - L.pan : 1.0f);
            r += y * (L.pan < 0 ? 1.0f + L.pan : 1.0f);
        }
        if (snd.filter != FilterType::None) {
            l = m_masterL.Process(l, snd.filter);
            r = m_masterR.Process(r, snd.filter);
        }
        float gk = g * m_fade;
        left[k] += l * gk;
        right[k] += r * gk;
        m_time += dt;
        if (m_stopping) {
            m_fade -= m_fadeStep;
            if (m_fade <= 0) {
                // Ends mid-block, leaving the remaining frames of the buffers as they were.
                m_active = false;
                return;
            }
        }
    }
    // Checked once per block, so a one-shot may run slightly past its length. A looping voice
    // plays until it is stopped or deactivated.
    if (!ev.looping && m_time >= ev.length) m_active = false;
}

}  // namespace engine
