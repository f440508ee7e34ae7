#pragma once

#include <unicode/unistr.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "online/tags/TagFilter.h"

namespace Velmora::Tsubaro {

// The tag filter as it was when it read tags with ICU (UnicodeString, u_isalpha), kept as the
// judge of TagFilter: the tests hold the game's filter, which needs no ICU, to its verdicts.
// Tests only; it links ICU.
class IcuTagFilter {
public:
    using Characters = TagFilter::Characters;

    IcuTagFilter(std::span<const std::string_view> allowedWords,
                 std::span<const std::string> offensiveWords);
    ~IcuTagFilter();
    IcuTagFilter(const IcuTagFilter&) = delete;
    IcuTagFilter& operator=(const IcuTagFilter&) = delete;

    TagCheck Check(std::string_view tag, Characters characters = Characters::Checked) const;

private:
    // Which text of the tag an entry is searched in.
    enum class Reading { Words, WordsAndEntryCharacters, Sounds };
    struct Entry {
        icu::UnicodeString folded;
        std::string utf8;
        // Plain entries search the tag with its digits, hyphens and apostrophes when they hold
        // one, else with them read as spaces, so that "Ass69" and "Fat-Ass" have the word "ass".
        // Entries after "~" search its sound-alike form.
        Reading reading = Reading::Words;
    };
    // An ordinary word that holds an entry, in each reading of the tag.
    struct Excuse {
        icu::UnicodeString read[3];
    };
    const Entry* Found(const icu::UnicodeString (&texts)[3]) const;
    bool Excused(const icu::UnicodeString& text, Reading reading, std::int32_t start,
                 std::int32_t end) const;

    std::vector<icu::UnicodeString> m_allowed;
    std::vector<Entry> m_offensive;
    std::vector<Excuse> m_excuses;
};

}  // namespace Velmora::Tsubaro
