// Which addresses may leave the game for the system's browser, and what a headless run keeps.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/device/UrlOpener.h"

class UrlOpenerTest : public TestWorld {
protected:
    engine::UrlOpener& opener() { return eng->GetService<engine::UrlOpener>(); }
};

TEST_F(UrlOpenerTest, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case {
        std::string url;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"https://play.google.com/store/apps/details?id=com.velmora.tsubaro", true},
        {"http://127.0.0.1:8080/latest", true},
        {"HTTPS://example.org/", true},  // the scheme's case does not matter
        {"", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"market://details?id=com.velmora.tsubaro", false},
        {"ftp://example.org/game.apk", false},
        {"https:/example.org", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--new-window", false},
        {" https://example.org/", false},
        {"example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opener().Clear();
        log.Clear();
        EXPECT_EQ(engine::OpenURL(c.url), c.opened);
        if (c.opened) {
            ASSERT_EQ(opener().opened().size(), 1u);
            EXPECT_EQ(opener().opened()[0], c.url);
        } else {
            EXPECT_TRUE(opener().opened().empty());
            ASSERT_EQ(log.entries().size(), 1u);
            EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Warning);
            EXPECT_NE(log.entries()[0].text.find("not an http or https address"),
                      std::string::npos);
        }
    }
}

// A refused address is logged as it came, but with its control characters written out and a
// long one cut, so that it cannot forge log lines.
TEST_F(UrlOpenerTest, ARefusedAddressCannotBendTheLog) {
    engine::OpenURL("file:///x\nOnline: fake line\x1b[2J");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text,
              "OpenURL: refused \"file:///x\\x0AOnline: fake line\\x1B[2J\": not an http or "
              "https address");
    log.Clear();
    engine::OpenURL("data:" + std::string(500, 'A'));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find("(505 bytes)"), std::string::npos);
    EXPECT_LT(log.entries()[0].text.size(), 220u);
}
