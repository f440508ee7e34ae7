/*
 * Counts live TagRegistration objects, so that InFlight holds while one made since the last reset
 * exists.
 */
#include "online/tags/TagRegistration.h"

#include "engine/core/ClassState.h"

namespace Velmora::Tsubaro {

namespace {
int s_inFlight = 0;
std::uint64_t s_generation = 0;  // a reset forgets the routines of before
engine::ClassState::Registrar s_reset{[] {
    s_inFlight = 0;
    ++s_generation;
}};
}  // namespace

TagRegistration::TagRegistration() : m_generation(s_generation) {
    ++s_inFlight;
}

TagRegistration::~TagRegistration() {
    // A reset already took older objects out of the count.
    if (m_generation == s_generation) --s_inFlight;
}

bool TagRegistration::InFlight() {
    return s_inFlight > 0;
}

}  // namespace Velmora::Tsubaro
