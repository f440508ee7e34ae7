#pragma once
#include <string>
#include <vector>

#include "duel/Entity.h"
#include "engine/anim/Animator.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

namespace Velmora::Tsubaro {

// A fighter of the duel: a state mirrored into the animator's "State", a shake that freezes
// the pose and scales with the game speed, footsteps and a list of named sounds.
class CharacterBehaviour : public Entity {
public:
    // The fighter's named sounds (editor data).
    struct AudioClipContainer {
        struct Clip {
            std::string m_name;
            std::string m_event;
        };
        std::vector<Clip> m_clips;
        // Plays every clip of that name, in order; none plays nothing.
        void PlayOneShot(const std::string& name) const;
    };

    int m_currentState = 0;
    float m_baseDuration = 0.3f;  // zero or less: this fighter never shakes
    float m_strength = 0.3f;
    int m_vibrato = 50;
    AudioClipContainer m_clipsContainer;
    std::string m_stepEvent;

    // Where the fighter's blow lands (animation event).
    virtual void SetHit() = 0;
    virtual void Initialize() {}
    // Animations run at the game speed (time-scale-changed event).
    virtual void OnTimeScaleChanged();
    virtual void SetState(int newState);
    virtual void Shake(bool toLocalPositionOnEnd);
    virtual void Shake(float baseDuration, float strength, float vibrato);
    // One footstep (animation event on the walk clip's footfalls).
    void Step();

    void Start() override;

    engine::Animator* animator() const { return m_animator; }
    engine::SpriteRenderer* spriteRenderer() const { return m_renderer; }

protected:
    engine::Animator* m_animator = nullptr;
    engine::SpriteRenderer* m_renderer = nullptr;

private:
    void RunShake(float duration, float strength, int vibrato, bool restorePosition);

    engine::Tween m_shakeTween;
};

// The game's audio manager plays it once; nothing when there is no manager.
void PlayOneShotEvent(const std::string& path);

}  // namespace Velmora::Tsubaro
