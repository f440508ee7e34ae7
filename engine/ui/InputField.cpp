/*
 * Holds the field's text and keeps its display in step. Typing, deleting and edits from code all
 * go through Change, while focus changes arrive through FocusChanged.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/Utf8.h"

namespace engine {

std::string InputField::Limited(std::string value) const {
    if (characterLimit > 0)
        value.resize(Utf8Prefix(value, static_cast<std::size_t>(characterLimit)));
    return value;
}

void InputField::Change(std::string value, bool notify) {
    value = Limited(std::move(value));
    // Compared after the cut: with a limit of 3 and "abc" held, typing "d" yields "abc" again and
    // notifies nobody.
    if (value == m_text) return;
    m_text = std::move(value);
    Refresh();
    if (notify) onValueChanged.Invoke(m_text);
}

void InputField::SetText(std::string value) {
    Change(std::move(value), true);
}
void InputField::SetTextWithoutNotify(std::string value) {
    Change(std::move(value), false);
}

void InputField::Type(std::string_view utf8) {
    if (!interactable) return;
    std::string typed;
    // Drops control characters such as tab and newline. The unsigned cast matters where char is
    // signed: bytes of multi-byte characters would otherwise be negative and be lost.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) typed.push_back(c);
    if (typed.empty()) return;
    Change(m_text + typed, true);
}

void InputField::Backspace() {
    if (!interactable) return;
    std::string shorter = m_text;
    if (Utf8PopBack(shorter)) Change(std::move(shorter), true);
}

void InputField::OnPointerClick(const PointerEventData&) {
    if (interactable) UI::Of(gameObject().engine()).Focus(this);
}

void InputField::OnDisable() {
    // Losing the field this way drops the focus without ending the edit.
    if (m_focused) {
        // Cleared before the service is told, so a FocusChanged(false) coming back returns early
        // and onEndEdit does not fire.
        m_focused = false;
        if (UI* ui = gameObject().engine().FindService<UI>()) ui->Focus(nullptr);
    }
    Refresh();
}

void InputField::FocusChanged(bool focused) {
    if (m_focused == focused) return;
    m_focused = focused;
    Refresh();
    if (!focused) onEndEdit.Invoke(m_text);
}

void InputField::Refresh() {
    if (Text* t = textComponent.get()) {
        t->richText = false;
        t->SetText(m_focused ? m_text + "|" : m_text);
    }
    if (GameObject* p = placeholder.get()) p->SetActive(m_text.empty());
}

}  // namespace engine
