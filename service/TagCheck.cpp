/*
 * Decides whether a player's tag may be used, and makes and checks the salted hashes that stand in
 * for install keys. CheckTag runs its cheap byte rules first and hands the tag to the game's
 * filter only when they pass; the first rule broken gives the reason. HashInstallKey and
 * InstallKeyMatches share one digest routine, so a key matches only when it is hashed again under
 * the stored salt. Nothing here keeps state between calls.
 */
#include "service/TagCheck.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "online/tags/TagFilter.h"

namespace tsubaro::service {

namespace {

using Velmora::Tsubaro::TagFilter;
using Velmora::Tsubaro::TagVerdict;

// Accepted falls through to the empty text, since the caller asks for a reason only after a
// refusal.
std::string Reason(const Velmora::Tsubaro::TagCheck& check) {
    switch (check.verdict) {
        case TagVerdict::Empty:
            return "empty tag";
        case TagVerdict::ForbiddenCharacter:
            return "a character outside the tag alphabet";
        case TagVerdict::ReservedName:
            return "reserved name";
        case TagVerdict::OffensiveWord:
            return "offensive word";
        case TagVerdict::Accepted:
            break;
    }
    return "";
}

// The game's own filter, character check included: the tag dialog runs it before every
// registration, and only its alphabet keeps ";" and quotes out of the ranking reply's rows.
std::optional<TagRefusal> GameTagFilter(std::string_view tag) {
    const auto check = TagFilter::Standard().Check(tag, TagFilter::Characters::Checked);
    if (check.accepted()) return std::nullopt;
    return TagRefusal{Reason(check)};
}

constexpr size_t kSaltBytes = 16;

// Returns the 32 raw digest bytes, not hex. The salt goes in before the key; changing that order
// would make every stored hash stop matching.
std::string Sha256(std::string_view salt, std::string_view key) {
    std::string digest(32, '\0');
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The && chain stops at the first failure, a null context included, so the free below runs on
    // every path before the throw.
    const bool done =
        ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
        EVP_DigestUpdate(ctx, salt.data(), salt.size()) == 1 &&
        EVP_DigestUpdate(ctx, key.data(), key.size()) == 1 &&
        EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char*>(digest.data()), nullptr) == 1;
    EVP_MD_CTX_free(ctx);
    if (!done) throw std::runtime_error("SHA-256 failed");
    return digest;
}

}  // namespace

// Upper-case hex is refused as well, so one key has one spelling and therefore one hash per salt.
bool IsInstallKey(std::string_view key) {
    if (key.size() != 64) return false;
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

KeyHash HashInstallKey(std::string_view key) {
    std::string salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) !=
        1) {
        throw std::runtime_error("no random bytes");
    }
    // Two calls with the same key give different hashes because the salt differs, so hashes can't
    // be compared with each other directly.
    std::string hash = Sha256(salt, key);
    return KeyHash{std::move(salt), std::move(hash)};
}

bool InstallKeyMatches(const KeyHash& stored, std::string_view key) {
    const std::string hash = Sha256(stored.salt, key);
    // The sizes are compared first because CRYPTO_memcmp reads hash.size() bytes from both sides;
    // a stored hash of another length is simply no match.
    return stored.hash.size() == hash.size() &&
           CRYPTO_memcmp(stored.hash.data(), hash.data(), hash.size()) == 0;
}

std::optional<TagRefusal> CheckTag(std::string_view tag) {
    if (tag.empty()) return TagRefusal{"empty tag"};
    // The limit counts bytes, not characters: 42 characters of three bytes each (126) fit, 43
    // (129) do not.
    if (tag.size() > kMaxTagBytes) return TagRefusal{"tag too long"};
    // The bytes must be unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
    // and refused as control characters.
    for (unsigned char c : tag) {
        // ";" separates the ranking rows: a tag holding one would break every board.
        if (c == ';') return TagRefusal{"tag holds a semicolon"};
        if (c < 0x20 || c == 0x7F) return TagRefusal{"tag holds a control character"};
    }
    return GameTagFilter(tag);
}

}  // namespace tsubaro::service
