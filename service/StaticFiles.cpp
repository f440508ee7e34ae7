/*
 * Answers GET and HEAD requests for files under one folder, which the object holds as a directory
 * descriptor for its whole life. Serve turns the request path into a name, screens it by its words
 * and opens it relative to that descriptor, so the kernel has the last say on links. It then looks
 * for a usable compressed copy, derives the entity tag from the file chosen, and ends in a 304 or
 * a reply carrying that open file. The parsing and naming helpers keep no state, and Serve changes
 * no member.
 */
#include "service/StaticFiles.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <memory>
#include <optional>
#include <utility>

#include "service/Log.h"

namespace tsubaro::service {

namespace {

// The count must equal the number of rows. A larger one still compiles and leaves pairs with an
// empty ending, which MediaType would match for any non-empty name that reaches them, returning an
// empty type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kMediaTypes = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".wasm", "application/wasm"},
    {".data", "application/octet-stream"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".css", "text/css; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".webp", "image/webp"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".ogg", "audio/ogg"},
    {".wav", "audio/wav"},
    {".mp3", "audio/mpeg"},
    {".xml", "application/xml"},
}};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A path under the folder that cannot leave it by its words alone: every segment a name, none
// empty, none starting with a dot (which also rules out "." and ".."). The kernel then keeps
// links inside.
bool PlainPath(std::string_view path) {
    if (path.empty()) return false;
    size_t at = 0;
    // The bound includes size() so that a trailing slash yields one more, empty segment: for "a/"
    // the second round starts at 2, the size, and is refused. Without that slash the last step
    // sets at to size() + 1 and the loop ends.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(at, end - at);
        if (segment.empty() || segment.front() == '.') return false;
        at = end + 1;
    }
    return true;
}

// A descriptor with the fstat result taken from it, so size and time describe the very file that
// was opened. It has no destructor: whoever receives one must close fd or hand it on.
struct Opened {
    int fd = -1;
    struct stat info {};
};

// Opens a regular file beneath the folder; links may point within it, never out of it.
std::optional<Opened> OpenBeneath(int dir, const std::string& path) {
    open_how how{};
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG check below
    // then turns such a file away.
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
    if (fd < 0) {
        if (errno == ENOSYS) {
            log::Write(log::Level::Error, "no openat2",
                       "this kernel has no openat2 (Linux 5.6): the web build is not served");
        }
        // A missing file, a link that leads out and a denied permission look alike to the caller:
        // Serve answers 404, or goes on to the next coding when it was trying a coded copy.
        return std::nullopt;
    }
    Opened opened{static_cast<int>(fd), {}};
    if (::fstat(opened.fd, &opened.info) != 0 || !S_ISREG(opened.info.st_mode)) {
        ::close(opened.fd);
        return std::nullopt;
    }
    return opened;
}

int64_t MtimeNs(const struct stat& info) {
    return int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
}

Reply Plain(int status, std::string body) {
    Reply reply{status, "text/plain; charset=utf-8", std::move(body)};
    AddPageHeaders(reply, StaticFiles::kPolicy);
    return reply;
}

}  // namespace

void AddPageHeaders(Reply& reply, std::string_view policy) {
    reply.headers.emplace_back("Content-Security-Policy", std::string(policy));
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
}

bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag) {
    const auto opaque = [](std::string_view tag) {
        if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        return tag;
    };
    size_t at = 0;
    while (at <= ifNoneMatch.size()) {
        size_t end = ifNoneMatch.find(',', at);
        if (end == std::string_view::npos) end = ifNoneMatch.size();
        const std::string_view item = Trim(ifNoneMatch.substr(at, end - at));
        // The list is split at every comma, so the tags built in Serve must never contain one.
        // Dropping W/ on both sides lets a tag that a proxy weakened still match.
        if (item == "*" || (!item.empty() && opaque(item) == opaque(etag))) return true;
        at = end + 1;
    }
    return false;
}

std::string_view StaticFiles::MediaType(std::string_view name) {
    for (const auto& [ending, type] : kMediaTypes) {
        if (name.size() > ending.size() &&
            SameWord(name.substr(name.size() - ending.size()), ending)) {
            return type;
        }
    }
    return "application/octet-stream";
}

