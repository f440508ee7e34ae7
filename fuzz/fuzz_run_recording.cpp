// A run recording as the service receives it: decoded whole or refused with one sentence, and
// what is decoded encodes back to a recording that decodes to the same runs.
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "framework/recording/RunRecording.h"

using namespace Velmora_Utils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<RunRecording> runs;
    std::string error;
    if (!DecodeRuns(std::span<const uint8_t>(data, size), runs, error)) {
        if (error.empty() || error.find('\n') != std::string::npos || !runs.empty()) std::abort();
        return 0;
    }
    for (const RunRecording& run : runs) {
        if (run.frameCount() > RunFormat::kMaxFrames) std::abort();
        const std::vector<uint8_t> again = EncodeRun(run);
        std::vector<RunRecording> back;
        if (!DecodeRuns(again, back, error) || back.size() != 1 ||
            back[0].frameCount() != run.frameCount() || !(back[0].header == run.header))
            std::abort();
    }
    return 0;
}
