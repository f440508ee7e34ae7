#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Service.h"

namespace engine {

class Engine;

// Opens addresses in the system's browser or store app. Only http and https addresses leave
// the game; anything else is refused with a warning in the log. Until a window run asks for
// the system's browser (UseSystem), addresses are recorded instead of opened: headless runs
// and tests read them from opened().
class UrlOpener : public Service {
public:
    explicit UrlOpener(Engine&) {}
    static UrlOpener& Current();

    // True when the address went to the browser (or to the record).
    bool Open(const std::string& url);
    void UseSystem(bool on = true) { m_system = on; }

    const std::vector<std::string>& opened() const { return m_opened; }
    void Clear() { m_opened.clear(); }

    // An absolute http or https address with a host and no spaces or control characters.
    static bool IsWebAddress(std::string_view url);

private:
    bool m_system = false;
    std::vector<std::string> m_opened;
};

// The address through the current engine's opener.
bool OpenURL(const std::string& url);

}  // namespace engine
