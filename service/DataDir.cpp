/*
 * Creates and reads the service's own files so that a second process starting at the same moment
 * finds a complete file or none. WriteFileAtomically has WriteAll fill a uniquely named temporary
 * file beside the target, then links or renames it into place; the certificate pair gets the same
 * treatment as a whole folder. Both LoadOrCreate methods end by reading from the disk, so the
 * process that loses a race returns the winner's values and not its own.
 */
#include "service/DataDir.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/DataFolders.h"
#include "engine/net/Cipher.h"
#include "service/SelfSignedCert.h"

namespace tsubaro::service {

namespace fs = std::filesystem;

namespace {

// The reason in the message is whatever errno holds when this is called.
[[noreturn]] void Fail(const std::string& what, const fs::path& path) {
    throw std::runtime_error(fmt::format("{} {}: {}", what, path.string(), std::strerror(errno)));
}

// A new name in a folder is sure to outlast a crash only once the folder itself is synced.
// Failures are passed over, because WriteAll has already synced the contents.
void SyncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Eight random bytes become 16 hex digits, so that two processes writing the same target use
// different temporary names. Should they ever clash, O_EXCL or mkdir fails instead of mixing their
// contents.
std::string UniqueSuffix() {
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    return engine::Cipher::ToHex(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes));
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    // The mode is given at creation, so there is no moment in which other users could open the
    // file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot create", path);
    size_t done = 0;
    // write may take only a part of the bytes, so the loop goes on from `done`. A call that a
    // signal interrupted is made again.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            Fail("cannot write", path);
        }
        done += static_cast<size_t>(n);
    }
    // The sync has to come before the caller's link or rename, or a crash could leave the final
    // name on a file whose contents never reached the disk. close is checked as well, since it can
    // report a late write error.
    if (::fsync(fd) != 0 || ::close(fd) != 0) Fail("cannot write", path);
}

}  // namespace

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream out;
    // For an empty file this inserts nothing and sets only the fail bit of `out`; the result is
    // then an empty string.
    out << in.rdbuf();
    return out.str();
}

bool WriteFileAtomically(const fs::path& target, const std::string& bytes, bool exclusive) {
    // link and rename do not work across file systems, so the temporary file goes into the
    // target's own folder. A bare file name has an empty parent, which stands for the current
    // folder.
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const fs::path temp =
        dir / fmt::format(".{}.{}.tmp", target.filename().string(), UniqueSuffix());
    WriteAll(temp, bytes);
    // link gives the finished file a second name and unlink takes the temporary one away, while
    // the contents stay. rename instead replaces an existing target in one step.
    if (exclusive) {
        // link() refuses an existing name: whoever came first keeps the file.
        const int rc = ::link(temp.c_str(), target.c_str());
        // unlink may change errno, so the cause is kept here and put back before Fail reads it.
        const int error = errno;
        ::unlink(temp.c_str());
        if (rc != 0) {
            if (error == EEXIST) return false;
            errno = error;
            Fail("cannot create", target);
        }
    } else if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        Fail("cannot replace", target);
    }
    SyncDirectory(dir);
    return true;
}

std::string GeneratePassPhrase() {
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string phrase;
    // Runs until 16 characters are accepted: the byte 247 gives index 61, the '9', while 250 gives
    // nothing and another byte is drawn.
    while (phrase.size() < 16) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1) throw std::runtime_error("no random bytes");
        // 248 = 4 * 62: drop the rest so that every character is equally likely.
        if (byte < 248) phrase += kChars[byte % kChars.size()];
    }
    return phrase;
}

Secrets LoadSecrets(const fs::path& file) {
    // The last argument turns parse exceptions off, whose text can quote the input. Broken JSON
    // gives a value that is no object and ends in the throw below.
    const auto json = nlohmann::json::parse(ReadFile(file), nullptr, false);
    Secrets secrets;
    if (json.is_object() && json.contains("pass_phrase") && json["pass_phrase"].is_string() &&
        json.contains("cipher_iv") && json["cipher_iv"].is_string()) {
        secrets.passPhrase = json["pass_phrase"].get<std::string>();
        if (auto iv = engine::Cipher::IvFromHex(json["cipher_iv"].get<std::string>())) {
            secrets.iv = *iv;
            // An empty pass phrase counts as malformed, just like a missing field or an IV that
            // does not parse.
            if (!secrets.passPhrase.empty()) return secrets;
        }
    }
    // The values themselves never reach the message.
    throw std::runtime_error(file.string() + " is malformed");
}

