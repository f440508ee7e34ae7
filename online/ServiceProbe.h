#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace Velmora::Tsubaro {

// Proves the road to the web service once per start: asks for the current season and the
// ranking and writes what came back to the debug log, or that the service cannot be reached.
// The game plays on either way.
class ServiceProbe : public engine::Component {
public:
    void Start() override;
    void OnApplicationQuit() override;
    bool finished() const { return m_finished; }

private:
    engine::Routine Probe();
    bool m_finished = false;
};

// The log form of a reply: quoted, with line breaks and other control characters written
// out, and cut after a few dozen characters.
std::string QuoteReply(const std::string& text);

}  // namespace Velmora::Tsubaro
