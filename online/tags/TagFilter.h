#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tsubaro {

// Which rule decided about a player tag. The rules run in this order; the first refusal wins.
enum class TagVerdict {
    Accepted,
    Empty,               // "Player tag cannot be empty"
    ForbiddenCharacter,  // a UTF-16 unit outside the tag alphabet
    ReservedName,        // VAQ, vaq or Vaq
    OffensiveWord,       // an offensive entry found, case and accents ignored
};

struct TagCheck {
    TagVerdict verdict = TagVerdict::Accepted;
    // The allowed word that let the tag through, or the offensive entry that refused it.
    std::string word;

    bool accepted() const { return verdict == TagVerdict::Accepted; }
};

// The player's message for a refusal; empty for an accepted tag.
std::string_view TagVerdictMessage(TagVerdict verdict);

// The player-tag name filter that the game and the web service share. Tags are UTF-8; invalid
// UTF-8 counts as characters outside the alphabet. It needs no ICU: its UTF-8 reading, folding
// and letters come from tables of our own, held to ICU's by the tests. Check is const and safe to
// call from several threads at once, and its verdict depends on nothing but the tag and the lists.
//
// The offensive list holds three kinds of line: a plain entry, searched in the folded tag; an
// entry after "~", searched in the tag's sound-alike form ("5h1t", "fukk", "azhole"); and
// "+word", an ordinary word that holds an entry, so that an entry found only inside it does not
// refuse the tag ("Snigger" passes, "Sniggernigger" does not).
class TagFilter {
public:
    // The 133 characters a tag may hold, one UTF-16 unit each.
    static constexpr std::u16string_view ALPHABET =
        u"aáàãäbcdeéèëfghiíìïjklmnoóòõöpqrstuúùüvwxyz"
        u"AÁÀÃÄBCDEÉÈËFGHIÍÌÏJKLMNOÓÒÕÖPQRSTUÚÙÜVWXYZ"
        u"0123456789 !|·@~$€%&¬/()=?ºª^`[*+]¨´{çÇ}-_:.,<>";

    // The simpler registration flow skips the character check.
    enum class Characters { Checked, Unchecked };

    // With the game's lists (StaticData).
    TagFilter();
    TagFilter(std::span<const std::string_view> allowedWords,
              std::span<const std::string> offensiveWords);
    ~TagFilter();
    TagFilter(const TagFilter&) = delete;
    TagFilter& operator=(const TagFilter&) = delete;

    // One filter with the game's lists for the whole program.
    static const TagFilter& Standard();

    TagCheck Check(std::string_view tag, Characters characters = Characters::Checked) const;

private:
    // Which text of the tag an entry is searched in.
    enum class Reading { Words, WordsAndEntryCharacters, Sounds };
    struct Entry {
        std::u32string folded;
        std::string utf8;
        // Plain entries search the tag with its digits, hyphens and apostrophes when they hold
        // one, else with them read as spaces, so that "Ass69" and "Fat-Ass" have the word "ass".
        // Entries after "~" search its sound-alike form.
        Reading reading = Reading::Words;
        // The entry's characters, each as one of 64 bits: an entry holding a character that the
        // reading lacks cannot be in it, which rules out most entries without a search.
        std::uint64_t characters = 0;
    };
    // An ordinary word that holds an entry, in each reading of the tag.
    struct Excuse {
        std::u32string read[3];
    };
    const Entry* Found(const std::u32string (&texts)[3]) const;
    bool Excused(const std::u32string& text, Reading reading, std::size_t start,
                 std::size_t end) const;

    std::vector<std::u32string> m_allowed;
    std::vector<Entry> m_offensive;
    std::vector<Excuse> m_excuses;
};

}  // namespace Velmora::Tsubaro
