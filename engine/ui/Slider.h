#pragma once
#include "engine/core/Component.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIRect.h"

namespace engine {

// A value between a minimum and a maximum, set by code or by pressing and dragging along the
// slider's box (left is the minimum). The value is always clamped (and rounded with
// wholeNumbers); the callback runs only when the value changes. The fill box stretches from
// the left to the value, the handle box sits at it.
class Slider : public Component, public PointerDownHandler, public DragHandler {
public:
    bool interactable = true;
    Weak<UIRect> fillRect, handleRect;
    CallbackList<float> onValueChanged;

    float minValue() const { return m_min; }
    float maxValue() const { return m_max; }
    bool wholeNumbers() const { return m_wholeNumbers; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool on);

    float value() const { return m_value; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnEnable() override { UpdateVisuals(); }
    void OnPointerDown(const PointerEventData& e) override { FollowPointer(e); }
    void OnDrag(const PointerEventData& e) override { FollowPointer(e); }
    bool UsesDragThreshold() const override { return false; }

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void FollowPointer(const PointerEventData& e);
    void UpdateVisuals();

    float m_min = 0, m_max = 1, m_value = 0;
    bool m_wholeNumbers = false;
};

}  // namespace engine
