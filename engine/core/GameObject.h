#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Engine;

// Components that leave OnBecameInvisible to the base (or hide their own) are known at compile
// time, so a renderer only watches its view for objects that listen.
template <class T>
concept KeepsBaseOnBecameInvisible =
    std::is_same_v<decltype(&T::OnBecameInvisible), void (Component::*)()>;

class GameObject : public Object {
public:
    // Kept in the pool's blocks: a turn's marks and effects come and go by the dozen, and a
    // steady game should not ask the heap for their lists.
    using Children = std::vector<GameObject*, PoolAllocator<GameObject*>>;
    using Components =
        std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;

    // Created through Engine::CreateObject or GameObject::Create.
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    static GameObject* Create(std::string name, GameObject* parent = nullptr);

    std::string name;
    int layer = 0;

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool value);

    GameObject* parent() const { return m_parent; }
    void SetParent(GameObject* parent, bool keepWorldPosition = false);
    const Children& children() const { return m_children; }
    // Moves this object to the end of its parent's children (drawn last, found last).
    void SetAsLastSibling();
    GameObject* root();
    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }
    Engine& engine() const { return m_engine; }
    bool destroyed() const { return m_destroyPending; }
    bool persistent() const;
    std::uint64_t serial() const { return m_serial; }  // creation order

    // Depth-first search of the descendants by name, inactive ones included.
    GameObject* FindChild(const std::string& childName) const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        raw->m_listensInvisible = !KeepsBaseOnBecameInvisible<T>;
        Attach(std::move(c));
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }

    // Self first, then descendants in hierarchy order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        Walk(includeInactive, [&](const GameObject& o) {
            found = o.GetComponent<T>();
            return found != nullptr;
        });
        return found;
    }

    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        Walk(includeInactive, [&](const GameObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return false;
        });
        return out;
    }

    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->m_parent)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    const Components& components() const { return m_components; }
    // Components here that override OnBecameInvisible.
    int invisibleListeners() const { return m_invisibleListeners; }

private:
    friend class Engine;
    void Attach(std::unique_ptr<Component> c);
    // Calls visit on self and descendants (pre-order); stops when visit returns true.
    bool Walk(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;
    void PropagateActivation(bool nowActive);

    Engine& m_engine;
    Transform m_transform;
    GameObject* m_parent = nullptr;
    Children m_children;
    Components m_components;
    bool m_activeSelf = true;
    bool m_destroyPending = false;
    bool m_persistent = false;
    int m_invisibleListeners = 0;
    std::uint64_t m_serial = 0;
};

// A template object (a prefab): a factory that builds the object under a parent.
using Template = std::function<GameObject*(GameObject* parent)>;
GameObject* Instantiate(const Template& prefab, GameObject* parent = nullptr);

// Deferred to the end of the frame.
void Destroy(GameObject* object);
void Destroy(Component* component);
void DontDestroyOnLoad(GameObject* object);

}  // namespace engine
