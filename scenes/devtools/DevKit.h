#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Text.h"

namespace engine {
class Button;
class InputField;
class Slider;
class Toggle;
}  // namespace engine

// Flat widgets for the developer scenes, drawn as plain boxes and text. Every widget is a box
// anchored at `anchor` of its parent (0..1), centred on `at`.
namespace tsubaro::devkit {

namespace colors {
inline constexpr engine::Color kBackground{0.09f, 0.1f, 0.13f, 1};
inline constexpr engine::Color kPanel{0.16f, 0.17f, 0.22f, 1};
inline constexpr engine::Color kField{0.93f, 0.93f, 0.9f, 1};
inline constexpr engine::Color kInk{0.08f, 0.08f, 0.1f, 1};
inline constexpr engine::Color kAccent{0.85f, 0.3f, 0.2f, 1};
inline constexpr engine::Color kCalm{0.25f, 0.45f, 0.7f, 1};
inline constexpr engine::Color kQuiet{0.32f, 0.33f, 0.4f, 1};
inline constexpr engine::Color kGood{0.25f, 0.6f, 0.35f, 1};
inline constexpr engine::Color kDim{0.7f, 0.72f, 0.78f, 1};
}  // namespace colors

engine::GameObject* Panel(engine::GameObject* parent, const std::string& name, engine::Vec2 anchor,
                          engine::Vec2 at, engine::Vec2 size, engine::Color color);
engine::Text* Label(engine::GameObject* parent, const std::string& name, engine::Vec2 anchor,
                    engine::Vec2 at, engine::Vec2 size, const std::string& text, float fontSize,
                    engine::TextAnchor align = engine::TextAnchor::MiddleLeft,
                    engine::Color color = engine::Color::white());
engine::Button* Button(engine::GameObject* parent, const std::string& name, engine::Vec2 anchor,
                       engine::Vec2 at, engine::Vec2 size, const std::string& label,
                       engine::Color color, float fontSize = 44);
// A one-line field on an object of that name, its text on a child "Text".
engine::InputField* Field(engine::GameObject* parent, const std::string& name, engine::Vec2 anchor,
                          engine::Vec2 at, engine::Vec2 size, const std::string& text,
                          float fontSize = 46);
// A slider with children "Fill" and "Handle" after `firstChildren` (made by the caller first).
engine::Slider* Slider(engine::GameObject* o, engine::Vec2 anchor, engine::Vec2 at,
                       engine::Vec2 size, float min, float max);
// An on/off box showing one word at a time: `onText` on its mark while on, `offText` while off.
engine::Toggle* Toggle(engine::GameObject* parent, const std::string& name, engine::Vec2 anchor,
                       engine::Vec2 at, engine::Vec2 size, const std::string& onText,
                       const std::string& offText);

// The scene's camera and its one canvas.
engine::GameObject* CameraAndCanvas(engine::Color background);

}  // namespace tsubaro::devkit
