#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

// Records lifecycle callbacks into a shared journal as "name:Callback".
struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    int Count(const std::string& s) const {
        int n = 0;
        for (auto& l : lines) n += l == s;
        return n;
    }
};

// A fresh engine per test: class-wide state and data assets reset, an in-memory store,
// seeded randomness, the fixed 1/60 s frame step, and the log captured instead of printed.
class TestWorld : public ::testing::Test {
protected:
    TestWorld() {
        engine::ClassState::ResetAll();
        engine::Assets::Clear();
        engine::Debug::SetConsole(false);
        engine::EngineConfig c;
        c.seed = 12345;
        eng = std::make_unique<engine::Engine>(c);
    }
    ~TestWorld() override {
        eng.reset();
        engine::ClassState::ResetAll();
        engine::Assets::Clear();
        engine::Debug::SetConsole(true);
    }
    engine::GameObject* Make(const std::string& name, engine::GameObject* parent = nullptr) {
        return eng->CreateObject(name, parent);
    }
    void Frames(int n) { eng->StepFrames(n); }

    Journal j;  // outlives the engine: teardown callbacks still write to it
    engine::Debug::Capture log;
    std::unique_ptr<engine::Engine> eng;
};
