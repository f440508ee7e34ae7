/*
 * Keeps the tree of objects and turns changes to it into activation calls on the engine. An object
 * is active only when its own flag and that of every ancestor are on. That answer is worked out by
 * walking up the parents, so SetActive and SetParent compare it before and after their change and
 * propagate only a difference. Parent and child links are plain pointers, while components are
 * owned by their object.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

GameObject::GameObject(Engine& engine, std::string n)
    : name(std::move(n)), m_engine(engine), m_transform(*this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string n, GameObject* parent) {
    return Engine::Current().CreateObject(std::move(n), parent);
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->m_parent)
        if (!o->m_activeSelf) return false;
    return true;
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->m_parent) o = o->m_parent;
    return o;
}

bool GameObject::persistent() const {
    // Only the root's flag counts, so a child's answer changes when it moves to another tree.
    const GameObject* o = this;
    while (o->m_parent) o = o->m_parent;
    return o->m_persistent;
}

void GameObject::SetActive(bool value) {
    if (m_activeSelf == value) return;
    // Under an inactive parent both answers are false and no component is told; the parent's own
    // activation reaches this object later through the flag.
    bool before = activeInHierarchy();
    m_activeSelf = value;
    bool after = activeInHierarchy();
    if (before != after) PropagateActivation(after);
}

void GameObject::PropagateActivation(bool nowActive) {
    // Callbacks may change the hierarchy under us: walk by index and re-check each step.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        // If component 0 switches the object back off, that nested call has already dealt with the
        // components, so this outdated pass stops before component 1.
        if (nowActive != activeInHierarchy()) return;
        if (nowActive)
            m_engine.Activate(c);
        else
            m_engine.Deactivate(c);
    }
    // The children as they were, on the stack when they are few (they nearly always are).
    constexpr std::size_t kOnStack = 16;
    GameObject* few[kOnStack];
    std::vector<GameObject*> many;
    GameObject** kids = few;
    const std::size_t count = m_children.size();
    if (count > kOnStack) {
        many.assign(m_children.begin(), m_children.end());
        kids = many.data();
    } else {
        std::copy(m_children.begin(), m_children.end(), few);
    }
    for (std::size_t k = 0; k < count; ++k) {
        GameObject* child = kids[k];
        // A child moved away by a callback had its change handled by SetParent. The pointer is
        // only compared until it is found here.
        if (std::find(m_children.begin(), m_children.end(), child) == m_children.end()) continue;
        if (!child->m_activeSelf) continue;
        child->PropagateActivation(nowActive);
    }
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPosition) {
    if (parent == m_parent) return;
    for (GameObject* p = parent; p; p = p->m_parent)
        if (p == this) return;  // no cycles
    // Read before relinking, while the old parent still applies.
    Vec3 world = m_transform.position();
    Vec3 worldEuler = m_transform.eulerAngles();
    bool before = activeInHierarchy();
    if (m_parent) {
        auto& sib = m_parent->m_children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    m_transform.MarkMoved();
    if (keepWorldPosition) {
        m_transform.SetPosition(world);
        m_transform.SetEulerAngles(worldEuler);
    }
    bool after = activeInHierarchy();
    if (before != after) PropagateActivation(after);
}

void GameObject::SetAsLastSibling() {
    if (!m_parent) return;
    auto& sib = m_parent->m_children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    sib.push_back(this);
}

GameObject* GameObject::FindChild(const std::string& childName) const {
    for (GameObject* c : m_children) {
        // A match deep under the first child wins over a direct second child.
        if (c->name == childName) return c;
        if (GameObject* g = c->FindChild(childName)) return g;
    }
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->m_gameObject = this;
    if (raw->m_listensInvisible) {
        ++m_invisibleListeners;
        m_engine.NoteInvisibleListenerChange();
    }
    m_components.push_back(std::move(c));
    m_engine.Register(raw);
    // Needs the owner set and the component registered first. On an object awaiting destruction
    // the component is stored but not activated here.
    if (!m_destroyPending && activeInHierarchy()) m_engine.Activate(raw);
}

bool GameObject::Walk(bool includeInactive,
                      const std::function<bool(const GameObject&)>& visit) const {
    if (!includeInactive && !activeInHierarchy()) return false;
    if (visit(*this)) return true;
    for (GameObject* c : m_children)
        if (c->Walk(includeInactive, visit)) return true;
    return false;
}

GameObject* Instantiate(const Template& prefab, GameObject* parent) {
    Engine& e = parent ? parent->engine() : Engine::Current();
    // Closes after the prefab has returned, so unless an outer build is open, the caller gets an
    // object whose waiting components have been awoken.
    Engine::BuildScope scope(e);
    return prefab(parent);
}

void Destroy(GameObject* object) {
    if (object) object->engine().MarkDestroy(object);
}

void Destroy(Component* component) {
    if (component) component->gameObject().engine().MarkDestroy(component);
}

void DontDestroyOnLoad(GameObject* object) {
    if (object) object->engine().MarkPersistent(object);
}

}  // namespace engine
