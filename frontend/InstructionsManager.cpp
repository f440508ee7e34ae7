/*
 * Runs one endless routine that rewrites the title, wrapping one letter at a time in a size tag
 * for 0.1 seconds, then showing it plain for 0.6.
 */
#include "frontend/InstructionsManager.h"

#include "engine/ui/Utf8.h"

namespace Velmora::Tsubaro {

void InstructionsManager::Start() {
    StartRoutine(AnimateTitle());
}

engine::Routine InstructionsManager::AnimateTitle() {
    for (;;) {
        const std::string& s = m_titleString;
        const std::size_t letters = engine::Utf8Length(s);
        // For "How" and i = 1 the text becomes H<size=200>o</size>w.
        for (std::size_t i = 0; i < letters; ++i) {
            // Letters, not bytes: a letter of several bytes is enlarged whole.
            std::size_t from = engine::Utf8Prefix(s, i), to = engine::Utf8Prefix(s, i + 1);
            if (m_title)
                m_title->SetText(s.substr(0, from) + "<size=200>" + s.substr(from, to - from) +
                                 "</size>" + s.substr(to));
            co_await engine::WaitSeconds{0.1f};
        }
        if (m_title) m_title->SetText(s);
        // For an empty title this is the only wait, without which the loop would never yield.
        co_await engine::WaitSeconds{0.6f};
    }
}

}  // namespace Velmora::Tsubaro
