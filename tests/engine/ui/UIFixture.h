#pragma once
#include "TestWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UI.h"

// A 1000 x 960 window letterboxed to a 540 x 960 portrait viewport at x = 230: half a window
// pixel per canvas unit. One canvas, a recording backend.
struct UIFixture : TestWorld {
    UIFixture() {
        auto* cam = Make("Main Camera")->AddComponent<engine::Camera>();
        cam->FitScreen(1000, 960, 9.0f / 16.0f);
        backend = &engine::Renderer::Of(*eng).UseBackend<engine::NullRenderBackend>();
        backend->recording = true;
        canvas = Make("Canvas");
        canvas->AddComponent<engine::Canvas>();
        ui = &engine::UI::Of(*eng);
    }
    ~UIFixture() override { eng.reset(); }

    // A box with an image, placed by anchors, pivot, size and anchored position.
    engine::GameObject* Box(const std::string& name, engine::GameObject* parent,
                            engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 pivot,
                            engine::Vec2 sizeDelta, engine::Vec2 anchored = {}) {
        auto* o = Make(name, parent ? parent : canvas);
        engine::UIRect& r = o->AddComponent<engine::Image>()->rect();
        r.SetAnchors(anchorMin, anchorMax);
        r.SetPivot(pivot);
        r.SetSizeDelta(sizeDelta);
        r.SetAnchoredPosition(anchored);
        return o;
    }
    engine::GameObject* CentredBox(const std::string& name, engine::Vec2 size, engine::Vec2 at = {},
                                   engine::GameObject* parent = nullptr) {
        return Box(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, at);
    }
    // The window pixel over a canvas point (canvas origin at its centre, y up).
    static engine::Vec2 Screen(engine::Vec2 c) { return {500 + c.x * 0.5f, 480 - c.y * 0.5f}; }
    std::string HitName(engine::Vec2 screen) {
        engine::GameObject* o = ui->Raycast(screen).object;
        return o ? o->name : "";
    }

    engine::GameObject* canvas = nullptr;
    engine::UI* ui = nullptr;
    engine::NullRenderBackend* backend = nullptr;
};
