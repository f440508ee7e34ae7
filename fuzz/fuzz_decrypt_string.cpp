// Ciphertexts from the network: DecryptString refuses them with DecryptError or gives UTF-8.
#include <cstdlib>

#include "FuzzInput.h"
#include "engine/net/Cipher.h"
#include "online/Encryptor.h"

using Velmora::Tsubaro::DecryptError;
using Velmora::Tsubaro::Encryptor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool configured = [] {
        Encryptor::Configure("Tb6RkJ2eQp3Lw8Ns",
                             {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 22, 33, 44, 55, 66});
        return true;
    }();
    (void)configured;
    const std::string_view text = AsText(data, size);
    try {
        const std::string plain = Encryptor::DecryptString(text);
        if (!engine::Cipher::IsValidUtf8(plain)) std::abort();
        // What decrypts must come back from its own encryption.
        if (Encryptor::DecryptString(Encryptor::EncryptString(plain)) != plain) std::abort();
    } catch (const DecryptError&) {
    }
    // The same bytes as a plain text go through the cipher and back unchanged.
    if (engine::Cipher::IsValidUtf8(text) &&
        Encryptor::DecryptString(Encryptor::EncryptString(text)) != text) {
        std::abort();
    }
    return 0;
}
