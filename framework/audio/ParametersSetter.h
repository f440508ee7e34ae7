#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

struct EventParam {
    bool m_isGlobal = false;
    std::string m_paramName;
    float m_value = 0;
    std::string m_event;  // only when not global
};

// Sets fixed parameter values once, when it starts: global ones, or one event's.
class ParametersSetter : public engine::Component {
public:
    std::vector<EventParam> m_params;  // editor data
    void Start() override;
};

}  // namespace Velmora::Tsubaro
