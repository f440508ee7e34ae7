/*
 * Turns text into Base64 AES-256-CBC ciphertext under a pass phrase and back, with the hex, Base64
 * and UTF-8 helpers this needs. Encrypt hashes the phrase into a key, encrypts, then encodes;
 * Decrypt undoes these steps in reverse and stops at the first that refuses. Both directions run
 * through RunCipher, and no state is kept between calls. Malformed input to the decoding functions
 * comes back as nullopt, while a failure to set up OpenSSL throws, so a caller of Decrypt can
 * still see an exception.
 */
#include "engine/net/Cipher.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>

namespace engine {

namespace {

// Lets CtxPtr free the OpenSSL context on every way out of RunCipher, throws included.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives a character's index in kAlphabet, so the two must change together: 'a' is 26, '0' is 52.
// Anything else gives -1; FromBase64 deals with '=' before it calls this.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsSkippedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Runs one whole EVP pass; false when the final step refuses (bad padding, partial block).
bool RunCipher(bool encrypt, const Cipher::Key& key, const Cipher::Iv& iv, std::string_view in,
               std::string& out) {
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1) {
        throw std::runtime_error("cipher: EVP init failed");
    }
    // Padding adds at most one 16-byte block, so this holds whatever the pass writes. Encrypting
    // 20 bytes makes room for 36: the update writes 16, the final step 16 more, and the last
    // resize trims to 32.
    out.resize(in.size() + 16);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    size_t written = 0;
    // EVP counts in int; feed large texts in slices.
    constexpr size_t kSlice = 1 << 30;
    for (size_t at = 0; at < in.size(); at += kSlice) {
        const size_t n = std::min(kSlice, in.size() - at);
        int len = 0;
        if (EVP_CipherUpdate(ctx.get(), dst + written, &len,
                             reinterpret_cast<const unsigned char*>(in.data() + at),
                             static_cast<int>(n)) != 1) {
            return false;
        }
        written += static_cast<size_t>(len);
    }
    int len = 0;
    // When encrypting, this writes the padded last block, even for empty input, which the loop
    // skips. When decrypting, it checks and strips the padding.
    if (EVP_CipherFinal_ex(ctx.get(), dst + written, &len) != 1) return false;
    written += static_cast<size_t>(len);
    out.resize(written);
    return true;
}

}  // namespace

Cipher::Key Cipher::Sha256(std::string_view bytes) {
    Key key{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key.data());
    return key;
}

std::string Cipher::EncryptAes256Cbc(const Key& key, const Iv& iv, std::string_view plain) {
    std::string out;
    if (!RunCipher(true, key, iv, plain, out)) throw std::runtime_error("cipher: encrypt failed");
    return out;
}

std::optional<std::string> Cipher::DecryptAes256Cbc(const Key& key, const Iv& iv,
                                                    std::string_view cipher) {
    // Padded CBC output is never empty and is always whole blocks, so other lengths are refused
    // before OpenSSL is called.
    if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
    std::string out;
    if (!RunCipher(false, key, iv, cipher, out)) {
        // Leave nothing of a failed pass behind.
        std::fill(out.begin(), out.end(), '\0');
        return std::nullopt;
    }
    return out;
}

std::string Cipher::ToBase64(std::string_view bytes) {
    std::string out;
    // Four symbols per three bytes, rounded up: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One leftover byte needs two symbols: 'M' (0x4D) becomes 0x4D0000, whose top two sextets are
    // 19 and 16, giving "TQ==".
    if (rest == 1) {
        const uint32_t v = p[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> Cipher::FromBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int count = 0;    // symbols in the current quantum
    int padding = 0;  // "=" seen; only more "=" and spaces may follow
    for (char c : text) {
        if (IsSkippedSpace(c)) continue;
        if (c == '=') {
            // A byte needs at least two symbols, so '=' fits only in third or fourth place. This
            // also refuses a further '=' after the last quantum, when count is back at 0.
            if (count < 2) return std::nullopt;
            ++padding;
            ++count;
            // Padding shifts in zero bits, so the data bytes sit at the same places as in a full
            // quantum.
            acc <<= 6;
        } else {
            const int v = Base64Value(c);
            if (v < 0 || padding > 0) return std::nullopt;
            acc = (acc << 6) | static_cast<uint32_t>(v);
            ++count;
        }
        if (count == 4) {
            // For "TQ==" acc is 0x4D0000 and padding is 2, so only 0x4D comes out.
            out += static_cast<char>((acc >> 16) & 0xFF);
            if (padding < 2) out += static_cast<char>((acc >> 8) & 0xFF);
            if (padding < 1) out += static_cast<char>(acc & 0xFF);
            acc = 0;
            count = 0;
            if (padding > 0) padding = 3;  // the quantum that carried "=" is the last
        }
    }
    // A quantum cut short, such as "TQ" without its padding, is refused.
    if (count != 0) return std::nullopt;
    return out;
}

bool Cipher::IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t cp = 0;
        // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 only values past
        // U+10FFFF. They end in the refusal below, as does a stray continuation byte.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence takes extra + 1 bytes. The subtraction cannot wrap, because i < n here.
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC takes cp from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string Cipher::Encrypt(std::string_view passPhrase, const Iv& iv, std::string_view text) {
    return ToBase64(EncryptAes256Cbc(Sha256(passPhrase), iv, text));
}

std::optional<std::string> Cipher::Decrypt(std::string_view passPhrase, const Iv& iv,
                                           std::string_view cipherText) {
    auto bytes = FromBase64(cipherText);
    if (!bytes) return std::nullopt;
    auto plain = DecryptAes256Cbc(Sha256(passPhrase), iv, *bytes);
    // The UTF-8 test turns down bytes that pass the padding check yet are not text.
    if (!plain || !IsValidUtf8(*plain)) return std::nullopt;
    return plain;
}

std::optional<Cipher::Iv> Cipher::IvFromHex(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Iv iv{};
    for (size_t i = 0; i < 16; ++i) {
        const int hi = nibble(hex[2 * i]);
        const int lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The digits "4f" make 4 << 4 | 15 = 79.
        iv[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return iv;
}

std::string Cipher::ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Read as unsigned, since a negative char would index before the start of kDigits.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

}  // namespace engine
