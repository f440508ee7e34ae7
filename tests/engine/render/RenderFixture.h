/*
 * Shared set-up for the render tests: a world with a fitted main camera, a recording backend and a
 * flat one-unit sprite. Tests add sprites with MakeSprite(), run Frames(), then read the backend's
 * calls, directly or by name through DrawnNames(). The window is exactly 9:16, so there are no
 * bars and one unit is 960 / 10 = 96 pixels.
 */
#pragma once
#include "TestWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"

// A main camera showing 10 units of height (world x -2.8125..2.8125, y -5..5) in a
// 540 x 960 window, and a recording backend.
struct RenderFixture : TestWorld {
    RenderFixture() {
        cameraObject = Make("Main Camera");
        camera = cameraObject->AddComponent<engine::Camera>();
        camera->FitScreen(540, 960, 9.0f / 16.0f);
        backend = &engine::Renderer::Of(*eng).UseBackend<engine::NullRenderBackend>();
        backend->recording = true;
        unitSquare = &sheet.AddFlat("square", {1, 1});
    }
    // Sprite renderers point into sheet, a member destroyed before the base class, so the engine
    // and its components must go first.
    ~RenderFixture() override { eng.reset(); }

    // The position is local, so with a parent it is relative to that parent.
    engine::SpriteRenderer* MakeSprite(const std::string& name, engine::Vec3 at, int order = 0,
                                       engine::GameObject* parent = nullptr) {
        auto* o = Make(name, parent);
        o->transform().SetLocalPosition(at);
        auto* r = o->AddComponent<engine::SpriteRenderer>();
        r->sprite = unitSquare;
        r->sortingOrder = order;
        return r;
    }
    std::vector<std::string> DrawnNames(engine::NullRenderBackend::Kind kind) const {
        std::vector<std::string> out;
        for (auto* c : backend->CallsOf(kind)) out.push_back(c->source->name);
        return out;
    }

    engine::SpriteSheet sheet{"fixture"};
    const engine::Sprite* unitSquare = nullptr;
    engine::GameObject* cameraObject = nullptr;
    engine::Camera* camera = nullptr;
    engine::NullRenderBackend* backend = nullptr;
};
