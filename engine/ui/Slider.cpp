/*
 * Keeps one value within a range and mirrors it in the anchors of the fill and handle boxes. Code
 * and pointer input both reach Set, which clamps, stores, redraws and then notifies.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::Clamp(float v) const {
    // The ends may be given in reverse order, and std::clamp needs the lower one first.
    float lo = std::min(m_min, m_max), hi = std::max(m_min, m_max);
    v = std::clamp(v, lo, hi);
    return m_wholeNumbers ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    float next = Clamp(v);
    if (next == m_value) return;
    m_value = next;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(m_value);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::SetMinValue(float v) {
    m_min = v;
    Set(m_value, true);
    // Set returns early when the value stays the same, yet its fraction has moved: 5 in 0 to 10 is
    // 0.5, but in 0 to 20 it is 0.25.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    m_max = v;
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
    m_wholeNumbers = on;
    Set(m_value, true);
}

float Slider::normalizedValue() const {
    return m_max == m_min ? 0 : (m_value - m_min) / (m_max - m_min);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(Lerp(m_min, m_max, t));
}

void Slider::FollowPointer(const PointerEventData& e) {
    if (!interactable) return;
    UIRect* box = UIRect::Of(gameObject());
    Vec2 local;
    if (!box || !e.LocalPosition(transform(), local)) return;
    Rect r = box->rect();
    if (r.width <= 0) return;
    SetNormalizedValue(std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f));
}

void Slider::UpdateVisuals() {
    float t = std::clamp(normalizedValue(), 0.0f, 1.0f);
    if (UIRect* fill = fillRect.get()) fill->SetAnchors({0, 0}, {t, 1});
    if (UIRect* handle = handleRect.get()) handle->SetAnchors({t, 0}, {t, 1});
}

}  // namespace engine