DataDir::DataDir(fs::path dir) : m_dir(std::move(dir)) {
    // Only a folder of our own making is closed to others; a given one keeps its mode.
    if (fs::create_directories(m_dir)) ::chmod(m_dir.c_str(), 0700);
}

Secrets DataDir::LoadOrCreateSecrets() const {
    const fs::path file = m_dir / "secrets.json";
    if (!fs::exists(file)) {
        Secrets fresh;
        fresh.passPhrase = GeneratePassPhrase();
        if (RAND_bytes(fresh.iv.data(), static_cast<int>(fresh.iv.size())) != 1) {
            throw std::runtime_error("no random bytes");
        }
        const nlohmann::json json = {
            {"pass_phrase", fresh.passPhrase},
            {"cipher_iv", engine::Cipher::ToHex(std::string_view(
                              reinterpret_cast<const char*>(fresh.iv.data()), fresh.iv.size()))}};
        // The test for the file above only saves work; the exclusive write decides between two
        // first starts. Its result is not needed, because the line below reads whichever file won.
        WriteFileAtomically(file, json.dump(2) + "\n", true);
    }
    return LoadSecrets(file);
}

TlsFiles DataDir::LoadOrCreateCertificate() const {
    const fs::path dir = m_dir / "tls";
    TlsFiles files{dir / "cert.pem", dir / "key.pem", {}, {}};
    if (!fs::exists(dir)) {
        // Both files appear together: they are written into a private folder that is then
        // renamed into place, which fails if another process got there first.
        const fs::path temp = m_dir / fmt::format(".tls.{}.tmp", UniqueSuffix());
        if (::mkdir(temp.c_str(), 0700) != 0) Fail("cannot create", temp);
        const PemPair pair = MakeSelfSignedCert();
        WriteAll(temp / "cert.pem", pair.certPem);
        WriteAll(temp / "key.pem", pair.keyPem);
        // Puts both file names on the disk before the folder gets its final name, so that a crash
        // cannot leave that folder without one of them.
        SyncDirectory(temp);
        // A rename onto a folder that holds files fails, so the first pair stays and the later one
        // is removed. If the rename failed for another cause, ReadFile below throws for the
        // missing file.
        if (::rename(temp.c_str(), dir.c_str()) != 0) {
            std::error_code ignored;
            fs::remove_all(temp, ignored);
        }
        SyncDirectory(m_dir);
    }
    files.certPem = ReadFile(files.cert);
    files.keyPem = ReadFile(files.key);
    return files;
}

void DataDir::WriteClientFile(const std::string& urlRoot, const Secrets& secrets,
                              const std::string& caFile) const {
    const nlohmann::json json = {
        {"url_root", urlRoot},
        {"pass_phrase", secrets.passPhrase},
        {"cipher_iv", engine::Cipher::ToHex(std::string_view(
                          reinterpret_cast<const char*>(secrets.iv.data()), secrets.iv.size()))},
        {"ca_file", caFile}};
    // Unlike the secrets, this file is replaced on each call, since the address and the CA file
    // may have changed. It uses the same two names for the secrets, so LoadSecrets can read it
    // too.
    WriteFileAtomically(ClientFile(), json.dump(2) + "\n", false);
}

void DataDir::WriteWebFile(const std::string& urlRoot) const {
    // The parts are simply joined, so `urlRoot` has to end in a slash.
    const nlohmann::json json = {{"play_url", urlRoot + "play/"},
                                 {"ranking_url", urlRoot + "ranking"}};
    WriteFileAtomically(WebFile(), json.dump(2) + "\n", false);
}

fs::path InstalledWebFolder() {
    const std::vector<std::string> roots = engine::DataRootCandidates();
    for (const std::string& root : roots) {
        // With an error code, a root that cannot be read counts as one without the build, and the
        // search goes on instead of throwing.
        std::error_code ec;
        if (fs::is_regular_file(fs::path(root) / "web/index.html", ec))
            return fs::path(root) / "web";
    }
    return roots.empty() ? fs::path("share/tsubaro/web") : fs::path(roots.front()) / "web";
}

}  // namespace tsubaro::service
