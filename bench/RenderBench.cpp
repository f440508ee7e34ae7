/*
 * Times engine frames without a window: one benchmark steps a scene of sprites, a trail and UI
 * through a backend that asks for draws, the other steps watched sprites under parent chains of
 * different depth. Each builds its scene in its own Engine, runs some unmeasured frames first,
 * then times a lambda that moves something and calls Step. The lambdas hold the clock by
 * reference, so motion carries on from warm-up into the measured frames. The second also passes
 * its frame to bench::Beside with a bare loop over the same sprite positions.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "Baseline.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {
using namespace engine;

// The null backend, but asking for every draw, as a window's backend does.
class DrawingNullBackend : public NullRenderBackend {
public:
    bool draws() const override { return true; }
};

// A duel-sized frame: 1,000 sprites (a fifth of them off screen), a moving trail, and a canvas
// of 60 images and 60 rich texts, drawn through the null backend.
void BM_RenderFrameOf1000SpritesAndUI(benchmark::State& state) {
    Engine eng;
    Renderer::Of(eng).UseBackend<DrawingNullBackend>();
    SpriteSheet sheet("bench");
    const Sprite* square = &sheet.AddFlat("square", {0.5f, 0.5f});
    auto* cam = eng.CreateObject("Main Camera")->AddComponent<Camera>();
    cam->FitScreen(1080, 1920, 9.0f / 16.0f);
    for (int i = 0; i < 1000; ++i) {
        auto* o = eng.CreateObject("sprite");
        // A grid of 40 columns and 25 rows: i / 40 is an integer division, so sprite 999 is in
        // column 39, row 24, at (3.8, 4.6), and sprite 0 at (-4, -5).
        o->transform().SetLocalPosition(
            {static_cast<float>(i % 40) * 0.2f - 4, static_cast<float>(i / 40) * 0.4f - 5, 0});
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = square;
        r->sortingOrder = i % 7;
    }
    auto* trailObject = eng.CreateObject("trail");
    // A quarter of a second is 15 frames at 60 a second, well within the 60 warm-up frames below.
    trailObject->AddComponent<TrailRenderer>()->time = 0.25f;
    auto* canvas = eng.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    for (int i = 0; i < 60; ++i) {
        auto* img = eng.CreateObject("image", canvas)->AddComponent<Image>();
        img->rect().SetAnchoredPosition({0, static_cast<float>(i) * 30 - 900});
        auto* text = eng.CreateObject("text", img->gameObject().parent())->AddComponent<Text>();
        text->rect().SetSizeDelta({800, 100});
        text->SetText("<color=yellow>" + std::to_string(i + 1) + ". Kai</color>  -  " +
                      std::to_string(1000 - i) + " points");
    }
    float t = 0;
    auto frame = [&] {
        t += 1.0f / 60;
        trailObject->transform().SetLocalPosition({std::sin(t * 3), std::cos(t * 2), 0});
        eng.Step(1.0f / 60);
    };
    for (int i = 0; i < 60; ++i) frame();  // steady state: the trail is full, layouts built
    // Opened after the warm-up, so building the scene and the first layouts stay out of the count,
    // which is then divided by the measured frames.
    bench::AllocScope allocs;
    for (auto _ : state) frame();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs.count()) / state.iterations());
}
BENCHMARK(BM_RenderFrameOf1000SpritesAndUI)->Unit(benchmark::kMicrosecond);
struct Watcher : Component {
    int left = 0;
    void OnBecameInvisible() override { ++left; }
};

// The visibility pass of 1,000 watched sprites under a parent chain of the given depth whose
// root moves every frame, beside a loop testing 1,000 boxes against the view. Flat in depth.
void BM_VisibilityAtParentDepth(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    Engine eng;
    SpriteSheet sheet("bench");
    const Sprite* square = &sheet.AddFlat("square", {0.5f, 0.5f});
    auto* cam = eng.CreateObject("Main Camera")->AddComponent<Camera>();
    cam->FitScreen(1080, 1920, 9.0f / 16.0f);
    GameObject* root = eng.CreateObject("root");
    GameObject* parent = root;
    // The root is the first level, so depth 1 puts the sprites right under it and depth 7 adds six
    // links.
    for (int d = 1; d < depth; ++d) parent = eng.CreateObject("link", parent);
    for (int i = 0; i < 1000; ++i) {
        auto* o = eng.CreateObject("sprite", parent);
        o->transform().SetLocalPosition(
            {static_cast<float>(i % 40) * 0.2f - 4, static_cast<float>(i / 40) * 0.4f - 5, 0});
        o->AddComponent<SpriteRenderer>()->sprite = square;
        o->AddComponent<Watcher>();
    }
    float t = 0;
    auto frame = [&] {
        t += 1.0f / 60;
        // Only the root is moved, yet every sprite's world position changes with it. Its x is set
        // from the clock rather than added to, so it stays within 0.01 of zero.
        root->transform().SetLocalPosition(
            root->transform().localPosition().WithX(0.01f * std::sin(t)));
        eng.Step(1.0f / 60);
    };
    for (int i = 0; i < 10; ++i) frame();
    for (auto _ : state) frame();
    struct Box {
        float x, y, w, h;
    };
    std::vector<Box> boxes;
    for (int i = 0; i < 1000; ++i)
        boxes.push_back({static_cast<float>(i % 40) * 0.2f - 4,
                         static_cast<float>(i / 40) * 0.4f - 5, 0.5f, 0.5f});
    const Rect view = cam->WorldViewRect();
    float shift = 0;
    bench::Beside(state, frame, [&] {
        // Each shift comes from the one before, so the loop's input is not a constant that could
        // be worked out ahead.
        shift = 0.01f * std::sin(shift + 1);
        int seen = 0;
        // Positions are centres and the rectangle starts at a corner, hence the half sizes: the
        // first box starts at x = -4.25 plus the shift.
        for (const Box& b : boxes)
            seen += view.Overlaps({b.x + shift - b.w / 2, b.y - b.h / 2, b.w, b.h});
        // Without a use of the count the optimizer could drop the whole loop.
        benchmark::DoNotOptimize(seen);
    });
}
BENCHMARK(BM_VisibilityAtParentDepth)->Arg(1)->Arg(7)->Arg(15)->Unit(benchmark::kMicrosecond);
}  // namespace
