/*
 * Checks the service's data directory on the real file system: secrets and certificate are created
 * once even when several starts race, files are replaced whole, and permissions stay tight. Each
 * test has a directory of its own, which the fixture clears but doesn't create, because making it
 * is part of what DataDir does.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "service/DataDir.h"

namespace service_test {
namespace {

namespace fs = std::filesystem;
using namespace tsubaro::service;

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs out of each other's directories.
        m_dir = fs::temp_directory_path() /
                ("tsubaro-datadir-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static unsigned Mode(const fs::path& p) {
        // Zeroed first, so a missing path reads as mode 0 and fails the comparison. The mask
        // leaves just the permission bits.
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }

    fs::path m_dir;
};

TEST_F(DataDirTest, RacingFirstStartsAgreeOnOneSetOfSecrets) {
    constexpr int kRacers = 8;
    std::vector<Secrets> seen(kRacers);
    std::vector<std::string> certs(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        // Each thread opens its own DataDir, as separate processes would, so they can agree only
        // through the files. The index is copied because the loop goes on changing it.
        racers.emplace_back([&, i] {
            DataDir dir(m_dir);
            seen[i] = dir.LoadOrCreateSecrets();
            certs[i] = dir.LoadOrCreateCertificate().certPem;
        });
    }
    for (auto& r : racers) r.join();
    for (int i = 1; i < kRacers; ++i) {
        EXPECT_EQ(seen[i].passPhrase, seen[0].passPhrase);
        EXPECT_EQ(seen[i].iv, seen[0].iv);
        EXPECT_EQ(certs[i], certs[0]);
    }
    EXPECT_TRUE(std::regex_match(seen[0].passPhrase, std::regex("[A-Za-z0-9]{16}")));
    EXPECT_EQ(Mode(m_dir), 0700u);
    EXPECT_EQ(Mode(m_dir / "secrets.json"), 0600u);
    EXPECT_EQ(Mode(m_dir / "tls" / "cert.pem"), 0600u);
    // No temporary files are left behind.
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        // Looks at the top level only, not inside tls.
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

TEST_F(DataDirTest, ClientFileIsReplacedWhole) {
    DataDir dir(m_dir);
    const Secrets secrets = dir.LoadOrCreateSecrets();
    dir.WriteClientFile("https://127.0.0.1:1/", secrets, "/ca.pem");
    dir.WriteClientFile("https://127.0.0.1:2/", secrets, "/ca.pem");
    EXPECT_EQ(Mode(dir.ClientFile()), 0600u);
    // Parsing would fail if the second write had left remains of the first. The port in url_root,
    // 2 and not 1, shows which write won.
    const auto json = nlohmann::json::parse(ReadFile(dir.ClientFile()));
    EXPECT_EQ(json["url_root"], "https://127.0.0.1:2/");
    EXPECT_EQ(json["pass_phrase"], secrets.passPhrase);
    EXPECT_EQ(json["ca_file"], "/ca.pem");
    // 16 bytes of IV written as hex make 32 characters.
    EXPECT_EQ(json["cipher_iv"].get<std::string>().size(), 32u);
}

TEST_F(DataDirTest, MalformedSecretsAreAnErrorThatShowsNoValue) {
    DataDir dir(m_dir);
    // The last argument asks for an exclusive write. It succeeds here because the file doesn't
    // exist yet, and is refused at the end of the test.
    ASSERT_TRUE(WriteFileAtomically(
        m_dir / "secrets.json", R"({"pass_phrase":"Hidden1234567890","cipher_iv":"xyz"})", true));
    try {
        dir.LoadOrCreateSecrets();
        FAIL() << "accepted a malformed IV";
    } catch (const std::runtime_error& e) {
        // The message may end up in a log, so it must not quote the phrase stored next to the bad
        // IV.
        EXPECT_EQ(std::string(e.what()).find("Hidden"), std::string::npos);
    }
    // An existing file is never overwritten by an exclusive write.
    EXPECT_FALSE(WriteFileAtomically(m_dir / "secrets.json", "{}", true));
}

TEST_F(DataDirTest, GivenFolderKeepsItsMode) {
    // The umask can narrow the mode at creation, so chmod sets it exactly. A directory that
    // DataDir makes itself gets 0700 instead.
    fs::create_directories(m_dir);
    ::chmod(m_dir.c_str(), 0755);
    DataDir dir(m_dir);
    EXPECT_EQ(Mode(m_dir), 0755u);
}

}  // namespace
}  // namespace service_test
