#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Engine;
class Image;
class Text;
}  // namespace engine

namespace scenes {

inline constexpr const char* kPlatformCheck = "PlatformCheck";

// A small scene that shows the window path working: flat and textured sprites turned,
// flipped and tinted, a masked sprite, a trail, a rich-text label, a button that changes
// colour when clicked, and a marker that follows the finger.
void BuildPlatformCheck(engine::Engine& engine);

// Moves its object to the finger's world point while a finger is down.
class FollowFinger : public engine::Component {
public:
    void Update() override;
};

// Turns its object at a steady rate.
class Spin : public engine::Component {
public:
    float degreesPerSecond = 45;
    void Update() override;
};

// Counts clicks on a button and shows each in a new colour.
class ClickColours : public engine::Component {
public:
    engine::Image* image = nullptr;
    engine::Text* label = nullptr;
    int clicks = 0;
    void Clicked();
};

}  // namespace scenes
