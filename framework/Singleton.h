#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace Velmora_Utils {

namespace detail {
// The namespace-qualified name of T, read off the compiler's function signature.
template <class T>
std::string QualifiedName() {
    std::string_view s = __PRETTY_FUNCTION__;
    auto start = s.find("T = ") + 4;
    auto end = s.find_first_of(";]", start);
    return std::string(s.substr(start, end - start));
}
}  // namespace detail

// Base for a component of which one lives for the whole run: found in the loaded scenes or
// created on demand, kept across scene loads; none once the application has begun to quit.
template <class T>
class Singleton : public engine::Component {
public:
    static T* Instance() {
        (void)&s_reset;
        if (ShuttingDown) {
            engine::Debug::LogWarning("[Singleton] Instance '" + detail::QualifiedName<T>() +
                                      "' already destroyed. Returning null.");
            return nullptr;
        }
        std::lock_guard lock(Lock);
        if (!m_instance) {
            engine::Engine& e = engine::Engine::Current();
            m_instance = e.FindObjectOfType<T>();
            if (!m_instance) {
                engine::GameObject* go =
                    e.CreateObject(detail::QualifiedName<T>() + " (Singleton)");
                m_instance = go->AddComponent<T>();
            }
            engine::DontDestroyOnLoad(&m_instance->gameObject());
        }
        return m_instance;
    }

    void OnApplicationQuit() override { ShuttingDown = true; }
    void OnDestroy() override { ShuttingDown = true; }

    static inline bool ShuttingDown = false;
    static inline std::recursive_mutex Lock;

private:
    static inline T* m_instance = nullptr;
    static inline engine::ClassState::Registrar s_reset{[] {
        ShuttingDown = false;
        m_instance = nullptr;
    }};
};

}  // namespace Velmora_Utils
