#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <cmath>

#include "engine/core/Debug.h"

namespace engine {

SdlAudioBackend::SdlAudioBackend(std::shared_ptr<const AudioProject> project, int sampleRate)
    : m_mixer(std::move(project), sampleRate) {}

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::shared_ptr<const AudioProject> project,
                                                       std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = Mixer::DefaultSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &SdlAudioBackend::Callback;
    // The backend must exist before the device, since the callback points at it.
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend(std::move(project), want.freq));
    want.userdata = b.get();
    SDL_AudioSpec have{};
    // The mixer makes its sound at any rate: it takes the device's own (the browser's is its
    // audio context's, often 44.1 kHz), so SDL never resamples what it mixed.
    b->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (b->m_device == 0) {
        if (error) *error = SDL_GetError();
        b.reset();  // its destructor quits the subsystem
        return nullptr;
    }
    // The device is still paused: no callback runs yet.
    if (have.freq > 0 && have.freq != want.freq)
        b->m_mixer = Mixer(b->m_mixer.sharedProject(), have.freq);
    const char* driver = SDL_GetCurrentAudioDriver();
    b->m_driver = driver ? driver : "";
    SDL_PauseAudioDevice(b->m_device, 0);
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (m_device) SDL_CloseAudioDevice(m_device);  // waits for a callback in progress
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::Submit(const AudioCommand& command) {
    // A full ring drops the command and counts it instead of making the caller wait.
    if (!m_ring.Push(command)) ++m_dropped;
}

void SdlAudioBackend::Callback(void* userdata, std::uint8_t* stream, int length) {
    auto* self = static_cast<SdlAudioBackend*>(userdata);
    AudioCommand c;
    while (self->m_ring.Pop(c)) self->m_mixer.Apply(c);
    auto* out = reinterpret_cast<float*>(stream);
    // The length is in bytes, eight per stereo frame: 4096 bytes are 512 frames.
    const int frames = length / static_cast<int>(2 * sizeof(float));
    self->m_mixer.Render(out, frames);
    float peak = 0;
    for (int i = 0; i < 2 * frames; ++i) peak = std::fmax(peak, std::fabs(out[i]));
    // The peak only ever rises. A separate load and store are enough because this callback is its
    // only writer.
    if (peak > self->m_peak.load(std::memory_order_relaxed))
        self->m_peak.store(peak, std::memory_order_relaxed);
    self->m_framesMixed.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
}

}  // namespace engine
