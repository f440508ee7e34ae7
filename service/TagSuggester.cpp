/*
 * Draws random tags from two word lists and a number until one passes both CheckTag and the
 * caller's isFree. The range of the number grows in steps over a fixed number of attempts, so the
 * search ends even when the caller refuses every tag. The generator belongs to the caller and
 * advances with each draw.
 */
#include "service/TagSuggester.h"

#include <array>
#include <string_view>

#include "service/TagCheck.h"

namespace tsubaro::service {

namespace {

// Adjectives and nouns from the game's allowed words.
constexpr std::array<std::string_view, 60> kAdjectives = {
    "Agile",    "Black",    "Blue",     "Bronze",  "Cloaked",  "Crimson",    "Crouching",
    "Dark",     "Deadly",   "Elegant",  "Falling", "Fast",     "Floating",   "Flying",
    "Ghost",    "Golden",   "Graceful", "Hidden",  "Hollow",   "Invisible",  "Iron",
    "Jade",     "Light",    "Masked",   "Muffled", "Muzzled",  "Mysterious", "Mystic",
    "Nimble",   "Phantom",  "Quick",    "Quiet",   "Rapid",    "Red",        "Ruby",
    "Sanguine", "Sapphire", "Scarlet",  "Serpent", "Shrouded", "Silent",     "Silver",
    "Slender",  "Smiling",  "Smooth",   "Snake",   "Soothing", "Steel",      "Still",
    "Swift",    "Thin",     "Tranquil", "Unheard", "Unknown",  "Unmoving",   "Unseen",
    "Veiled",   "White",    "Winged",   "Wise"};

// The array size must match the number of words: too small a size does not compile, while too
// large a one fills the rest with empty views, and tags would then lack their noun. Some words,
// such as "Ghost" and "Snake", are in both lists, so "GhostGhost7" can be drawn.
constexpr std::array<std::string_view, 90> kNouns = {
    "Angel",   "Assassin", "Avalanche", "Basilisk",  "Beast",  "Blaze",    "Breath",   "Cat",
    "Child",   "Cipher",   "Crane",     "Dagger",    "Death",  "Demise",   "Demon",    "Devil",
    "Dragon",  "Drake",    "Dream",     "Echo",      "Enigma", "Eye",      "Eyes",     "Figure",
    "Fire",    "Flame",    "Ghost",     "Grin",      "Hawk",   "Hunter",   "Illusion", "Image",
    "Jackal",  "Knife",    "Laugh",     "Lion",      "Lotus",  "Mamba",    "Mark",     "Mask",
    "Master",  "Mime",     "Mimic",     "Mind",      "Mirage", "Moon",     "Mute",     "Oracle",
    "Paradox", "Phantom",  "Phoenix",   "Player",    "Rain",   "Ranger",   "Raven",    "Reflection",
    "Rock",    "Rover",    "Saber",     "Samaritan", "Scar",   "Scorpion", "Scythe",   "Secret",
    "Serpent", "Shade",    "Shadow",    "Silence",   "Smile",  "Smirk",    "Smoke",    "Snake",
    "Snow",    "Soldier",  "Spider",    "Stalker",   "Star",   "Striker",  "Sword",    "Thunder",
    "Tiger",   "Viper",    "Vision",    "Wanderer",  "Warden", "Watcher",  "Whisper",  "Wind",
    "Wolf",    "Wrath"};

}  // namespace

// A returned tag was free only at the moment isFree answered; nothing is reserved here, so the
// caller still has to register it.
std::optional<std::string> SuggestTag(std::mt19937_64& random,
                                      const std::function<bool(const std::string&)>& isFree) {
    // Two digits first; more digits once the short names run out.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Attempts 0 to 15 use 2 digits, 16 to 31 use 3, 32 to 47 use 4 and 48 to 63 use 5.
        // Attempt 20 gives 2 + 20 / 16 = 3, so limit becomes 1000 and the number is drawn from 0
        // to 999. It is not padded: 7 stays "7".
        const int digits = 2 + attempt / 16;
        int limit = 1;
        for (int i = 0; i < digits; ++i) limit *= 10;
        std::uniform_int_distribution<size_t> adjective(0, kAdjectives.size() - 1);
        std::uniform_int_distribution<size_t> noun(0, kNouns.size() - 1);
        std::uniform_int_distribution<int> number(0, limit - 1);
        std::string tag(kAdjectives[adjective(random)]);
        tag += kNouns[noun(random)];
        tag += std::to_string(number(random));
        // CheckTag returns a refusal, so a value here means the tag is not allowed. Running it
        // first keeps refused tags away from isFree.
        if (CheckTag(tag)) continue;
        if (isFree(tag)) return tag;
    }
    // All 64 attempts were refused or taken; the caller has to handle getting no tag.
    return std::nullopt;
}

}  // namespace tsubaro::service
