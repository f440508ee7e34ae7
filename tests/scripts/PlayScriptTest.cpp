/*
 * Runs the play command in a PlayTree of its own and judges how it starts, shares, replaces and
 * stops the web service. Each test joins kHelpers to a bash scenario, Run returns what the
 * scenario printed, and the expectations look for the words it echoed. The scenarios start plays
 * in the background, wait until a game process exists under them, signal that game, and then probe
 * the service by the pid read from service.pid.
 */
#include <gtest/gtest.h>

#include <string>

#include "PlayTree.h"

using play_test::kHelpers;
using play_test::PlayTree;

// The second play starts once client.json has content and the first game runs, so it meets a
// service that is already up. The owner's game is ended first and the service probed straight
// after wait, then the sharer's game. The last probe polls, as the service may take a moment to
// go.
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
    // Both waits print a line starting with "no " when they give up, so one search covers them.
    // Other echoes in this scenario must keep clear of that text.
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

// SIGKILL to the play command and its game leaves neither a chance to clean up, which is how the
// service comes to be orphaned.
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
    // Checked first, because without a surviving service the second play would have nothing to
    // replace.
    EXPECT_NE(out.find("crashed: service left"), std::string::npos) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    EXPECT_NE(out.find("replacing the web service left over from an earlier run"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("old service still there"), std::string::npos) << out;
    EXPECT_EQ(out.find("a service still there"), std::string::npos) << out;
}

// The sharing play runs in the foreground to its end, so the probe after it sees the state its own
// cleanup left.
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
