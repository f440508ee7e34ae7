#pragma once

namespace engine {

class Collider2D;
class GameObject;

// What a trigger callback learns about the other side of the contact.
struct TriggerContact {
    // The other collider and its object; both null on the exit that follows its destruction.
    Collider2D* collider = nullptr;
    GameObject* gameObject = nullptr;
    int layer = 0;  // the other object's layer (the last one seen when it was destroyed)
};

}  // namespace engine
