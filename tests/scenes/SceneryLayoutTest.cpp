#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestWorld.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/Renderer.h"
#include "scenes/GameScenes.h"

using engine::NullRenderBackend;

namespace {

// The scenery of the menu and of the duel, drawn one canvas unit per pixel.
class SceneryLayout : public TestWorld, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        eng->LoadSceneImmediate(GetParam());
        Frames(2);
        engine::FitScreen(*eng, {1080, 1920});
        backend = &engine::Renderer::Of(*eng).UseBackend<NullRenderBackend>();
        backend->recording = true;
        Frames(1);
    }
    void TearDown() override {
        if (eng) engine::Renderer::Of(*eng).SetBackend(nullptr);
    }
    int Order(const std::string& name) const {
        const auto& calls = backend->calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].source && calls[i].source->name == name) return static_cast<int>(i);
        return -1;
    }
    // The lowest edge on screen of the draws of one name (screen y grows downwards).
    float Bottom(const std::string& name) const {
        float bottom = -1e9f;
        for (const NullRenderBackend::Call& c : backend->calls())
            if (c.source && c.source->name == name) {
                const engine::Rect b = c.quad.Bounds();
                bottom = std::max(bottom, b.y + b.height);
            }
        return bottom;
    }
    NullRenderBackend* backend = nullptr;
};

}  // namespace

TEST_P(SceneryLayout, TheSunSetsBehindTheFarHillsAndLeavesTheLowSkyClear) {
    const int sky = Order("Sky"), sun = Order("Sun"), hills = Order("HillsFar");
    ASSERT_GE(sky, 0);
    ASSERT_GE(sun, 0) << "no sun drawn";
    ASSERT_GE(hills, 0);
    EXPECT_LT(sky, sun);
    EXPECT_LT(sun, hills) << "the sun is drawn over the far hills";
    // The strip of sky between the near hills and the grass reads as far ground: no sun in it.
    EXPECT_LE(Bottom("Sun"), Bottom("HillsNear")) << "the sun shows under the hills";
}

INSTANTIATE_TEST_SUITE_P(MenuAndDuel, SceneryLayout, ::testing::Values("MainMenu", "GameLevel"));
