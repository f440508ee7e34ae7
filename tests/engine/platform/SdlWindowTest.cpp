/*
 * Checks that SoftwareRasteriser() tells processor-based OpenGL renderers from real GPUs by the
 * renderer name.
 */
#include <gtest/gtest.h>

#include "engine/platform/SdlWindow.h"

// The Radeon name contains "LLVM" just as the llvmpipe one does, so that word alone must not count
// as software.
TEST(SdlWindow, OpenGlOnTheProcessorIsToldFromAGpu) {
    struct Case {
        const char* glRenderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Apple Software Renderer", true},
        {"Google SwiftShader", true},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::SoftwareRasteriser(c.glRenderer), c.software) << c.glRenderer;
}
