#pragma once
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"

namespace engine {

// A one-line text field. A click focuses it; typing goes in through the UI service; a press
// elsewhere, Submit, or focusing another field ends the edit. The character limit (0: none)
// counts characters, not bytes, and also cuts text set by code. The text component shows the
// text (without rich-text tags) with a caret while focused; the placeholder shows while empty.
class InputField : public Component, public PointerClickHandler {
public:
    bool interactable = true;
    int characterLimit = 0;
    Weak<Text> textComponent;
    Weak<GameObject> placeholder;
    CallbackList<const std::string&> onValueChanged;  // each change of the text
    CallbackList<const std::string&> onEndEdit;       // the edit ended

    const std::string& text() const { return m_text; }
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);
    bool isFocused() const { return m_focused; }

    // Typing, as the UI service delivers it to the focused field.
    void Type(std::string_view utf8);
    void Backspace();

    void OnEnable() override { Refresh(); }
    void OnDisable() override;
    void OnPointerClick(const PointerEventData&) override;

private:
    friend class UI;
    void FocusChanged(bool focused);
    std::string Limited(std::string value) const;
    void Change(std::string value, bool notify);
    void Refresh();

    std::string m_text;
    bool m_focused = false;
};

}  // namespace engine
