#pragma once
#include <functional>
#include <string>

namespace engine {

class Engine;

enum class LoadSceneMode { Single };

struct Scene {
    std::string name;
    int buildIndex = -1;
};

using SceneBuilder = std::function<void(Engine&)>;

// A background load: progress rises to 0.9 and holds there until activation is allowed.
class AsyncLoad {
public:
    float progress = 0;
    bool allowSceneActivation = true;
    bool isDone = false;
    std::string sceneName;
};

}  // namespace engine
