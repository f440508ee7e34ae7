/*
 * Keeps a UTF-8 string and a byte-offset caret in step with what the text component shows. Typing,
 * deleting and caret moves work out a new string and caret and hand both to Edit; text set by code
 * goes through Change, which applies the limit itself. Both store the new state, call Refresh to
 * redraw, and only then run onValueChanged, so a callback finds the field already up to date.
 * Focus changes and Cancel meet in m_focused, which decides whether Refresh draws the resting or
 * the scrolled view.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"
#include "engine/ui/Utf8.h"

namespace engine {

std::string InputField::Limited(std::string value) const {
    if (characterLimit > 0)
        value.resize(Utf8Prefix(value, static_cast<std::size_t>(characterLimit)));
    return value;
}

namespace {
// Steps over a lead byte and its continuation bytes (10xxxxxx). In "aé", bytes 61 C3 A9, offset 1
// goes to 3. At the end it stays put, so a loop built on it needs its own stop.
std::size_t NextChar(std::string_view s, std::size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    return at;
}
std::size_t PreviousChar(std::string_view s, std::size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
}
}  // namespace

void InputField::Change(std::string value, bool notify) {
    value = Limited(std::move(value));
    // Compared after the limit is applied, so a text that is cut back to the current one moves no
    // caret and calls nobody.
    if (value == m_text) return;
    m_text = std::move(value);
    m_caret = m_text.size();  // text set by code: the caret goes to its end
    Refresh();
    if (notify) onValueChanged.Invoke(m_text);
}

// Does not apply the limit: a caller that adds text must do so first, as Type does. A caret move
// alone redraws without notifying.
void InputField::Edit(std::string value, std::size_t caret) {
    if (value == m_text && caret == m_caret) return;
    const bool changed = value != m_text;
    m_text = std::move(value);
    m_caret = caret;
    Refresh();
    if (changed) onValueChanged.Invoke(m_text);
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
    // Drops control bytes, newline and tab included. Without the cast, a signed char would make
    // the bytes of multi-byte characters negative and drop them too.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) typed.push_back(c);
    if (characterLimit > 0) {
        // With a limit of 10 and 8 characters present, 5 typed ones are cut to 2. The test keeps
        // the unsigned subtraction from wrapping when the text is already over a lowered limit.
        const std::size_t have = Utf8Length(m_text),
                          limit = static_cast<std::size_t>(characterLimit);
        typed.resize(Utf8Prefix(typed, have >= limit ? 0 : limit - have));
    }
    if (typed.empty()) return;
    std::string value = m_text;
    value.insert(m_caret, typed);
    Edit(std::move(value), m_caret + typed.size());
}

void InputField::Backspace() {
    if (!interactable || m_caret == 0) return;
    const std::size_t from = PreviousChar(m_text, m_caret);
    std::string value = m_text;
    value.erase(from, m_caret - from);
    Edit(std::move(value), from);
}

void InputField::Delete() {
    if (!interactable || m_caret >= m_text.size()) return;
    std::string value = m_text;
    value.erase(m_caret, NextChar(m_text, m_caret) - m_caret);
    Edit(std::move(value), m_caret);
}

void InputField::MoveCaret(Caret to) {
    std::size_t at = m_caret;
    switch (to) {
        case Caret::Left:
            at = PreviousChar(m_text, m_caret);
            break;
        case Caret::Right:
            at = NextChar(m_text, m_caret);
            break;
        case Caret::Home:
            at = 0;
            break;
        case Caret::End:
            at = m_text.size();
            break;
    }
    Edit(m_text, at);
}

TextMeasurer* InputField::Measurer() const {
    auto* renderer = gameObject().engine().FindService<Renderer>();
    return renderer ? &renderer->backend() : nullptr;
}

float InputField::Width(std::string_view s) const {
    Text* t = textComponent.get();
    TextMeasurer* m = Measurer();
    return t && m ? m->MeasureText(s, t->fontSize, t->bold, t->italic).x : 0;
}

void InputField::OnPointerClick(const PointerEventData& e) {
    if (!interactable) return;
    UI::Of(gameObject().engine()).Focus(this);
    // The caret goes to the character boundary nearest the tap.
    Text* t = textComponent.get();
    Vec2 local;
    if (!t || !e.LocalPosition(t->transform(), local)) return;
    const float x = local.x - t->rect().rect().x;
    // The walk can stop at the first boundary right of the tap. With boundaries at 0, 10 and 20
    // and a tap at 14, the gaps are 14, 4 and 6, so the caret lands at 10.
    std::size_t best = m_shownFrom;
    float bestGap = x < 0 ? -x : x;
    for (std::size_t at = NextChar(m_text, m_shownFrom); at <= m_text.size();
         at = NextChar(m_text, at)) {
        const float gap = Width(std::string_view(m_text).substr(m_shownFrom, at - m_shownFrom)) - x;
        if ((gap < 0 ? -gap : gap) < bestGap) bestGap = gap < 0 ? -gap : gap, best = at;
        if (gap > 0 || at == m_text.size()) break;
    }
    Edit(m_text, best);
}

void InputField::OnDisable() {
    // Losing the field this way drops the focus without ending the edit.
    if (m_focused) {
        // Cleared before the UI is told, because FocusChanged(false) then returns at once and does
        // not run onEndEdit.
        m_focused = false;
        if (UI* ui = gameObject().engine().FindService<UI>()) ui->Focus(nullptr);
    }
    Refresh();
}

void InputField::FocusChanged(bool focused) {
    if (m_focused == focused) return;
    m_focused = focused;
    if (focused) {
        m_before = m_text;
        m_caret = m_text.size();
    }
    Refresh();
    if (!focused) onEndEdit.Invoke(m_text);
}

void InputField::Cancel() {
    if (!m_focused) return;
    // Cleared first so that Edit already draws the resting view. Edit returns early when nothing
    // was changed, and then the Refresh after it is what removes the caret.
    m_focused = false;
    Edit(m_before, m_before.size());
    Refresh();
    onCancel.Invoke();
}

void InputField::Refresh() {
    if (Text* t = textComponent.get()) {
        t->richText = false;
        t->wrap = false;
        if (!m_focused) {
            // At rest the text shows from its start, its end cut if it is too long.
            m_shownFrom = 0;
            t->cut = TextLayoutOptions::Cut::End;
            t->SetText(m_text);
        } else {
            // The caret stays in the box: the shown part starts no later than the caret and
            // late enough that the caret fits.
            t->cut = TextLayoutOptions::Cut::None;
            const float room = t->rect().size().x;
            const std::string_view text = m_text;
            if (m_caret < m_shownFrom) m_shownFrom = m_caret;
            // The caret mark takes room too, so it is measured with the stretch. With a room of
            // 100, characters of 10 and a mark of 5, nine characters fit; a caret after the
            // twelfth moves the start to 3.
            auto fits = [&](std::size_t from, std::size_t to) {
                return Width(std::string(text.substr(from, to - from)) + "|") <= room;
            };
            while (m_shownFrom < m_caret && !fits(m_shownFrom, m_caret))
                m_shownFrom = NextChar(text, m_shownFrom);
            // Back off again while an earlier start still fits, so deleting shows more.
            while (m_shownFrom > 0 && fits(PreviousChar(text, m_shownFrom), text.size()))
                m_shownFrom = PreviousChar(text, m_shownFrom);
            std::size_t to = m_caret;
            while (to < text.size() && fits(m_shownFrom, NextChar(text, to)))
                to = NextChar(text, to);
            std::string shown(text.substr(m_shownFrom, m_caret - m_shownFrom));
            shown += '|';
            shown += text.substr(m_caret, to - m_caret);
            t->SetText(shown);
        }
    }
    if (GameObject* p = placeholder.get()) p->SetActive(m_text.empty());
}

}  // namespace engine
