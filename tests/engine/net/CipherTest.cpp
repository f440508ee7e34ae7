/*
 * Checks engine::Cipher against fixed answers for SHA-256, AES-256-CBC, Base64 and hex, and
 * against input it must refuse. Encrypt and Decrypt take a phrase whose SHA-256 is the AES key,
 * and carry the ciphertext as Base64. A refusal is std::nullopt, which keeps a failed decrypt
 * apart from a valid empty plain text. The shared phrase and IV keep the expected ciphertexts
 * fixed.
 */
#include <gtest/gtest.h>

#include "engine/net/Cipher.h"

namespace {

using engine::Cipher;

const Cipher::Iv kIv = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr const char* kPhrase = "Qp3Lw8NsTb6RkJ2e";

TEST(CipherTest, Sha256KnownAnswers) {
    const auto abc = Cipher::Sha256("abc");
    EXPECT_EQ(Cipher::ToHex({reinterpret_cast<const char*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const auto phrase = Cipher::Sha256(kPhrase);
    EXPECT_EQ(Cipher::ToHex({reinterpret_cast<const char*>(phrase.data()), phrase.size()}),
              "e866785d4c8486afedea5812d5e026c5907cf5b93b8329df6e89e7692c1e38a9");
}

// Vectors from `openssl enc -aes-256-cbc -K <sha256 of the phrase> -iv 000102..0f -base64 -A`.
TEST(CipherTest, EncryptKnownAnswers) {
    const struct {
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"", "uaDAD3eXRQmLbBnbkYC6rw=="},
        {"Wolf", "TA/uRAeAV4+HDR4Fys5fuA=="},
        {"1200,Wolf", "ni1X89RVz+ZD+2WOKM1HIw=="},
        {"0123456789abcdef", "CdxCNUjqj9KcudZkmIWpSTyIRvTpsJHFYLdHf5jJMwE="},
        {"Señor Ñandú á", "t5sxlNMN/h7R0DAAIrI66GthBFG3p8YwdKECPvhC+Xg="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cipher::Encrypt(kPhrase, kIv, c.plain), c.cipher) << c.plain;
        EXPECT_EQ(Cipher::Decrypt(kPhrase, kIv, c.cipher), std::optional<std::string>(c.plain));
    }
}

TEST(CipherTest, Base64RoundTripsAndRefusesBrokenText) {
    // The last string states its size because it starts with a zero byte, which would otherwise
    // end it at length 0.
    for (std::string bytes :
         {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
          std::string("foob"), std::string("\0\xff\x10", 3)}) {
        EXPECT_EQ(Cipher::FromBase64(Cipher::ToBase64(bytes)), bytes);
    }
    EXPECT_EQ(Cipher::ToBase64("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Cipher::FromBase64(" Zm9v\r\nYm\tFy \n"), std::optional<std::string>("foobar"));
    for (const char* bad :
         {"Zm9", "Zm9vY", "Zm=v", "Z===", "Zg==Zg==", "Zm9v!", "Zm9v-_", "Zg=", "<html>"}) {
        EXPECT_EQ(Cipher::FromBase64(bad), std::nullopt) << bad;
    }
}

TEST(CipherTest, DecryptRefusesWhatIsNoCiphertext) {
    const std::string good = Cipher::Encrypt(kPhrase, kIv, "0123456789abcdef");
    // The bytes after the first are zero. In CBC the IV changes only the first block, so this case
    // needs a one-block text: "Wolf" is padded with twelve 0x0c bytes, and the last two come out
    // as 0x0c^14 = 0x02 and 0x0c^15 = 0x03, which is no valid padding.
    const Cipher::Iv otherIv = {1};
    const struct {
        const char* name;
        std::string text;
        std::string phrase;
        Cipher::Iv iv;
    } cases[] = {
        {"html page", "<html><body>Not found</body></html>", kPhrase, kIv},
        {"empty text", "", kPhrase, kIv},
        {"partial block", Cipher::ToBase64(std::string(15, 'x')), kPhrase, kIv},
        {"truncated", good.substr(0, 24), kPhrase, kIv},  // first block only: bad padding
        {"wrong phrase", good, "Qp3Lw8NsTb6RkJ2f", kIv},
        {"wrong iv", Cipher::Encrypt(kPhrase, kIv, "Wolf"), kPhrase, otherIv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cipher::Decrypt(c.phrase, c.iv, c.text), std::nullopt) << c.name;
    }
    // A trailing line break is white space, skipped.
    EXPECT_EQ(Cipher::Decrypt(kPhrase, kIv, good + "\n"),
              std::optional<std::string>("0123456789abcdef"));
}

TEST(CipherTest, DecryptRefusesPlainTextThatIsNotUtf8) {
    // The key and IV are right and the padding is good, so the lone 0xe9 byte is the one reason
    // left to refuse.
    const std::string invalid =
        Cipher::ToBase64(Cipher::EncryptAes256Cbc(Cipher::Sha256(kPhrase), kIv, "caf\xe9"));
    EXPECT_EQ(Cipher::Decrypt(kPhrase, kIv, invalid), std::nullopt);
}

TEST(CipherTest, Utf8Validation) {
    EXPECT_TRUE(Cipher::IsValidUtf8("plain á € 🥷"));
    // In order: two overlong forms of '/', the surrogate U+D800, U+110000 just past the last code
    // point, a euro sign cut short, a stray continuation byte, and a byte UTF-8 never uses.
    for (const char* bad : {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                            "\xe2\x82", "\x80", "a\xff"}) {
        EXPECT_FALSE(Cipher::IsValidUtf8(bad)) << bad;
    }
}

TEST(CipherTest, CiphertextSizeIsOneBlockMoreThanTheDataNeeds) {
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u}) {
        const auto bytes =
            Cipher::EncryptAes256Cbc(Cipher::Sha256(kPhrase), kIv, std::string(n, 'a'));
        // Padding adds 1 to 16 bytes, so 15 bytes give 16 but 16 give 32. In Base64 those are 24
        // and 44 characters.
        EXPECT_EQ(bytes.size(), 16 * (n / 16 + 1)) << n;
    }
    EXPECT_EQ(Cipher::Encrypt(kPhrase, kIv, "").size(), 24u);
    EXPECT_EQ(Cipher::Encrypt(kPhrase, kIv, std::string(16, 'a')).size(), 44u);
}

TEST(CipherTest, IvFromHex) {
    EXPECT_EQ(Cipher::IvFromHex("000102030405060708090A0b0c0d0e0f"), kIv);
    // One digit short, then a full 32 with a last character that is not hex.
    EXPECT_EQ(Cipher::IvFromHex("000102030405060708090a0b0c0d0e0"), std::nullopt);
    EXPECT_EQ(Cipher::IvFromHex("000102030405060708090a0b0c0d0e0g"), std::nullopt);
}

}  // namespace
