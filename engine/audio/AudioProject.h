#pragma once
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {

// The audio project: every event the game addresses by path, the buses, the parameters and the
// procedural sound behind each event. Authored as JSON under assets/audio/, read once, then
// shared read-only by the main thread and the mixer.

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class FilterType { None, LowPass, HighPass, BandPass };
// Once: sounds at `delay` (and its repeats), then ends. Hold: sounds for as long as the
// instance plays. Pattern: a note of the sound's step sequencer.
enum class LayerMode { Once, Hold, Pattern };
// What a parameter drives on a sound.
enum class Drive { Gain, Pitch, Cutoff, LayerGain, Section, Restart };

struct Envelope {
    float attack = 0.005f;
    float hold = 0.0f;
    float decay = 0.1f;
    float length() const { return attack + hold + decay; }
};

struct Layer {
    std::string name;
    LayerMode mode = LayerMode::Once;
    Wave wave = Wave::Sine;
    float freq = 440.0f;
    float freqEnd = 0.0f;  // 0: no sweep; else an exponential glide over the envelope
    float gain = 1.0f;
    float pan = 0.0f;  // -1 left .. 1 right
    float delay = 0.0f;
    int repeat = 1;
    float repeatEvery = 0.0f;
    Envelope env;
    FilterType filter = FilterType::None;
    float cutoff = 1000.0f;
    float cutoffEnd = 0.0f;  // 0: fixed cut-off
    float q = 0.707f;
    float wobbleRate = 0.0f;  // amplitude wobble (rain, crackle), Hz
    float wobbleDepth = 0.0f;
    // Pattern layers: one list of steps per section (same order as Sound::sections). A step of
    // 0 rests, 1 sounds at `freq`, anything above is a MIDI note.
    std::vector<std::vector<int>> steps;
};

struct Modulation {
    std::string param;
    Drive drive = Drive::Gain;
    std::string layer;    // LayerGain
    std::string section;  // Section
    float inMin = 0.0f, inMax = 1.0f;
    float outMin = 0.0f, outMax = 1.0f;
    // Resolved at load.
    int localSlot = -1;
    int globalSlot = -1;
    int layerIndex = -1;
    int sectionIndex = -1;
    float Map(float v) const;
};

struct Sound {
    float gain = 1.0f;
    FilterType filter = FilterType::None;
    float cutoff = 20000.0f;
    float q = 0.707f;
    float bpm = 120.0f;
    int stepsPerBeat = 4;
    int stepsPerBar = 16;
    std::vector<std::string> sections;  // the first is where the sequencer starts
    std::vector<int> sectionSteps;      // resolved: steps in one pass of each section
    std::vector<Layer> layers;
    std::vector<Modulation> modulations;
    bool hasPattern() const { return !sections.empty(); }
    double stepSeconds() const { return 60.0 / bpm / stepsPerBeat; }
};

struct ParamDesc {
    std::string name;
    float min = 0.0f, max = 1.0f, defaultValue = 0.0f;
    std::string drives;  // what the parameter does, in words
};

struct BusDesc {
    std::string path;
    int parent = -1;
    int volumeSlot = -1;  // global parameter that scales this bus, or -1
};

struct EventDescription {
    std::string path;
    bool looping = false;
    bool stopFadesOut = false;
    float fadeOut = 0.0f;  // seconds, when the stop is allowed to fade
    int bus = 0;
    std::vector<ParamDesc> params;
    Sound sound;
    // Seconds until a one-shot ends by itself; infinite for looping events.
    double length = std::numeric_limits<double>::infinity();
    int FindParam(const std::string& name) const;
};

class AudioProject {
public:
    static constexpr int MaxLayers = 8;
    static constexpr int MaxLocalParams = 8;
    static constexpr int MaxGlobalSlots = 32;
    static constexpr int MaxBuses = 8;

    // Throws std::runtime_error naming the first fault (unknown name, bad value, ...).
    static std::shared_ptr<const AudioProject> FromJson(const nlohmann::json& doc);
    static std::shared_ptr<const AudioProject> FromText(const std::string& text);
    static std::shared_ptr<const AudioProject> LoadFile(const std::string& path);
    // The game's project under assets/audio/, read once per run.
    static std::shared_ptr<const AudioProject> Game();

    std::vector<BusDesc> buses;      // buses[0] is the root "Bus:/"
    std::vector<ParamDesc> globals;  // middleware global parameters
    std::vector<ParamDesc> mixer;    // exposed parameters of the engine's own mixer
    std::vector<EventDescription> events;
    std::vector<EventDescription> sources;  // sounds for plain audio sources, by name

    int FindEvent(const std::string& path) const;
    int FindSource(const std::string& name) const;
    int FindBus(const std::string& path) const;
    int FindGlobal(const std::string& name) const;      // slot index
    int FindMixerParam(const std::string& name) const;  // slot index (after the globals)
    int globalSlots() const { return static_cast<int>(globals.size() + mixer.size()); }
    const ParamDesc& slot(int s) const;
};

float MidiToHz(int note);

}  // namespace engine
