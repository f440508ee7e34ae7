#pragma once
#include <string>

#include "engine/routine/Routine.h"

namespace Velmora::Tsubaro {

// How the vibration maker reaches the web service: one GET request of the given address, as
// a routine that ends once the request has completed, well or not. The reply is not read.
class VibrationSender {
public:
    virtual ~VibrationSender() = default;
    virtual engine::Routine Get(std::string url) = 0;
};

}  // namespace Velmora::Tsubaro
