#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The payload cipher's primitives: AES-256-CBC with PKCS#7 padding, a SHA-256 key and standard
// Base64. Free of the engine core and of SDL, so the web service links it too.
class Cipher {
public:
    using Key = std::array<uint8_t, 32>;
    using Iv = std::array<uint8_t, 16>;

    static Key Sha256(std::string_view bytes);

    // Always a whole number of blocks, one more than the data needs.
    static std::string EncryptAes256Cbc(const Key& key, const Iv& iv, std::string_view plain);
    // Empty when the bytes are not whole blocks or the padding is wrong.
    static std::optional<std::string> DecryptAes256Cbc(const Key& key, const Iv& iv,
                                                       std::string_view cipher);

    // Standard alphabet, "=" padding, no line breaks.
    static std::string ToBase64(std::string_view bytes);
    // Skips space, tab, carriage return and line feed anywhere; empty on anything else invalid.
    static std::optional<std::string> FromBase64(std::string_view text);

    static bool IsValidUtf8(std::string_view bytes);

    // Base64 of AES(SHA-256(passPhrase)) of the text.
    static std::string Encrypt(std::string_view passPhrase, const Iv& iv, std::string_view text);
    // The inverse; empty when the text is no such ciphertext or its plain text is not UTF-8.
    static std::optional<std::string> Decrypt(std::string_view passPhrase, const Iv& iv,
                                              std::string_view cipherText);

    // 32 hex digits, either case; empty when malformed.
    static std::optional<Iv> IvFromHex(std::string_view hex);
    static std::string ToHex(std::string_view bytes);
};

}  // namespace engine
