/*
 * Assembles the developer scenes' widgets from objects, boxes, images and text made with kit.
 * Panel and Label are the two bases: a button, field or toggle is a Panel with Labels on it, while
 * Slider dresses an object the caller already has. Texts and inner graphics have raycastTarget
 * switched off, so a touch reaches the outer object that carries the interactive component.
 * Nothing is stored here; callers wire up the pointers they get back.
 */
#include "scenes/devtools/DevKit.h"

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "scenes/level/LevelKit.h"

namespace tsubaro::devkit {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

GameObject* Panel(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size,
                  Color color) {
    GameObject* o = kit::Obj(name, parent);
    kit::Box(o, anchor, at, size);
    // A caller that wants a Panel as mere decoration turns raycastTarget off afterwards, as Toggle
    // does with its mark.
    kit::ImageOf(o, color, nullptr, true);
    return o;
}

engine::Text* Label(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size,
                    const std::string& text, float fontSize, engine::TextAnchor align,
                    Color color) {
    GameObject* o = kit::Obj(name, parent);
    kit::Box(o, anchor, at, size);
    engine::Text* t = kit::TextOf(o, text, fontSize, align, color);
    t->raycastTarget = false;
    return t;
}

engine::Button* Button(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size,
                       const std::string& label, Color color, float fontSize) {
    GameObject* o = Panel(parent, name, anchor, at, size, color);
    // The label is 16 units narrower than the box: a button 250 wide leaves 234 for its words, 8
    // free at each side.
    Label(o, "Label", {0.5f, 0.5f}, {0, 0}, {size.x - 16, size.y}, label, fontSize,
          engine::TextAnchor::MiddleCenter)
        ->bold = true;
    return o->AddComponent<engine::Button>();
}

engine::InputField* Field(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 at,
                          Vec2 size, const std::string& text, float fontSize) {
    GameObject* o = Panel(parent, name, anchor, at, size, colors::kField);
    auto* field = o->AddComponent<engine::InputField>();
    field->textComponent = Label(o, "Text", {0.5f, 0.5f}, {0, 0}, {size.x - 30, size.y}, "",
                                 fontSize, engine::TextAnchor::MiddleLeft, colors::kInk);
    // Set after textComponent is in place and without notifying, so filling a field while a scene
    // is built does not count as an edit.
    field->SetTextWithoutNotify(text);
    return field;
}

engine::Slider* Slider(GameObject* o, Vec2 anchor, Vec2 at, Vec2 size, float min, float max) {
    // This boxes the caller's object anew, so placement given to it earlier is replaced by these
    // values.
    kit::Box(o, anchor, at, size);
    kit::ImageOf(o, colors::kQuiet, nullptr, true);
    GameObject* fill = kit::Obj("Fill", o);
    engine::UIRect* fillBox = kit::Stretch(fill);
    kit::ImageOf(fill, colors::kCalm, nullptr)->raycastTarget = false;
    GameObject* handle = kit::Obj("Handle", o);
    engine::UIRect* handleBox = kit::Stretch(handle);
    handleBox->SetSizeDelta({24, 20});
    kit::ImageOf(handle, Color::white(), nullptr)->raycastTarget = false;
    auto* slider = o->AddComponent<engine::Slider>();
    slider->fillRect = fillBox;
    slider->handleRect = handleBox;
    slider->SetMinValue(min);
    slider->SetMaxValue(max);
    return slider;
}

engine::Toggle* Toggle(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size,
                       const std::string& onText, const std::string& offText) {
    GameObject* o = Panel(parent, name, anchor, at, size, colors::kQuiet);
    engine::Text* off = Label(o, "Off", {0.5f, 0.5f}, {0, 0}, size, offText, 34,
                              engine::TextAnchor::MiddleCenter, colors::kDim);
    // The mark is as large as the whole box, and the "On" word is its child, so hiding the mark
    // hides the word too.
    GameObject* mark = Panel(o, "Checkmark", {0.5f, 0.5f}, {0, 0}, size, colors::kAccent);
    mark->GetComponent<engine::Image>()->raycastTarget = false;
    Label(mark, "On", {0.5f, 0.5f}, {0, 0}, size, onText, 34, engine::TextAnchor::MiddleCenter)
        ->bold = true;
    auto* toggle = o->AddComponent<engine::Toggle>();
    toggle->graphic = mark;
    toggle->offGraphic = &off->gameObject();
    return toggle;
}

GameObject* CameraAndCanvas(Color background) {
    // At z -10 the camera stands back from world objects placed at z 0.
    GameObject* cam = kit::Obj("Main Camera", nullptr, {0, 0, -10});
    cam->AddComponent<engine::Camera>()->backgroundColor = background;
    GameObject* canvas = kit::Obj("Canvas");
    canvas->AddComponent<engine::Canvas>();
    return canvas;
}

}  // namespace tsubaro::devkit
