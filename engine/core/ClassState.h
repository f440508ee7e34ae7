#pragma once
#include <functional>

namespace engine {

// Class-wide state lives in the classes and outlives scene loads. Each class that keeps some
// registers how to put it back to its initial values; tests reset all of it between cases.
class ClassState {
public:
    static void Register(std::function<void()> reset);
    static void ResetAll();
    struct Registrar {
        explicit Registrar(std::function<void()> reset) { Register(std::move(reset)); }
    };
};

}  // namespace engine
