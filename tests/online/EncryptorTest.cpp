/*
 * Checks that the online layer's string encryption gives the same base64 text as the openssl
 * command for one key and IV, decrypts back to its input, and throws on damaged input. The phrase
 * and IV are set on Encryptor as a class, not on an object, so the fixture sets them again before
 * each case and a case may change them freely. One list of texts feeds both the comparison with
 * the command and a pinned digest, which covers builds that cannot start the command.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/net/Cipher.h"
#include "online/Encryptor.h"
// The browser build runs these cases under node, where no child process starts: the case
// against the openssl command is the native build's.
#ifndef __EMSCRIPTEN__
#include "support/ChildProcess.h"
#endif

namespace {

using Velmora::Tsubaro::DecryptError;
using Velmora::Tsubaro::Encryptor;
namespace fs = std::filesystem;

constexpr const char* kPhrase = "Qp3Lw8NsTb6RkJ2e";
constexpr const char* kIvHex = "a1b2c3d4e5f60718293a4b5c6d7e8f90";

class EncryptorTest : public ::testing::Test {
protected:
    // The process id and case name keep parallel runs from sharing the "in" and "out" files. The
    // IV is dereferenced unchecked, so kIvHex has to stay well-formed hex.
    void SetUp() override {
        Encryptor::Configure(kPhrase, *engine::Cipher::IvFromHex(kIvHex));
        m_dir = fs::temp_directory_path() /
                ("tsubaro-encryptor-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The command gets a raw key through -K, not a phrase, so the phrase is hashed here: 32 bytes
    // of SHA-256, 64 hex digits. The comparison holds only while Encryptor derives its key the
    // same way.
    static std::string KeyHex() {
        const auto key = engine::Cipher::Sha256(kPhrase);
        return engine::Cipher::ToHex({reinterpret_cast<const char*>(key.data()), key.size()});
    }

#ifndef __EMSCRIPTEN__
    // Runs `openssl enc` on `input`; empty when it fails.
    std::optional<std::string> OpenSsl(const std::string& input, bool decrypt) {
        const fs::path in = m_dir / "in", out = m_dir / "out";
        // The unnamed stream closes at the end of this statement, so the input is fully on disk
        // before the child opens it.
        std::ofstream(in, std::ios::binary) << input;
        std::vector<std::string> args = {"openssl", "enc"};
        if (decrypt) args.push_back("-d");
        // With -A the base64 is a single line in both directions; without it openssl would wrap
        // its output and the texts would differ.
        args.insert(args.end(), {"-aes-256-cbc", "-K", KeyHex(), "-iv", kIvHex, "-base64", "-A",
                                 "-in", in.string(), "-out", out.string()});
        test_support::ChildProcess openssl("openssl enc", args,
                                           {{}, test_support::Stream::ToNull(), {}, {}});
        // A failure is nullopt rather than "", because "" is the right answer when the empty text
        // is decrypted.
        if (openssl.Wait(std::chrono::seconds(60)).code != 0) return std::nullopt;
        std::ifstream file(out, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
#endif

    fs::path m_dir;
};

// The lengths sit around the 16-byte AES block. Padding always adds at least one byte, so 15 bytes
// fill one block while 16 and 17 both take two.
std::vector<std::pair<std::string, std::string>> Texts() {
    std::string megabyte;
    for (size_t i = 0; megabyte.size() < (1u << 20); ++i)
        megabyte += "ninja " + std::to_string(i) + " ";
    // The loop may stop partway past the limit; the cut makes the text exactly 1048576 bytes, a
    // whole number of blocks.
    megabyte.resize(1u << 20);
    return {
        {"empty", ""},
        {"15 bytes", std::string(15, 'x')},
        {"16 bytes", "0123456789abcdef"},
        {"17 bytes", "0123456789abcdefg"},
        {"accented", "Ñandú, pingüino, á é í ó ú ç"},
        {"emoji", "🥷 vs 侍 🌸"},
        {"1 MB", megabyte},
    };
}

#ifndef __EMSCRIPTEN__
TEST_F(EncryptorTest, AgreesWithOpenSslBothWays) {
    for (const auto& [name, text] : Texts()) {
        const std::string ours = Encryptor::EncryptString(text);
        auto theirs = OpenSsl(text, false);
        ASSERT_TRUE(theirs) << name;
        EXPECT_EQ(ours, *theirs) << name;
        EXPECT_EQ(OpenSsl(ours, true), std::optional<std::string>(text)) << name;
        EXPECT_EQ(Encryptor::DecryptString(*theirs), text) << name;
        EXPECT_EQ(ours.find('\n'), std::string::npos) << name;
    }
}
#endif

// The texts' ciphertexts, pinned: the browser build, which has no openssl command to ask, gives
// these bytes only if it gives the command's.
TEST_F(EncryptorTest, CiphertextsAreTheSameBytesInEveryBuild) {
    std::string all;
    for (const auto& [name, text] : Texts()) {
        const std::string ours = Encryptor::EncryptString(text);
        EXPECT_EQ(Encryptor::DecryptString(ours), text) << name;
        // Base64 has no newline of its own, so it marks where each ciphertext ends. Changing a
        // text, their order, the phrase or the IV changes the digest below.
        all += ours + "\n";
    }
    const auto digest = engine::Cipher::Sha256(all);
    EXPECT_EQ(engine::Cipher::ToHex({reinterpret_cast<const char*>(digest.data()), digest.size()}),
              "e4ef23492baa0432601bc6dd79670ca8aa2bac23e91cced91790252f89685b31");
}

TEST_F(EncryptorTest, DecryptStringThrowsAndNeverReturnsPartText) {
    // These 29 bytes pad to 32, which is 44 base64 characters. Cut to 40 or 24 characters they
    // decode to 30 or 18 bytes, neither a whole number of blocks.
    const std::string good = Encryptor::EncryptString("a text of more than one block");
    for (const std::string& bad :
         {std::string("<!DOCTYPE html><html>error</html>"), std::string(),
          good.substr(0, good.size() - 4), good.substr(0, 24), std::string("%%%%")}) {
        EXPECT_THROW(Encryptor::DecryptString(bad), DecryptError) << bad;
    }
    // Line ends after the base64 are tolerated, unlike the damage above.
    EXPECT_EQ(Encryptor::DecryptString(good + "\r\n"), "a text of more than one block");
}

TEST_F(EncryptorTest, SameTextSameCiphertextAndTheConfigurationDecides) {
    EXPECT_TRUE(Encryptor::IsConfigured());
    const std::string first = Encryptor::EncryptString("Wolf");
    EXPECT_EQ(first, Encryptor::EncryptString("Wolf"));
    // The IV stays the same, so the phrase alone accounts for the different ciphertext.
    Encryptor::Configure("Zz9Yy8Xx7Ww6Vv5U", *engine::Cipher::IvFromHex(kIvHex));
    EXPECT_NE(Encryptor::EncryptString("Wolf"), first);
    EXPECT_THROW(Encryptor::DecryptString(first), DecryptError);
}

}  // namespace
