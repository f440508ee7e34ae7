#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Service.h"

namespace engine {

class Engine;

// What shakes the device: a phone's vibrator, a game controller's rumble, or nothing.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    // Runs the vibrator for `milliseconds`, replacing whatever runs.
    virtual void Vibrate(std::int64_t milliseconds) = 0;
    virtual void Cancel() = 0;
    // The platform's plain vibration, with no duration of its own choosing.
    virtual void VibrateDefault() = 0;
    virtual const char* name() const = 0;
};

// Keeps every call with the frame and time it came in: tests and headless runs.
class RecordingHaptics : public HapticsBackend {
public:
    enum class Kind { Vibrate, Cancel, Default };
    struct Call {
        Kind kind;
        std::int64_t milliseconds;  // Vibrate only
        std::int64_t frame;
        double time;
    };
    explicit RecordingHaptics(Engine& engine) : m_engine(engine) {}
    void Vibrate(std::int64_t milliseconds) override;
    void Cancel() override;
    void VibrateDefault() override;
    const char* name() const override { return "recording"; }

    const std::vector<Call>& calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // With history off (long headless runs) only the last call is kept.
    void SetKeepHistory(bool keep) { m_keepHistory = keep; }
    // Whether the vibrator runs at `time`, replaying the calls: each command runs for its
    // length from when it came, a later command replaces it, a cancel stops it.
    bool RunningAt(double time) const;

private:
    void Add(Kind kind, std::int64_t ms);
    Engine& m_engine;
    std::vector<Call> m_calls;
    bool m_keepHistory = true;
};

// The vibration service of the engine; the recording backend until one is chosen.
class Haptics : public Service {
public:
    explicit Haptics(Engine& engine);
    ~Haptics() override;
    static Haptics& Current();

    void Vibrate(std::int64_t milliseconds) { m_backend->Vibrate(milliseconds); }
    void Cancel() { m_backend->Cancel(); }
    void VibrateDefault() { m_backend->VibrateDefault(); }

    void SetBackend(std::unique_ptr<HapticsBackend> backend) { m_backend = std::move(backend); }
    // On a desktop: a connected game controller's rumble, else nothing (and one log line).
    void UseDesktop();
    HapticsBackend& backend() { return *m_backend; }
    RecordingHaptics* recording() { return dynamic_cast<RecordingHaptics*>(m_backend.get()); }

private:
    Engine& m_engine;
    std::unique_ptr<HapticsBackend> m_backend;
};

}  // namespace engine
