// Measures the player-tag filter with the game's word list: how many ordinary words it refuses,
// and how many offensive words of a list it was not built from it catches. Each word is checked
// as a whole tag, without the character check, so only the word rules count.
//   measure_tag_filter --names FILE --held-out FILE [--ordinary FILE...] [--words FILE]
// The lists come from `python3 tools/online/make_offensive_words.py --measure-lists DIR`; the
// dictionaries from Debian's wamerican and wspanish.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "online/StaticData.h"
#include "online/tags/TagFilter.h"
#include "online/tags/WordList.h"

namespace {

using Velmora::Tsubaro::ParseWordList;
using Velmora::Tsubaro::StaticData;
using Velmora::Tsubaro::TagFilter;
using Velmora::Tsubaro::TagVerdict;

std::vector<std::string> ReadWords(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> words;
    // Trailing spaces and the carriage return of a Windows line ending are cut, and blank lines
    // dropped. Spaces before or inside an entry stay, so a phrase remains one word to check.
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) words.push_back(line);
    }
    return words;
}

// Which words the filter refuses, in the order given; the checks share the cores.
std::vector<bool> Refused(const TagFilter& filter, const std::vector<std::string>& words) {
    std::vector<bool> refused(words.size());
    // The threads write here because neighbouring elements of a vector<bool> share storage, and
    // setting them from different threads would be a data race. Separate chars can be written at
    // the same time.
    std::vector<char> verdicts(words.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the number is unknown; at least one thread must run
    // or no word would be checked.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < count; ++t)
        threads.emplace_back([&] {
            // fetch_add hands each index to a single thread, and a thread ends when it draws one
            // past the end. Just the OffensiveWord verdict counts as refused, so a reserved name
            // does not.
            for (std::size_t i; (i = next.fetch_add(1)) < words.size();)
                verdicts[i] = filter.Check(words[i], TagFilter::Characters::Unchecked).verdict ==
                              TagVerdict::OffensiveWord;
        });
    // The threads use this function's locals by reference, so they must finish before the verdicts
    // are read and the locals go away.
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < words.size(); ++i) refused[i] = verdicts[i] != 0;
    return refused;
}

// An empty list gives 0 instead of dividing by zero; 3 of 200 gives 1.5.
double Percent(std::size_t part, std::size_t whole) {
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of accented UTF-8 letters can be where char is signed.
std::string Lower(std::string word) {
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Measures the player-tag filter over ordinary and offensive word lists."};
    std::vector<std::string> ordinary{"/usr/share/dict/american-english",
                                      "/usr/share/dict/spanish"};
    std::string names, heldOut, wordList;
    std::size_t show = 30;
    app.add_option("--ordinary", ordinary, "dictionaries, one word a line")->capture_default_str();
    app.add_option("--names", names, "given names, one a line")->required();
    app.add_option("--held-out", heldOut, "offensive words the list was not built from")
        ->required();
    app.add_option("--words", wordList,
                   "an offensive-word list to measure in place of the compiled-in one");
    app.add_option("--show", show, "how many refused or missed words to print")
        ->capture_default_str();
    // The macro returns from main on a bad command line or on --help.
    CLI11_PARSE(app, argc, argv);
    // Added after parsing, so the names are measured as ordinary words even when --ordinary
    // replaces the default dictionaries.
    ordinary.push_back(names);
    for (const std::string& path : ordinary)
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr,
                         "%s is missing (apt-get install wamerican wspanish; "
                         "make_offensive_words.py --measure-lists DIR)\n",
                         path.c_str());
            return 2;
        }

    std::vector<std::string> entries;
    if (!wordList.empty()) {
        std::ifstream in(wordList, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s cannot be read\n", wordList.c_str());
            return 2;
        }
        entries = ParseWordList(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // This filter is built even without --words, from an empty list, and then left unused. With
    // --words just the offensive entries change; the allowed words are still the compiled-in ones.
    const TagFilter own(StaticData::ALLOWED_WORDS, std::span<const std::string>(entries));
    const TagFilter& filter = wordList.empty() ? TagFilter::Standard() : own;

    const std::vector<std::string> offensive = ReadWords(heldOut);
    // A dictionary word that the held-out list calls offensive is not an ordinary word.
    std::set<std::string> offensiveLower;
    for (const std::string& word : offensive) offensiveLower.insert(Lower(word));

    std::size_t allWords = 0, allRefused = 0, skipped = 0;
    for (const std::string& path : ordinary) {
        std::vector<std::string> words;
        // The loop keeps the returned list alive until it ends, so its words can be moved out
        // instead of copied.
        for (std::string& word : ReadWords(path)) {
            // Left-out words leave both the count and the total: with 1000 words, 10 of them held
            // out and 5 of the rest refused, the rate is 5 of 990, or 0.505 %.
            if (offensiveLower.count(Lower(word)))
                ++skipped;
            else
                words.push_back(std::move(word));
        }
        const std::vector<bool> refused = Refused(filter, words);
        std::size_t n = 0;
        std::string examples;
        // The count goes up for each refused word, while show limits just the examples: with 45
        // refused and show at 30, 45 are counted and 30 printed.
        for (std::size_t i = 0; i < words.size(); ++i)
            if (refused[i] && ++n <= show) examples += " " + words[i];
        // A word found in two of the files counts twice in these totals.
        allWords += words.size();
        allRefused += n;
        std::printf("%s: %zu of %zu refused (%.3f %%):%s\n", path.c_str(), n, words.size(),
                    Percent(n, words.size()), examples.c_str());
    }
    std::printf("ordinary words refused: %zu of %zu (%.3f %%); %zu held-out words left out\n",
                allRefused, allWords, Percent(allRefused, allWords), skipped);

    // The held-out words are checked in the case they were read in; the lower-case set serves just
    // to filter the dictionaries.
    const std::vector<bool> caught = Refused(filter, offensive);
    const std::size_t n = static_cast<std::size_t>(std::count(caught.begin(), caught.end(), true));
    std::string missed;
    // This loop may stop once show words are listed, because the count above has already covered
    // the whole list.
    for (std::size_t i = 0, shown = 0; i < offensive.size() && shown < show; ++i)
        if (!caught[i]) missed += " " + offensive[i], ++shown;
    std::printf("offensive words caught: %zu of %zu (%.2f %%); missed:%s\n", n, offensive.size(),
                Percent(n, offensive.size()), missed.c_str());
    return 0;
}
