#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class SpriteRenderer;
}

namespace Velmora::Tsubaro {

// The register bar: one faint copy of the time bar per ordinary result, newest on top.
class RegisterController : public engine::Component {
public:
    // One mark: child 0 carries the renderer (with a RegBar), child 1 the failure sign.
    engine::Template m_regRootTemplate;
    engine::SpriteRenderer* m_timeBar = nullptr;
    float m_highDiff = 0.6f;

    void Start() override {
        m_regRoots.clear();
        m_regRoots.reserve(kMarksKept);
    }
    void Register(bool success);
    void Unregister(engine::GameObject* regRoot);

    // The live marks, oldest first.
    const std::vector<engine::GameObject*>& regRoots() const { return m_regRoots; }

private:
    // A row holds about twenty marks before the oldest leaves the view: room for more than
    // that is made once, so registering never grows the list mid-duel.
    static constexpr std::size_t kMarksKept = 32;
    std::vector<engine::GameObject*> m_regRoots;
    bool m_roomMade = false;
};

// On a mark's renderer: removes the mark once it has left the view.
class RegBar : public engine::Component {
public:
    void Start() override;
    void OnBecameInvisible() override;

    RegisterController* m_registerController = nullptr;
};

}  // namespace Velmora::Tsubaro
