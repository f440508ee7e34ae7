/*
 * Keeps one pass phrase and IV for the whole process and runs the payload cipher with them.
 * Configure must come before either string call, which otherwise throws std::logic_error; calling
 * it again replaces both values for later calls.
 */
#include "online/Encryptor.h"

#include <mutex>
#include <optional>

#include "engine/net/Cipher.h"

namespace Velmora::Tsubaro {

namespace {

struct Settings {
    std::mutex mutex;
    std::optional<std::string> passPhrase;
    std::array<uint8_t, 16> iv{};
};

Settings& State() {
    static Settings settings;
    return settings;
}

// Copies the pair under one lock, so a concurrent Configure can't mix an old phrase with a new IV,
// and the cipher then runs without holding the mutex.
std::pair<std::string, std::array<uint8_t, 16>> Current() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.passPhrase) throw std::logic_error("Encryptor: not configured");
    return {*s.passPhrase, s.iv};
}

}  // namespace

void Encryptor::Configure(std::string passPhrase, std::array<uint8_t, 16> iv) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.passPhrase = std::move(passPhrase);
    s.iv = iv;
}

bool Encryptor::IsConfigured() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.passPhrase.has_value();
}

std::string Encryptor::EncryptString(std::string_view plainText) {
    const auto [phrase, iv] = Current();
    return engine::Cipher::Encrypt(phrase, iv, plainText);
}

std::string Encryptor::DecryptString(std::string_view cipherText) {
    const auto [phrase, iv] = Current();
    auto plain = engine::Cipher::Decrypt(phrase, iv, cipherText);
    // An empty result becomes DecryptError, distinct from the logic_error for a missing
    // configuration.
    if (!plain) throw DecryptError("DecryptString: not a valid ciphertext");
    return std::move(*plain);
}

}  // namespace Velmora::Tsubaro
