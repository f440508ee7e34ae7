#include <cstdio>

#include "app/App.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace app {

int RunHeadless(const AppOptions& options) {
    if (!options.screenshot.empty())
        std::fprintf(stderr, "tsubaro: a headless run has no window; --screenshot ignored\n");
    std::unique_ptr<engine::Engine> eng = MakeEngine(options);
    auto& audio = eng->GetService<engine::AudioSystem>();
    if (options.audioWav.empty())
        audio.UseRecording("headless run");
    else if (!audio.RenderToWav(options.audioWav))
        return 1;
    StartFirstScene(*eng);
    if (options.frames > 0)
        eng->StepFrames(options.frames);
    else
        while (!eng->stopped()) eng->Step(eng->config().fixedDeltaTime);
    std::printf("tsubaro: ran %lld headless frames (seed %u)\n",
                static_cast<long long>(eng->frameCount()), options.seed);
    return 0;
}

}  // namespace app
