/*
 * Keeps a text's parse and layout until something they depend on changes. SetText raises
 * m_version, and parsed and Layout compare it with the version they last worked from.
 */
#include "engine/ui/Text.h"

namespace engine {

void Text::SetText(std::string_view value) {
    if (value == m_text) return;
    m_text.assign(value);
    ++m_version;
}

const RichText& Text::parsed() {
    if (m_parsedVersion != m_version || m_parsedRich != richText) {
        if (richText)
            ParseRichText(m_text, m_parsed);
        else
            PlainText(m_text, m_parsed);
        m_parsedVersion = m_version;
        m_parsedRich = richText;
    }
    return m_parsed;
}

const TextLayout& Text::Layout(TextMeasurer& measurer) {
    // A field that Build reads must be in the key, or changing it would leave the old layout
    // standing. The default key holds no measurer, so the first call builds.
    Key k{m_version,   fontSize,    bold, italic,          richText,      wrap,     alignment,
          lineSpacing, minFontSize, cut,  placeByBaseSize, rect().size(), &measurer};
    if (!(k == m_key)) {
        TextLayoutOptions o;
        o.fontSize = fontSize;
        o.bold = bold;
        o.italic = italic;
        o.alignment = alignment;
        o.wrap = wrap;
        o.lineSpacing = lineSpacing;
        o.minFontSize = minFontSize;
        o.cut = cut;
        o.placeByBaseSize = placeByBaseSize;
        o.box = k.box;
        m_layout.Build(parsed(), o, measurer);
        m_key = k;
    }
    return m_layout;
}

}  // namespace engine
