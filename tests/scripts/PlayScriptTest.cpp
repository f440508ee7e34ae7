#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// The play command in a tree of its own: the real script, the built game and service in the
// places it runs them from, and nothing to install or build.
struct PlayTree {
    fs::path root;
    PlayTree() {
        root = fs::path(::testing::TempDir()) / ("tsubaro-play-" + std::to_string(::getpid()));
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
        const std::string script = (root / "scenario.sh").string();
        std::ofstream(script) << "set -u\ncd '" << root.string() << "'\nexport PATH='"
                              << (root / "bin").string() << "':$PATH XDG_DATA_HOME='"
                              << (root / "xdg").string()
                              << "' SDL_AUDIODRIVER=dummy\nunset DISPLAY WAYLAND_DISPLAY\n"
                              << scenario;
        return test_support::RunToEnd("a play.sh scenario", {"/bin/bash", script},
                                      std::chrono::seconds(120))
            .output;
    }
};

// Helpers of the scenarios: a long game, the game process of a play command, waiting.
constexpr const char* kHelpers = R"sh(
data=xdg/tsubaro/service
long() { exec scripts/play.sh --headless --autoplay perfect --max-turns 1000000 --seed "$1"; }
game_of() { pgrep -P "$1" -f build/release/app/tsubaro; }
wait_for() { for _ in $(seq 300); do eval "$1" && return 0; sleep 0.1; done; return 1; }
)sh";

}  // namespace

TEST(PlayScript, TheServiceStaysForAGameSharingItUntilTheLastGameEnds) {
    PlayTree tree;
    const std::string out = tree.Run(std::string(kHelpers) + R"sh(
long 1 >o1 2>e1 & owner=$!
wait_for '[ -s $data/client.json ] && game_of $owner >/dev/null' || echo "no first game"
service=$(cat $data/service.pid)
long 2 >o2 2>e2 & sharer=$!
wait_for 'grep -q sharing e2 && game_of $sharer >/dev/null' || echo "no second game"
kill -TERM "$(game_of $owner)"; wait $owner
kill -0 "$service" 2>/dev/null && echo "first ended: service alive" || echo "first ended: service gone"
kill -TERM "$(game_of $sharer)"; wait $sharer
wait_for '! kill -0 $service 2>/dev/null' && echo "last ended: service stopped" || echo "last ended: service left"
)sh");
    EXPECT_NE(out.find("first ended: service alive"), std::string::npos) << out;
    EXPECT_NE(out.find("last ended: service stopped"), std::string::npos) << out;
    EXPECT_EQ(out.find("no "), std::string::npos) << out;
}

TEST(PlayScript, AGameAloneStopsItsServiceWhenItEnds) {
    PlayTree tree;
    const std::string out = tree.Run(std::string(kHelpers) + R"sh(
scripts/play.sh --headless --autoplay idle >o1 2>e1; echo "exit $?"
service=$(cat $data/service.pid 2>/dev/null)
[ -z "$service" ] && echo "no pid file left"
pgrep -f "tsubaro-service serve --data-dir $data" >/dev/null || echo "no service left"
)sh");
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    EXPECT_NE(out.find("no pid file left"), std::string::npos) << out;
    EXPECT_NE(out.find("no service left"), std::string::npos) << out;
}

TEST(PlayScript, AServiceLeftOverFromACrashIsReplaced) {
    PlayTree tree;
    const std::string out = tree.Run(std::string(kHelpers) + R"sh(
long 1 >o1 2>e1 & owner=$!
wait_for '[ -s $data/client.json ] && game_of $owner >/dev/null' || echo "no first game"
service=$(cat $data/service.pid)
game=$(game_of $owner)
kill -KILL $owner $game; wait $owner 2>/dev/null
kill -0 "$service" 2>/dev/null && echo "crashed: service left"
scripts/play.sh --headless --autoplay idle >o2 2>e2; echo "exit $?"
cat e2
kill -0 "$service" 2>/dev/null && echo "old service still there"
pgrep -f "tsubaro-service serve --data-dir $data" >/dev/null && echo "a service still there"
)sh");
    EXPECT_NE(out.find("crashed: service left"), std::string::npos) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    EXPECT_NE(out.find("replacing the web service left over from an earlier run"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("old service still there"), std::string::npos) << out;
    EXPECT_EQ(out.find("a service still there"), std::string::npos) << out;
}

TEST(PlayScript, AGameSharingTheServiceEndsAndLeavesItToTheOwner) {
    PlayTree tree;
    const std::string out = tree.Run(std::string(kHelpers) + R"sh(
long 1 >o1 2>e1 & owner=$!
wait_for '[ -s $data/client.json ] && game_of $owner >/dev/null' || echo "no first game"
service=$(cat $data/service.pid)
scripts/play.sh --headless --autoplay idle >o2 2>e2; echo "sharer exit $?"
kill -0 "$service" 2>/dev/null && echo "sharer ended: service alive"
kill -TERM "$(game_of $owner)"; wait $owner
wait_for '! kill -0 $service 2>/dev/null' && echo "owner ended: service stopped"
)sh");
    EXPECT_NE(out.find("sharer exit 0"), std::string::npos) << out;
    EXPECT_NE(out.find("sharer ended: service alive"), std::string::npos) << out;
    EXPECT_NE(out.find("owner ended: service stopped"), std::string::npos) << out;
    EXPECT_EQ(out.find("no "), std::string::npos) << out;
}
