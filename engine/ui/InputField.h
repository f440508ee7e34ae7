#pragma once
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"

namespace engine {

// A one-line text field. A click focuses it and puts the caret at the tapped character; typing
// goes in at the caret through the UI service; a press elsewhere, Submit, or focusing another
// field ends the edit; Cancel puts the text back as it was when the edit began and leaves
// without ending the edit. The character limit (0: none) counts characters, not bytes, and also
// cuts text set by code. The text component shows the text (without rich-text tags) with a
// caret while focused, scrolled so the caret stays in its box, and cut with an ellipsis when
// not; the placeholder shows while empty.
class InputField : public Component, public PointerClickHandler {
public:
    bool interactable = true;
    int characterLimit = 0;
    Weak<Text> textComponent;
    Weak<GameObject> placeholder;
    CallbackList<const std::string&> onValueChanged;  // each change of the text
    CallbackList<const std::string&> onEndEdit;       // the edit ended
    CallbackList<> onCancel;                          // the edit was given up

    const std::string& text() const { return m_text; }
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);
    bool isFocused() const { return m_focused; }

    // Typing, as the UI service delivers it to the focused field.
    void Type(std::string_view utf8);
    void Backspace();
    void Delete();
    enum class Caret { Left, Right, Home, End };
    void MoveCaret(Caret to);
    std::size_t caret() const { return m_caret; }  // bytes before it

    void OnEnable() override { Refresh(); }
    void OnDisable() override;
    void OnPointerClick(const PointerEventData&) override;

private:
    friend class UI;
    void FocusChanged(bool focused);
    void Cancel();
    void Edit(std::string value, std::size_t caret);
    std::string Limited(std::string value) const;
    void Change(std::string value, bool notify);
    void Refresh();

    TextMeasurer* Measurer() const;
    float Width(std::string_view s) const;

    std::string m_text, m_before;
    std::size_t m_caret = 0, m_shownFrom = 0;  // bytes
    bool m_focused = false;
};

}  // namespace engine
