#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Texture;

enum class HttpMethod { Get, PostForm };

// What becomes of the reply body.
enum class HttpBody { Text, Image, Discard };

// Form fields in the order the caller adds them.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// One exchange: no retries, no custom headers; the client's time limits (HttpTimeouts) bound it.
struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    HttpBody body = HttpBody::Text;
    std::string url{};
    FormFields form{};  // PostForm only
    // The most of the body taken in, 0 for the client's limit (HttpLimits). A longer body is a
    // network error; with keepHead it is cut there instead and the transfer ends early, so a
    // caller that shows only the start of a text never holds the rest.
    std::size_t maxBodyBytes = 0;
    bool keepHead = false;
};

struct HttpResult {
    bool networkError = false;  // no connection, name, TLS or transfer failure, or too large
    bool httpError = false;     // a status of 400 or more
    long status = 0;
    std::string text;                // the reply body as received, never trimmed
    bool cut = false;                // keepHead: the body went on past what text holds
    std::string error;               // why it failed, for the debug log
    std::shared_ptr<Texture> image;  // HttpBody::Image, when answered
    bool answered() const { return !networkError && !httpError; }
};

// Everything but the unreserved characters (A-Z a-z 0-9 - . _ ~) as %XX, so a Base64 '+'
// arrives as '+' and a space as a space.
std::string PercentEncode(std::string_view value);
// "application/x-www-form-urlencoded": name=value pairs joined by '&', in the given order.
std::string FormEncode(const FormFields& fields);

}  // namespace engine
