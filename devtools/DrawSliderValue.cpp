#include "devtools/DrawSliderValue.h"

#include "engine/core/GameObject.h"
#include "engine/core/NumberText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

void DrawSliderValue::Start() {
    m_text = gameObject().GetComponent<engine::Text>();
    m_sliderParent = gameObject().GetComponentInParent<engine::Slider>();
    DrawValue();
}

void DrawSliderValue::DrawValue() {
    // Bound to the slider before Start may have run: it finds its parts on first use.
    if (!m_text) m_text = gameObject().GetComponent<engine::Text>();
    if (!m_sliderParent) m_sliderParent = gameObject().GetComponentInParent<engine::Slider>();
    if (m_text && m_sliderParent) m_text->SetText(engine::FloatText(m_sliderParent->value()));
}
