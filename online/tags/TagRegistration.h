#pragma once
#include <cstdint>

namespace Velmora::Tsubaro {

// Counts the tag registrations on their way, from asking for a suggestion to the reply of
// "set_player_tag.php": a first start registers once at a time, and a score waits for the tag
// it will carry. Held by the routines for as long as they run; forgotten between tests.
class TagRegistration {
public:
    TagRegistration();
    ~TagRegistration();
    TagRegistration(const TagRegistration&) = delete;
    TagRegistration& operator=(const TagRegistration&) = delete;

    static bool InFlight();

private:
    std::uint64_t m_generation;
};

}  // namespace Velmora::Tsubaro
