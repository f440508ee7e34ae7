#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace Velmora_Utils {

// Keeps the data assets it lists alive, with their values, for the whole run.
class PersistentDataContainer : public engine::Component {
public:
    std::vector<std::shared_ptr<void>> m_persistentData;
    void Start() override { engine::DontDestroyOnLoad(&gameObject()); }
};

}  // namespace Velmora_Utils
