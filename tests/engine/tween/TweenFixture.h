#pragma once
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"

// Something with a colour, a size and a plain value, as sprites, UI rects and game fields are.
struct Paint : engine::Component {
    engine::Color color = engine::Color::white();
    engine::Vec2 size{100, 50};
    float value = 0;
    std::function<engine::Color()> GetColor() {
        return [this] { return color; };
    }
    std::function<void(engine::Color)> SetColor() {
        return [this](engine::Color c) { color = c; };
    }
};

class Tweening : public TestWorld {
protected:
    Tweening() : tw(eng->GetService<engine::TweenService>()), obj(Make("target")) {}
    // Components and callbacks write to the fixture's members while the engine tears down.
    ~Tweening() override { eng.reset(); }

    float X() const { return obj->transform().localPosition().x; }
    // A linear tween of the local x from where the object stands to `to`.
    engine::Tween MoveX(float to, float duration, engine::GameObject* o = nullptr) {
        return tw.LocalMoveX(o ? o : obj, to, duration).SetEase(engine::Ease::Linear);
    }
    // Steps frames with the given frame time.
    void Steps(int n, float dt) {
        for (int i = 0; i < n; ++i) eng->Step(dt);
    }
    int frame() const { return static_cast<int>(eng->frameCount()); }

    engine::TweenService& tw;
    engine::GameObject* obj;
    std::vector<std::string> trace;
};
