#pragma once
#include <chrono>
#include <thread>

#include "TestWorld.h"
#include "engine/core/Component.h"
#include "engine/net/HttpClient.h"

// A test engine whose frames also give the network a moment: steps the fixed frame until the
// condition holds or a generous bound passes (the bound only stops a broken test).
class NetWorld : public TestWorld {
protected:
    struct Host : engine::Component {};

    template <class F>
    bool FramesUntil(F&& done, double seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            eng->StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Frames for about this long, for the cases where nothing must happen.
    void FramesFor(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            eng->StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    engine::HttpClient& client() { return engine::HttpClient::Of(*eng); }
    Host* MakeHost(const std::string& name = "asker") { return Make(name)->AddComponent<Host>(); }
};
