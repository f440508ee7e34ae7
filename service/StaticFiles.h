#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "service/Endpoints.h"

namespace tsubaro::service {

// The browser build's folder, served as it is: a file's media type from its name, its .br or
// .gz beside it when the client takes that coding, revalidation by ETag, and never a file
// outside the folder (no "..", no dotfile, no link that leads out).
class StaticFiles {
public:
    // A folder that is not there serves nothing: every file is "not found".
    explicit StaticFiles(const std::filesystem::path& folder);
    ~StaticFiles();
    StaticFiles(const StaticFiles&) = delete;
    StaticFiles& operator=(const StaticFiles&) = delete;

    bool Present() const { return m_dir >= 0; }

    // `path` is the part of the request's path under the folder, "" for its index page.
    Reply Serve(const Request& request, std::string_view path) const;

    // What the game's page may do: run its own script files (no inline script, no eval) and
    // its wasm, fetch only its own origin. Its inline style sheet is allowed: the folder is ours
    // and holds no outside input.
    static constexpr std::string_view kPolicy =
        "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; "
        "img-src 'self' data: blob:; media-src 'self' blob:; style-src 'self' 'unsafe-inline'; "
        "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

    // The media type served for a file name.
    static std::string_view MediaType(std::string_view name);
    // Whether a name carries its content's hash (a piece of 8 or more hex digits, e.g.
    // "game.3f9a01c2.wasm"), so that it never changes under that name.
    static bool ContentHashed(std::string_view name);
    // The codings of ours that an Accept-Encoding header takes, the preferred first: "br",
    // "gzip", both or none.
    static std::vector<std::string_view> AcceptedCodings(std::string_view acceptEncoding);

private:
    int m_dir = -1;
};

// A header value that is a comma-separated list of entity tags matches `etag` (weakly, as
// If-None-Match compares), or is "*".
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);

// The headers every page of the service carries: its policy, no sniffing, no referrer.
void AddPageHeaders(Reply& reply, std::string_view policy);

}  // namespace tsubaro::service