bool StaticFiles::ContentHashed(std::string_view name) {
    if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    // Pieces between separators, past the first: "3f9a01c2" in "game.3f9a01c2.js".
    size_t at = name.find_first_of(".-_");
    while (at != std::string_view::npos) {
        const size_t end = name.find_first_of(".-_", at + 1);
        const std::string_view piece = name.substr(
            at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
        // The digit is required so that a plain word spelled with a to f, such as "feedface", does
        // not pass for a hash and get cached for a year. Upper-case digits do not count.
        bool hex = piece.size() >= 8, digit = false;
        for (const char c : piece) {
            digit = digit || (c >= '0' && c <= '9');
            hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        }
        if (hex && digit) return true;
        at = end;
    }
    return false;
}

std::vector<std::string_view> StaticFiles::AcceptedCodings(std::string_view acceptEncoding) {
    // Each coding's q-value; one that is not named takes "*"'s, and q=0 refuses.
    double br = -1, gzip = -1, any = -1;
    size_t at = 0;
    while (at <= acceptEncoding.size()) {
        size_t end = acceptEncoding.find(',', at);
        if (end == std::string_view::npos) end = acceptEncoding.size();
        std::string_view item = acceptEncoding.substr(at, end - at);
        at = end + 1;
        double q = 1;
        const size_t semicolon = item.find(';');
        if (semicolon != std::string_view::npos) {
            std::string_view params = item.substr(semicolon + 1);
            item = item.substr(0, semicolon);
            while (!params.empty()) {
                const size_t next = params.find(';');
                const std::string_view param = Trim(params.substr(0, next));
                params =
                    next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
                if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
                    const std::string_view value = param.substr(2);
                    double parsed = 0;
                    const auto [ptr, ec] =
                        std::from_chars(value.data(), value.data() + value.size(), parsed);
                    // A q that is not wholly a number counts as 0, so a malformed weight costs the
                    // client that coding and nothing else.
                    q = ec == std::errc() && ptr == value.data() + value.size() ? parsed : 0;
                }
            }
        }
        item = Trim(item);
        if (SameWord(item, "br")) br = q;
        if (SameWord(item, "gzip") || SameWord(item, "x-gzip")) gzip = q;
        if (item == "*") any = q;
    }
    // -1 means not named. With "br;q=0, *;q=0.5", br stays 0 and is refused while gzip takes 0.5;
    // without "*" an unnamed coding stays negative and is left out below.
    if (br < 0) br = any;
    if (gzip < 0) gzip = any;
    std::vector<std::string_view> codings;
    if (br > 0) codings.push_back("br");
    // gzip goes first only when strictly preferred; on a tie br stays ahead.
    if (gzip > 0) codings.insert(gzip > br ? codings.begin() : codings.end(), "gzip");
    return codings;
}

StaticFiles::StaticFiles(const std::filesystem::path& folder) {
    // O_PATH gives a handle that serves only as the starting point for openat2. It stays on this
    // directory even if another is later renamed into its place. On failure m_dir is -1 and
    // Present() is false.
    m_dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

StaticFiles::~StaticFiles() {
    if (m_dir >= 0) ::close(m_dir);
}

Reply StaticFiles::Serve(const Request& request, std::string_view path) const {
    if (request.method != "GET" && request.method != "HEAD") {
        Reply reply = Plain(405, "method not allowed");
        reply.headers.emplace_back("Allow", "GET, HEAD");
        return reply;
    }
    std::string name(path);
    if (name.empty() || name.back() == '/') name += "index.html";
    if (!Present() || !PlainPath(name)) return Plain(404, "not found");
    auto file = OpenBeneath(m_dir, name);
    if (!file) return Plain(404, "not found");
    auto body = std::make_shared<FileBody>(file->fd, static_cast<uint64_t>(file->info.st_size));

    // A coded copy beside it, unless it is older than the file (left from an earlier build; the
    // tools keep the file's time, brotli only to the second).
    std::string_view coding;
    struct stat served = file->info;
    for (const std::string_view candidate : AcceptedCodings(request.acceptEncoding)) {
        const auto coded = OpenBeneath(m_dir, name + (candidate == "br" ? ".br" : ".gz"));
        if (!coded) continue;
        // Whole seconds only: a file from 100.7 s accepts a copy from 100.0 s but not one from
        // 99.9 s.
        if (coded->info.st_mtim.tv_sec < file->info.st_mtim.tv_sec) {
            ::close(coded->fd);
            continue;
        }
        body = std::make_shared<FileBody>(coded->fd, static_cast<uint64_t>(coded->info.st_size));
        // body, served and coding must change together, since the tag and Content-Encoding have to
        // describe the bytes sent.
        served = coded->info;
        coding = candidate;
        break;
    }

    // Each coding is its own representation, so it has its own tag.
    const std::string etag = fmt::format("\"{:x}-{:x}{}{}\"", served.st_size, MtimeNs(served),
                                         coding.empty() ? "" : "-", coding);
    Reply reply;
    AddPageHeaders(reply, kPolicy);
    reply.headers.emplace_back("ETag", etag);
    // Sent with the uncoded file too, or a shared cache could hand one client's coding to another
    // that cannot read it.
    reply.headers.emplace_back("Vary", "Accept-Encoding");
    reply.headers.emplace_back(
        "Cache-Control", ContentHashed(name) ? "public, max-age=31536000, immutable" : "no-cache");
    // Tested after the headers above, so a 304 carries the same tag and caching rules as the full
    // reply.
    if (!request.ifNoneMatch.empty() && EtagMatches(request.ifNoneMatch, etag)) {
        reply.status = 304;
        reply.contentType.clear();
        return reply;
    }
    // Taken from the requested name, not the copy's: "app.js" sent from "app.js.br" is still
    // text/javascript.
    reply.contentType = std::string(MediaType(name));
    if (!coding.empty()) reply.headers.emplace_back("Content-Encoding", std::string(coding));
    reply.file = std::move(body);
    return reply;
}

}  // namespace tsubaro::service
