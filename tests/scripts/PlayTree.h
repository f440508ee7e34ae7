#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace play_test {

namespace fs = std::filesystem;

// The play command in a tree of its own: the real script, the built game and service in the
// places it runs them from, and nothing to install or build.
struct PlayTree {
    fs::path root;
    explicit PlayTree(const fs::path& in = ::testing::TempDir()) {
        root = in / ("tsubaro-play-" + std::to_string(::getpid()));
        fs::remove_all(root);
        const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
        fs::create_directories(root / "scripts");
        fs::create_directories(root / "build/release/app");
        fs::create_directories(root / "build/release/service");
        fs::create_directories(root / "bin");
        fs::copy_file(source / "scripts/play.sh", root / "scripts/play.sh");
        Stub(root / "scripts/install-deps.sh");
        Stub(root / "bin/cmake");
        fs::create_symlink(TSUBARO_BINARY, root / "build/release/app/tsubaro");
        fs::create_symlink(TSUBARO_SERVICE_BINARY, root / "build/release/service/tsubaro-service");
    }
    ~PlayTree() { fs::remove_all(root); }
    static void Stub(const fs::path& p) {
        std::ofstream(p) << "#!/bin/sh\nexit 0\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    // Runs a bash scenario in the tree; its standard output and error together.
    std::string Run(const std::string& scenario) const {
        return test_support::RunToEnd("a play.sh scenario", {"/bin/bash", Script(scenario)},
                                      std::chrono::seconds(120))
            .output;
    }
    // Starts one and leaves it running, its output thrown away.
    std::unique_ptr<test_support::ChildProcess> Start(const std::string& scenario) const {
        return std::make_unique<test_support::ChildProcess>(
            "a play.sh scenario", std::vector<std::string>{"/bin/bash", Script(scenario)},
            test_support::ChildOptions{
                test_support::Stream::ToNull(), test_support::Stream::ToNull(), {}, {}});
    }
    std::string Script(const std::string& scenario) const {
        const std::string script = (root / "scenario.sh").string();
        std::ofstream(script) << "set -u\ncd '" << root.string() << "'\nexport PATH='"
                              << (root / "bin").string() << "':$PATH XDG_DATA_HOME='"
                              << (root / "xdg").string()
                              << "' SDL_AUDIODRIVER=dummy\nunset DISPLAY WAYLAND_DISPLAY\n"
                              << scenario;
        return script;
    }
};

// Helpers of the scenarios: a long game, the game process of a play command, waiting.
inline constexpr const char* kHelpers = R"sh(
data=xdg/tsubaro/service
long() { exec scripts/play.sh --headless --autoplay perfect --max-turns 1000000 --seed "$1"; }
game_of() { pgrep -P "$1" -f build/release/app/tsubaro; }
wait_for() { for _ in $(seq 300); do eval "$1" && return 0; sleep 0.1; done; return 1; }
)sh";

}  // namespace play_test
