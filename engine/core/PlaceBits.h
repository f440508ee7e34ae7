#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// A bit for each place of a list kept beside it: which of its entries take part this frame.
// A walk goes through the set places in order and skips 64 idle ones a word at a time. One
// bit more than the places, always set, ends every walk without a bounds test.
class PlaceBits {
    using Word = std::uint64_t;

public:
    std::size_t size() const { return m_places; }

    // `places` places, every one set or every one clear.
    void Assign(std::size_t places, bool on) {
        m_words.assign(places / 64 + 1, on ? ~Word{0} : 0);
        m_places = places;
        EndAt(places);
    }
    // Keeps the first `places` places (or adds clear ones).
    void Resize(std::size_t places) {
        Set(m_places, false);  // the old end
        m_words.resize(places / 64 + 1, 0);
        m_places = places;
        EndAt(places);
    }
    void PushBack(bool on) {
        Resize(m_places + 1);
        Set(m_places - 1, on);
    }

    bool operator[](std::size_t place) const { return (m_words[place / 64] & Bit(place)) != 0; }
    void Set(std::size_t place, bool on) {
        if (on)
            m_words[place / 64] |= Bit(place);
        else
            m_words[place / 64] &= ~Bit(place);
    }

    // The first set place from `place` (at most size()) on, or size() when there is none.
    // Reads the bits as they are now: a walk meets a place switched on or off ahead of it as
    // it then stands.
    std::size_t Next(std::size_t place) const {
        std::size_t word = place / 64;
        Word ahead = m_words[word] & (~Word{0} << (place % 64));
        while (ahead == 0) ahead = m_words[++word];
        return word * 64 + static_cast<std::size_t>(std::countr_zero(ahead));
    }

private:
    static constexpr Word Bit(std::size_t place) { return Word{1} << (place % 64); }
    // Clears what lies past `places` and sets the end bit.
    void EndAt(std::size_t places) {
        m_words.back() &= Bit(places) - 1;
        m_words.back() |= Bit(places);
    }

    std::vector<Word> m_words = std::vector<Word>(1, Word{1});  // no places: the end bit alone
    std::size_t m_places = 0;
};

}  // namespace engine
