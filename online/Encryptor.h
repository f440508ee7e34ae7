#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmora::Tsubaro {

// Raised when a text is no ciphertext of ours; it ends the routine that asked.
class DecryptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The payload cipher shared with the web service. Class-wide: the pass phrase and the IV come
// from the config once, before the first request.
class Encryptor {
public:
    Encryptor() = delete;

    static void Configure(std::string passPhrase, std::array<uint8_t, 16> iv);
    static bool IsConfigured();

    static std::string EncryptString(std::string_view plainText);
    // Throws DecryptError: not Base64, not whole blocks, bad padding or not UTF-8.
    static std::string DecryptString(std::string_view cipherText);
};

}  // namespace Velmora::Tsubaro
