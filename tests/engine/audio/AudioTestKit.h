/*
 * Gives the audio tests a small project, a few loudness measures and a world that renders sound
 * without a device. AudioWorld hands the parsed project to the engine's AudioSystem, and once a
 * test has called RenderIntoBuffer the rendered frames gather in `out` as interleaved left and
 * right samples. The measuring functions boil such a buffer down to one number that a test can
 * hold against a bound.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/audio/AudioProject.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Voice.h"
#include "engine/core/Engine.h"

namespace audiotest {

// A small project whose timings are easy to count in frames of 1/60 s.
inline const char* kProject = R"({
  "buses": [ { "path": "Bus:/" },
             { "path": "Bus:/music", "parent": "Bus:/", "volume": "vol_ost" },
             { "path": "Bus:/fx", "parent": "Bus:/", "volume": "vol_fx" } ],
  "globals": [
    { "name": "vol_ost", "default": 1, "drives": "music bus gain" },
    { "name": "vol_fx", "default": 1, "drives": "effects bus gain" },
    { "name": "heart", "default": 0, "drives": "muffles the loop" } ],
  "mixer": [ { "name": "centre", "min": 200, "max": 3000, "default": 200, "drives": "band-pass centre" } ],
  "events": [
    { "path": "event:/t/loop", "looping": true, "bus": "Bus:/music",
      "stop": { "fadesOut": true, "seconds": 0.5 },
      "params": [ { "name": "level", "default": 1, "drives": "gain" } ],
      "sound": { "filter": { "type": "lowpass", "cutoff": 18000 },
                 "layers": [ { "mode": "hold", "wave": "saw", "freq": 220, "gain": 0.3 } ],
                 "modulations": [ { "param": "level", "drives": "gain" },
                                  { "param": "heart", "drives": "cutoff", "out": [18000, 500] } ] } },
    { "path": "event:/t/cut", "looping": true, "bus": "Bus:/fx",
      "stop": { "fadesOut": false },
      "sound": { "layers": [ { "mode": "hold", "wave": "noise", "gain": 0.2 } ] } },
    { "path": "event:/t/shot", "bus": "Bus:/fx",
      "sound": { "layers": [ { "wave": "sine", "freq": 1000, "gain": 0.5,
                               "env": { "attack": 0.01, "hold": 0.04, "decay": 0.05 } } ] } }
  ],
  "sources": [
    { "name": "drone", "looping": true, "bus": "Bus:/fx",
      "sound": { "filter": { "type": "bandpass", "cutoff": 200, "q": 3 },
                 "layers": [ { "mode": "hold", "wave": "noise", "gain": 0.5 } ],
                 "modulations": [ { "param": "centre", "drives": "cutoff", "in": [200, 3000], "out": [200, 3000] } ] } }
  ]
})";

// The text is parsed on the first call and later calls share that result, which is why it is
// handed out as const.
inline std::shared_ptr<const engine::AudioProject> Project() {
    static auto p = engine::AudioProject::FromText(kProject);
    return p;
}

// `from` counts single floats, not stereo frames. A start at or past the end gives 0 instead of a
// division by zero.
inline double Rms(const std::vector<float>& s, std::size_t from = 0) {
    double sum = 0;
    for (std::size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
    return s.size() > from ? std::sqrt(sum / double(s.size() - from)) : 0;
}

// RMS of the left channel through the mixer's own filter kind, over frames [from, to).
inline double FilteredRms(const std::vector<float>& stereo, engine::FilterType type, float hz,
                          std::size_t from = 0, std::size_t to = SIZE_MAX, int rate = 48000) {
    engine::Svf f;
    f.Set(hz, 0.707f, static_cast<float>(rate));
    double sum = 0;
    std::size_t n = 0;
    // The filter runs from frame 0 even when `from` is later, since its output depends on earlier
    // samples; only frames inside the window enter the sum.
    for (std::size_t i = 0; 2 * i < stereo.size() && i < to; ++i) {
        double y = f.Process(stereo[2 * i], type);
        if (i >= from) sum += y * y, ++n;
    }
    return n ? std::sqrt(sum / double(n)) : 0;
}
inline double HighBandRms(const std::vector<float>& stereo, float hz = 3000) {
    return FilteredRms(stereo, engine::FilterType::HighPass, hz);
}

// Zero crossings per second of the left channel while it is above a whisper.
inline double CrossingsPerSecond(const std::vector<float>& stereo, int rate) {
    int crossings = 0, loud = 0;
    for (std::size_t i = 2; i < stereo.size(); i += 2) {
        // A pair is skipped only when both samples are quiet, so a loud wave passing near zero
        // still counts. Dividing by the loud pairs keeps silence out of the rate: a steady 1000 Hz
        // tone crosses twice a cycle and gives about 2000.
        if (std::fabs(stereo[i]) < 1e-4f && std::fabs(stereo[i - 2]) < 1e-4f) continue;
        ++loud;
        crossings += (stereo[i] >= 0) != (stereo[i - 2] >= 0);
    }
    return loud ? crossings * double(rate) / loud : 0;
}

// A world whose audio renders offline into `out` on the frames' delta time.
class AudioWorld : public TestWorld {
protected:
    explicit AudioWorld(std::shared_ptr<const engine::AudioProject> project = Project()) {
        audio().SetProject(std::move(project));
    }
    engine::AudioSystem& audio() { return eng->GetService<engine::AudioSystem>(); }
    // Call this only while the recording backend is in use: recording() is null once a device has
    // opened.
    engine::RecordingAudioBackend& rec() { return *audio().recording(); }
    void RenderIntoBuffer() {
        // A block holds `frames` stereo pairs, hence 2 * frames floats. Blocks are appended, so a
        // test that measures one passage clears `out` first.
        audio().RenderOffline(
            [this](const float* s, int frames) { out.insert(out.end(), s, s + 2 * frames); });
    }
    std::vector<float> out;
};

}  // namespace audiotest
