// The menu's season dialog: shown only with its picture, and a store button that opens only
// web addresses, the editor's until the service names another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "OnlineGame.h"
#include "engine/device/UrlOpener.h"
#include "engine/net/LoopbackServer.h"
#include "online/seasons/SeasonDialogSetter.h"
#include "scenes/menu/SeasonDialog.h"

using namespace Velmora::Tsubaro;

namespace {
std::string Ok(const std::string& body, const std::string& type = "text/plain; charset=utf-8") {
    return LoopbackServer::Response(200, "OK", body, type);
}
std::string SeasonImage() {
    std::ifstream in(std::string(TSUBARO_SOURCE_DIR) + "/service/assets/season_top_image.jpg",
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
bool Asks(const std::string& request, const std::string& script) {
    return request.find("GET /" + script) != std::string::npos;
}
}  // namespace

class SeasonDialogTest : public OnlineGame {
protected:
    void SetUp() override { BuildSeason3(); }
    // This build is of season 3.
    void BuildSeason3() {
        assets().thisSeasonNumber.value = "3";
        assets().currentSeasonNumber.value = "3";
    }
    // NewRun clears the data assets, so the build's season has to be written again before the menu
    // is loaded. The ASSERT returns from this helper only; the calling test goes on.
    void NewRunFor(const std::string& urlRoot) {
        NewRun();
        ASSERT_TRUE(ConnectTo(urlRoot));
        BuildSeason3();
    }
    SeasonDialogSetter* Setter() { return eng->FindObjectOfType<SeasonDialogSetter>(); }
    engine::UrlOpener& opener() { return eng->GetService<engine::UrlOpener>(); }
    // The dialog is up and both of its requests have ended one way or the other.
    bool BothAnswered(const std::string& appUrl) {
        // The dialog showing stands for the picture, m_appURL for the store address. Shown is
        // tested first so that the setter is looked up only once the menu with its dialog is
        // there.
        return FramesUntil([&] { return Shown("SeasonDialog") && Setter()->m_appURL == appUrl; });
    }
};

TEST_F(SeasonDialogTest, UpdateOpensTheStoreAddressTheServiceNames) {
    ServiceProcess service("store");
    ASSERT_EQ(Admin(service, {"set-season", "4"}), 0);
    ASSERT_EQ(Admin(service, {"set-app-url", "", "https://example.org/tsubaro/latest"}), 0);
    ASSERT_TRUE(Connect(service));
    ASSERT_TRUE(ToMenu());
    ASSERT_TRUE(BothAnswered("https://example.org/tsubaro/latest")) << Lines();
    EXPECT_TRUE(Tap("SeasonDialogUpdate"));
    EXPECT_EQ(opener().opened(), std::vector<std::string>{"https://example.org/tsubaro/latest"});
}

// An address that is no web address (here one the service was given) is never opened.
TEST_F(SeasonDialogTest, UpdateRefusesAnAddressThatIsNotHttp) {
    ServiceProcess service("file");
    ASSERT_EQ(Admin(service, {"set-season", "4"}), 0);
    ASSERT_EQ(Admin(service, {"set-app-url", "", "file:///etc/passwd"}), 0);
    ASSERT_TRUE(Connect(service));
    ASSERT_TRUE(ToMenu());
    // The setter keeps the address just as the service sent it; the refusal comes at the press, in
    // OpenURL.
    ASSERT_TRUE(BothAnswered("file:///etc/passwd")) << Lines();
    EXPECT_TRUE(Tap("SeasonDialogUpdate"));
    EXPECT_TRUE(opener().opened().empty());
    EXPECT_TRUE(
        log.Contains("OpenURL: refused \"file:///etc/passwd\": not an http or https address",
                     engine::LogLevel::Warning));
}

// A picture that does not decode never reaches the service: the operator hears why, and
// players keep the picture it had.
TEST_F(SeasonDialogTest, APictureThatDoesNotDecodeIsRefusedAndTheOldOneStays) {
    ServiceProcess service("noimage");
    ASSERT_EQ(Admin(service, {"set-season", "4"}), 0);
    const std::string fake = service.dir().string() + "-fake.jpg";
    std::ofstream(fake, std::ios::binary) << "\xFF\xD8\xFF\xE0 not really a picture";
    std::filesystem::permissions(fake, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    EXPECT_NE(Admin(service, {"set-season-image", fake}), 0);
    std::filesystem::remove(fake);
    ASSERT_TRUE(Connect(service));
    ASSERT_TRUE(ToMenu());
    ASSERT_TRUE(FramesUntil([&] { return Shown("SeasonDialog"); })) << Lines();
    EXPECT_NE(eng->Find("TopImage", true)->GetComponent<engine::Image>()->texture, nullptr);
}

// Other replies that are no picture, from a service that misbehaves.
TEST_F(SeasonDialogTest, NoPictureNoDialog) {
    struct Case {
        const char* what;
        std::string reply;
    };
    const std::string image = SeasonImage();
    // An unreadable picture would turn the 404 and the cut-off case into empty bodies, and both
    // would pass without testing what they name.
    ASSERT_GT(image.size(), 1000u);
    const std::vector<Case> cases = {
        {"an HTML page with 200", Ok("<html><body>It works!</body></html>", "text/html")},
        {"a 404 with a picture", LoopbackServer::Response(404, "Not Found", image, "image/jpeg")},
        {"the first bytes of a picture", Ok(image.substr(0, 40), "image/jpeg")},
        {"an empty body", Ok("", "image/jpeg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server([&](const std::string& request) -> std::optional<std::string> {
            if (Asks(request, "get_current_season.php")) return Ok("4");
            if (Asks(request, "season_top_image.jpg")) return c.reply;
            return Ok("");
        });
        // The new run also empties the log; otherwise the wait below would be met at once by the
        // line of the case before.
        NewRunFor(server.Url(""));
        ASSERT_TRUE(ToMenu());
        ASSERT_TRUE(FramesUntil([&] {
            return Lines().find("season_top_image.jpg: ") != std::string::npos;
        })) << Lines();
        FramesFor(0.1);
        EXPECT_FALSE(Shown("SeasonDialog"));
    }
}

// The dialog may open before the store address arrives, and the address may never come: the
// button opens the editor's address until the service's is in.
TEST_F(SeasonDialogTest, UpdateOpensTheEditorsAddressUntilTheServiceAnswers) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the address fails" : "the address comes late");
        std::atomic<bool> answer{false};
        // Season and picture are answered at once, so the dialog can open while the store address
        // is held back until `answer` is set, or fails with a 500. Any other request gets no
        // reply.
        LoopbackServer server([&](const std::string& request) -> std::optional<std::string> {
            if (Asks(request, "get_current_season.php")) return Ok("4");
            if (Asks(request, "season_top_image.jpg")) return Ok(SeasonImage(), "image/jpeg");
            if (!Asks(request, "get_app_url.php?platform=")) return std::nullopt;
            if (fails) return LoopbackServer::Response(500, "Internal Server Error", "oops");
            while (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return Ok("https://example.org/late");
        });
        // Declared after the server and so destroyed before it: when an ASSERT leaves the loop
        // body early, the flag is still set and the handler's wait ends instead of spinning for
        // good.
        struct Release {
            std::atomic<bool>& flag;
            ~Release() { flag = true; }
        } release{answer};
        NewRunFor(server.Url(""));
        ASSERT_TRUE(ToMenu());
        ASSERT_TRUE(FramesUntil([&] { return Shown("SeasonDialog"); })) << Lines();
        if (fails) {
            // The press has to come after the failure was logged, or this case would only repeat
            // the one of the late address.
            ASSERT_TRUE(FramesUntil([&] {
                return Lines().find("get_app_url.php: HTTP/1.1 500") != std::string::npos;
            })) << Lines();
        }
        EXPECT_TRUE(Tap("SeasonDialogUpdate"));
        EXPECT_EQ(opener().opened(), std::vector<std::string>{tsubaro::menu::kStoreAddress});
        if (fails) continue;
        answer = true;
        // The address replaces the editor's in the dialog that is already open. The opener's list
        // goes on growing, so entry 0 is the editor's address and entry 1 the service's.
        ASSERT_TRUE(FramesUntil([&] { return Setter()->m_appURL == "https://example.org/late"; }));
        EXPECT_TRUE(Tap("SeasonDialogUpdate"));
        ASSERT_EQ(opener().opened().size(), 2u);
        EXPECT_EQ(opener().opened()[1], "https://example.org/late");
    }
}

// On a desktop the store address is asked with the empty platform word.
TEST(SeasonDialogSetterPlatform, ThePlatformWord) {
    // The word is not simply the name in lower case: Android becomes android, while iOS keeps its
    // capitals.
    EXPECT_EQ(SeasonDialogSetter::PlatformWord("Android"), "android");
    EXPECT_EQ(SeasonDialogSetter::PlatformWord("iOS"), "iOS");
    EXPECT_EQ(SeasonDialogSetter::PlatformWord("Linux"), "");
    EXPECT_EQ(SeasonDialogSetter::PlatformWord("Windows"), "");
}
