#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UIGraphic.h"

namespace engine {

// A text in its box, with rich-text tags unless richText is off. The parse and the layout
// are kept and redone only when the text, a layout field, the box or the measurer changes.
class Text : public UIGraphic {
public:
    float fontSize = 40;  // canvas units
    bool bold = false, italic = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    bool wrap = true;
    float lineSpacing = 1;
    // What a text too big for its box does: see TextLayoutOptions.
    float minFontSize = 0;
    TextLayoutOptions::Cut cut = TextLayoutOptions::Cut::None;
    bool placeByBaseSize = false;

    const std::string& text() const { return m_text; }
    // Written into the text's own room: a line that changes every turn asks the heap for
    // nothing once its room has grown.
    void SetText(std::string_view value);

    const RichText& parsed();
    const TextLayout& Layout(TextMeasurer& measurer);

private:
    struct Key {
        std::uint64_t version = ~std::uint64_t{0};
        float fontSize = 0;
        bool bold = false, italic = false, richText = false, wrap = false;
        TextAnchor alignment = TextAnchor::UpperLeft;
        float lineSpacing = 0;
        float minFontSize = 0;
        TextLayoutOptions::Cut cut = TextLayoutOptions::Cut::None;
        bool placeByBaseSize = false;
        Vec2 box;
        const TextMeasurer* measurer = nullptr;
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::string m_text;
    std::uint64_t m_version = 0;
    std::uint64_t m_parsedVersion = ~std::uint64_t{0};
    bool m_parsedRich = false;
    RichText m_parsed;
    TextLayout m_layout;
    Key m_key;
};

}  // namespace engine
