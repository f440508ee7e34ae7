/*
 * Pins down what the tag filter decides, which word or entry it names as the reason, and the
 * message the player gets for each verdict. Tables of tags go through Check(), either on the
 * game's own lists through the shared standard filter or on small lists built here, where a rule
 * can be tested without the game's entries interfering. The cases also fix the order of the rules:
 * forbidden characters are refused before allowed words are looked at, and an allowed word lets a
 * tag through before the offensive entries count. The remaining tests cover the alphabet, blank
 * entries, the balance between ordinary and offensive words, and use from several threads.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "online/tags/TagFilter.h"

namespace Velmora::Tsubaro {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TagVerdict. In the unnamed namespace below it would be ignored and failures would print a bare
// value.
void PrintTo(TagVerdict verdict, std::ostream* out) {
    // Indexed by the enum's numeric value, so the names must keep the order of the enumerators. A
    // new verdict needs its name here at the same position, or the lookup goes past the array.
    constexpr const char* names[] = {"Accepted", "Empty", "ForbiddenCharacter", "ReservedName",
                                     "OffensiveWord"};
    *out << names[static_cast<int>(verdict)];
}
}  // namespace Velmora::Tsubaro

namespace {

using Velmora::Tsubaro::TagCheck;
using Velmora::Tsubaro::TagFilter;
using Velmora::Tsubaro::TagVerdict;
using Velmora::Tsubaro::TagVerdictMessage;

// A small list with entries anchored to a word's end, a whole word and a digit spelling.
const TagFilter& WordEndFilter() {
    // The lists and the filter are function statics: built on the first call and alive until the
    // program ends, so the returned reference stays valid for every case.
    static const std::vector<std::string_view> allowed{"Red"};
    // A space in an entry stands for a word boundary. "tit " needs one after it, so "TIT99" is
    // caught and "titman" passes; " ass " needs one on both sides, so "Bass" and "Assault" pass.
    // The order counts too: "tit fuck" must be reported as "tit ".
    static const std::vector<std::string> offensive{"tit ", " ass ", "fuck", "sh1t"};
    static const TagFilter filter(allowed, offensive);
    return filter;
}

// One tag with its expected outcome. The last two members have defaults, so a plain row means the
// game's lists with the character check on.
struct TagCase {
    const char* what;
    std::string tag;
    TagVerdict verdict;
    std::string word;  // the allowed word that let it through, or the offensive entry found
    // True runs the case on the small list of WordEndFilter(), false on the game's lists.
    bool wordEndList = false;
    TagFilter::Characters characters = TagFilter::Characters::Checked;
};

// Skips only the alphabet check: "Ñu;" then passes, while empty, reserved and offensive tags are
// still refused.
constexpr auto Unchecked = TagFilter::Characters::Unchecked;

// Allowed words match with their casing, offensive entries without: "Redbitch" passes through
// "Red", but "REDBITCH" does not contain "Red" and is refused for "bitch". The reserved name must
// be the whole tag in one of three casings, so "vAQ" and "VAQ " with a trailing space pass. The
// case with a NUL inside gives its length of 3 explicitly, because a plain literal would end at
// the NUL and test just "a".
const std::vector<TagCase> kCases{
    {"empty", "", TagVerdict::Empty, ""},
    {"spaces only", "   ", TagVerdict::Accepted, ""},
    {"plain tag", "Hanzo 77", TagVerdict::Accepted, ""},
    {"reserved upper", "VAQ", TagVerdict::ReservedName, ""},
    {"reserved lower", "vaq", TagVerdict::ReservedName, ""},
    {"reserved capitalised", "Vaq", TagVerdict::ReservedName, ""},
    {"other casing of the reserved name", "vAQ", TagVerdict::Accepted, ""},
    {"reserved name inside a tag", "VAQ ", TagVerdict::Accepted, ""},
    {"allowed word with its casing", "Redbitch", TagVerdict::Accepted, "Red"},
    {"allowed word after an offensive one", "shitWolf", TagVerdict::Accepted, "Wolf"},
    {"lower-case allowed word", "bastardblade", TagVerdict::Accepted, "blade"},
    {"allowed word in other casing", "REDBITCH", TagVerdict::OffensiveWord, "bitch"},
    {"lower-case allowed word capitalised", "shitBLADE", TagVerdict::OffensiveWord, "shit"},
    {"allowed word hiding an entry", "Assassin", TagVerdict::Accepted, "Assassin"},
    {"the same word in lower case", "bitchwolf", TagVerdict::OffensiveWord, "bitch"},
    {"capitals caught", "FUCK", TagVerdict::OffensiveWord, "fuck"},
    {"mixed casing caught", "BiTcH", TagVerdict::OffensiveWord, "bitch"},
    {"entry inside a word", "xxshitxx", TagVerdict::OffensiveWord, "shit"},
    {"entry with a space", "BLOW JOB", TagVerdict::OffensiveWord, "blow j"},
    {"accents folded", "fúck", TagVerdict::OffensiveWord, "fuck"},
    {"capital accented letters folded", "CABRÓN", TagVerdict::OffensiveWord, "cabron"},
    {"ordinal a reads as a", "putª", TagVerdict::OffensiveWord, "puta"},
    {"ordinal o reads as o", "cabrºn", TagVerdict::OffensiveWord, "cabron"},
    {"ordinals are in the alphabet", "Nº1 1ª", TagVerdict::Accepted, ""},
    {"enye", "Niño", TagVerdict::ForbiddenCharacter, ""},
    {"capital enye", "Ñu", TagVerdict::ForbiddenCharacter, ""},
    {"semicolon", "a;b", TagVerdict::ForbiddenCharacter, ""},
    {"double quote", "a\"b", TagVerdict::ForbiddenCharacter, ""},
    {"apostrophe", "l'ombre", TagVerdict::ForbiddenCharacter, ""},
    {"backslash", "a\\b", TagVerdict::ForbiddenCharacter, ""},
    {"hash", "#1", TagVerdict::ForbiddenCharacter, ""},
    {"emoji", "Ninja\xF0\x9F\xA5\xB7", TagVerdict::ForbiddenCharacter, ""},
    {"emoji with an allowed word", "Wolf\xF0\x9F\x90\xBA", TagVerdict::ForbiddenCharacter, ""},
    {"invalid UTF-8", "ab\xFF", TagVerdict::ForbiddenCharacter, ""},
    {"NUL inside", std::string("a\0b", 3), TagVerdict::ForbiddenCharacter, ""},
    {"every extra character", "!|·@~$€%&¬/()=?ºª^`[*+]¨´{çÇ}-_:.,<>", TagVerdict::Accepted, ""},
    {"every accented letter", "áàãäéèëíìïóòõöúùüÁÀÃÄÉÈËÍÌÏÓÒÕÖÚÙÜ", TagVerdict::Accepted, ""},
    {"character refused before the reserved name", "Vaq;", TagVerdict::ForbiddenCharacter, ""},
    {"word-end entry at the very end", "Big tit", TagVerdict::OffensiveWord, "tit ", true},
    {"word-end entry before an underscore", "tit_man", TagVerdict::OffensiveWord, "tit ", true},
    {"word-end entry before a digit", "TIT99", TagVerdict::OffensiveWord, "tit ", true},
    {"word-end entry before a hyphen", "tit-man", TagVerdict::OffensiveWord, "tit ", true},
    {"word-end entry before a letter", "titman", TagVerdict::Accepted, "", true},
    {"whole-word entry alone", "Ass", TagVerdict::OffensiveWord, " ass ", true},
    {"whole-word entry between separators", "xX.ass.Xx", TagVerdict::OffensiveWord, " ass ", true},
    {"whole-word entry at a word's end only", "Bass", TagVerdict::Accepted, "", true},
    {"whole-word entry at a word's start only", "Assault", TagVerdict::Accepted, "", true},
    {"separators count once", "Fat  --  Ass", TagVerdict::OffensiveWord, " ass ", true},
    {"digit entry with its digits", "xsh1tx", TagVerdict::OffensiveWord, "sh1t", true},
    {"digit entry where digits part words", "sh 1t", TagVerdict::Accepted, "", true},
    {"word-end entry before a space", "Big tit man", TagVerdict::OffensiveWord, "tit ", true},
    {"word-end entry in capitals", "BIG TIT MAN", TagVerdict::OffensiveWord, "tit ", true},
    {"word-end entry inside a word", "Titanic title", TagVerdict::Accepted, "", true},
    {"list order decides the entry", "tit fuck", TagVerdict::OffensiveWord, "tit ", true},
    {"unchecked: enye and semicolon", "Ñu;", TagVerdict::Accepted, "", false, Unchecked},
    {"unchecked: still offensive", "Niño shit", TagVerdict::OffensiveWord, "shit", false,
     Unchecked},
    {"unchecked: enye folds to n", "coño", TagVerdict::OffensiveWord, "cono ", false, Unchecked},
    {"unchecked: still allowed", "\"Wolf\" shit", TagVerdict::Accepted, "Wolf", false, Unchecked},
    {"unchecked: empty", "", TagVerdict::Empty, "", false, Unchecked},
    {"unchecked: reserved", "vaq", TagVerdict::ReservedName, "", false, Unchecked},
};

TEST(TagFilterTest, DecidesEveryCaseByTheFirstRuleThatRefuses) {
    for (const TagCase& c : kCases) {
        const TagFilter& filter = c.wordEndList ? WordEndFilter() : TagFilter::Standard();
        const TagCheck check = filter.Check(c.tag, c.characters);
        EXPECT_EQ(check.verdict, c.verdict) << c.what << ": " << c.tag;
        // The entry is expected as it stands in the list, spaces included, so "Big tit" must
        // report "tit " and not "tit".
        EXPECT_EQ(check.word, c.word) << c.what << ": " << c.tag;
        // Ties the shorthand to the verdict, so callers may use either one.
        EXPECT_EQ(check.accepted(), c.verdict == TagVerdict::Accepted) << c.what;
    }
}

// Sound-alike entries, searched in how the tag sounds, and excuses, ordinary words that hold an
// entry.
TEST(TagFilterTest, SoundAlikeEntriesAndExcuses) {
    static const std::vector<std::string_view> allowed{"Red"};
    // The first character sets the kind of entry: "~" is searched in how the tag sounds, "+" is an
    // excuse, and one without a mark is searched as spelled. A space after "~" still anchors to a
    // word's start, so "~ ashol" finds "a55hole" but not "Hashole".
    static const std::vector<std::string> offensive{" ass ",   "cum",       "~fuk",
                                                    "~ ashol", "+cucumber", "+scum"};
    const TagFilter filter(allowed, offensive);
    // Sound example: in "phuck" ph reads as f and c as k, and the doubled k counts once, which
    // leaves "fuk". Excuse example: in "Scumcumber" the first "cum" lies within "scum" and is
    // excused, but the second is followed by "ber" with no "cu" before it, so "cucumber" does not
    // cover it and the tag is refused.
    const struct {
        const char* what;
        std::string tag;
        std::string word;  // the entry found; empty when the tag passes
    } cases[] = {
        {"digits inside a word read as letters", "a55hole", "~ ashol"},
        {"a sign inside a word reads as a letter", "@sshole", "~ ashol"},
        {"z as s and repeats as one", "AzzHole", "~ ashol"},
        {"a run of digits alone stays a separator", "a 55 hole", ""},
        {"anchored sound-alike entry inside a word", "Hashole", ""},
        {"repeated letters", "FUUKK", "~fuk"},
        {"ph as f, c as k", "phuck", "~fuk"},
        {"q as k", "fuq", "~fuk"},
        {"letters written apart", "f u c k", "~fuk"},
        {"letters apart between dots", "F.U.C.K", "~fuk"},
        {"two-letter words stay apart", "fu ck", ""},
        {"a plain entry is named before a sound-alike one", "fuk ass", " ass "},
        {"the excuse lets its word through", "Cucumber", ""},
        {"an excuse inside a longer word", "Cucumbers 77", ""},
        {"the entry outside the excuse", "CucumberCum", "cum"},
        {"each occurrence needs its own excuse", "Scumcumber", "cum"},
        {"an excuse covers only what it holds", "Cucumbe", "cum"},
        {"an ordinary word the list does not hold", "Circumstance", "cum"},
        {"allowed words still decide first", "Red fuk", ""},
    };
    for (const auto& c : cases) {
        const TagCheck check = filter.Check(c.tag);
        // The table has no verdict column: an empty word means accepted, anything else offensive.
        // Cases refused for another reason do not fit here.
        EXPECT_EQ(check.verdict, c.word.empty() ? TagVerdict::Accepted : TagVerdict::OffensiveWord)
            << c.what << ": " << c.tag;
        // An accepted tag may still name the allowed word that let it through, such as "Red" in
        // "Red fuk", so the word is compared only for refusals.
        if (!c.word.empty()) {
            EXPECT_EQ(check.word, c.word) << c.what << ": " << c.tag;
        }
    }
}

TEST(TagFilterTest, AlphabetHoldsTheTagCharactersOnce) {
    const std::u16string_view alphabet = TagFilter::ALPHABET;
    // The count catches a character lost or added by accident. Whoever changes the alphabet on
    // purpose has to change this number too.
    EXPECT_EQ(alphabet.size(), 133u);
    // find() returns the first position, so a repeated unit fails at its second place: a copy of
    // unit 2 at index 5 would give 2, not 5.
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        EXPECT_EQ(alphabet.find(alphabet[i]), i) << "repeated unit at " << i;
    // Each of these signs fits in one UTF-16 unit, so looking them up unit by unit is enough.
    for (char16_t c : std::u16string_view(u"\u00B7\u20AC\u00AC\u00BA\u00AA\u0060\u00A8\u00B4"))
        EXPECT_NE(alphabet.find(c), std::u16string_view::npos) << static_cast<int>(c);
    // Of the white space, the no-break space and the tab stay outside, although the ordinary space
    // is accepted in tags such as "Hanzo 77".
    for (char16_t c : std::u16string_view(u"ñÑ;\"'\\#\u00A0\t"))
        EXPECT_EQ(alphabet.find(c), std::u16string_view::npos) << static_cast<int>(c);
}

// A forbidden character and an offensive word share one message, so the text alone does not tell
// which of the two rules refused the tag.
TEST(TagFilterTest, EveryRefusalHasThePlayersMessage) {
    EXPECT_EQ(TagVerdictMessage(TagVerdict::Accepted), "");
    EXPECT_EQ(TagVerdictMessage(TagVerdict::Empty), "Player tag cannot be empty");
    EXPECT_EQ(TagVerdictMessage(TagVerdict::ForbiddenCharacter), "You cannot use this player tag");
    EXPECT_EQ(TagVerdictMessage(TagVerdict::ReservedName),
              "If you want VAQ, download it from Google Play Store!");
    EXPECT_EQ(TagVerdictMessage(TagVerdict::OffensiveWord), "You cannot use this player tag");
}

TEST(TagFilterTest, EmptyEntriesNeverMatchEveryTag) {
    const std::vector<std::string_view> allowed{};
    // The tag's ends read as spaces, so an entry of spaces would match every tag too.
    const std::vector<std::string> offensive{"", " ", "  ", "fuck"};
    const TagFilter filter(allowed, offensive);
    EXPECT_TRUE(filter.Check("Hanzo").accepted());
    // The inner space matters here, as an entry of one space would be found in the middle of this
    // tag and not only at its ends.
    EXPECT_TRUE(filter.Check("Han zo").accepted());
    EXPECT_EQ(filter.Check("FUCK").word, "fuck");
}

// Ordinary words around short entries pass; offensive words in English and Spanish, alone, as a
// tag's first or last word, inside a tag, accented, misspelt or in leet, are refused. The worst
// words stay bare at a price: "Scunthorpe", "Disputa" and "Matsushita" are refused.
TEST(TagFilterTest, RefusesOffensiveWordsAndNotTheOrdinaryWordsAroundThem) {
    // Runs on the game's real lists, so an edit to those lists can fail this test without any
    // change to the filter's code. A new short entry should be tried against the ordinary words
    // first.
    const TagFilter& filter = TagFilter::Standard();
    // When one of these is refused, the failure names the entry responsible, which is the one to
    // anchor or to give an excuse.
    for (const char* tag :
         {"Hello", "Michelle", "Classic", "Japan", "Titan", "Document", "Sussex", "Godzilla",
          "Nobody", "Album", "Ráfaga", "Cocktail", "Dickens", "Button", "Canal", "Bass Player",
          "Shell Shock", "Title Fight", "Cálculo", "Peacock", "Hancock", "Analyst", "Cumbia",
          "Pollito", "Hello Kitty", "Vehículo", "Conocer", "Icono", "Assault Team", "Passion",
          "Snigger", "Peacock", "Cockpit", "Hanzo 77", "Agent007", "Ninja!!",
          // Ordinary words that start or end like a compound of an anchored entry.
          "Cockney", "Cockatiel", "Hitchcock", "Shuttlecock", "Dickensian", "Prickly",
          // Ordinary words that an entry with a plural ending would make ("asses"), and one
          // that starts with a dictionary word some lists call offensive.
          "Assess", "Assessor", "Hellfire"})
        EXPECT_TRUE(filter.Check(tag).accepted())
            << tag << " refused by " << filter.Check(tag).word;
    // Only the verdict is compared, so adding or reordering entries may change which one is found
    // first without breaking this test.
    for (const char* tag :
         {"Ass", "Fat Ass", "ass hat", "Fat_Ass", "BASTARD", "Cabrón", "FUCK", "motherfucker",
          "Shitty Ninja", "xXbitchXx", "Cunt", "slut99", "nigger", "Puta", "HIJO DE PUTA", "Mierda",
          "cabron", "Pendejo", "gilipollas", "joder", "maricón", "Polla", "verga", "bastard boy",
          "big tit man", "Big Tit", "porn star", "Dick", "Dicks",
          // Misspelt, in leet, with letters repeated or written apart, or beside an excuse.
          "fukk", "Phuck", "5h1t", "b1tch", "a55hole", "AzzHole", "F U C K", "Kunt", "c0ck",
          "n1gger", "pu7a", "mi3rda", "kabron", "Sniggernigger",
          // Compounds: an anchored entry at the start or end of a longer word.
          "CockGoblin", "DickWizard", "KingPrick", "Lardass",
          // Dictionary words that the lists of several makers call offensive, and phrases
          // written as one word.
          "Douche", "Bimbo", "chiflado", "Ballgag", "BeefCurtains"})
        EXPECT_EQ(filter.Check(tag).verdict, TagVerdict::OffensiveWord) << tag;
    // The tag alphabet has no enye; the simpler registration flow lets it through to the search.
    EXPECT_EQ(filter.Check("coño", TagFilter::Characters::Unchecked).verdict,
              TagVerdict::OffensiveWord);
}

// The web service checks tags on several threads with the one shared filter.
TEST(TagFilterTest, ChecksAgreeAcrossThreads) {
    // Fetched before any thread starts, so the threads share a filter that is already built and
    // the test exercises simultaneous calls to Check().
    const TagFilter& filter = TagFilter::Standard();
    std::vector<std::thread> threads;
    // Each thread writes just its own element, which needs no lock. Separate int elements may be
    // written at the same time; the packed bits of a vector<bool> may not.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&filter, &wrong, t] {
            for (int i = 0; i < 100; ++i) {
                // The three tags end in different ways, by an allowed word, by an offensive entry
                // and by neither, so state leaking from one call into another would show as a
                // wrong word or verdict.
                if (filter.Check("Redbitch").word != "Red") ++wrong[t];
                if (filter.Check("BiTcH").word != "bitch") ++wrong[t];
                if (!filter.Check("Hanzo 77").accepted()) ++wrong[t];
            }
        });
    // The counters may be read only after every thread has been joined, and destroying a thread
    // that is still joinable would end the program.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
