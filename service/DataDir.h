#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tsubaro::service {

// What the service keeps in its data directory, besides the database: the cipher's pass phrase
// and IV ("secrets.json") and the self-signed certificate ("tls/cert.pem", "tls/key.pem"). Each
// is created once, exclusively, with mode 0600, and never rewritten.
struct Secrets {
    std::string passPhrase;  // 16 ASCII letters and digits
    std::array<uint8_t, 16> iv{};
};

struct TlsFiles {
    std::filesystem::path cert, key;
    std::string certPem, keyPem;
};

class DataDir {
public:
    explicit DataDir(std::filesystem::path dir);

    const std::filesystem::path& Path() const { return m_dir; }
    std::filesystem::path Database() const { return m_dir / "service.db"; }
    std::filesystem::path ClientFile() const { return m_dir / "client.json"; }
    std::filesystem::path WebFile() const { return m_dir / "web.json"; }

    // Made on first use; a concurrent first use by another process ends with the same values.
    Secrets LoadOrCreateSecrets() const;
    TlsFiles LoadOrCreateCertificate() const;

    // The game's settings: url_root, pass_phrase, cipher_iv (32 hex digits) and ca_file.
    void WriteClientFile(const std::string& urlRoot, const Secrets& secrets,
                         const std::string& caFile) const;
    // Where a browser opens the game and the ranking page: play_url and ranking_url.
    void WriteWebFile(const std::string& urlRoot) const;

private:
    std::filesystem::path m_dir;
};

// Writes `bytes` to `target` with mode 0600 through a temporary file: readers see the old file or
// the whole new one. With `exclusive`, an existing target wins and false comes back.
bool WriteFileAtomically(const std::filesystem::path& target, const std::string& bytes,
                         bool exclusive);
std::string ReadFile(const std::filesystem::path& file);

std::string GeneratePassPhrase();

// The installed web build: "web" in the first data root (as the game finds its own data) that
// holds web/index.html, else in the first data root, so that a missing build names a path.
std::filesystem::path InstalledWebFolder();

// `pass_phrase` and `cipher_iv` from a JSON file: secrets.json, or a client.json that several
// processes share. Throws naming the file, never the values.
Secrets LoadSecrets(const std::filesystem::path& file);

}  // namespace tsubaro::service
