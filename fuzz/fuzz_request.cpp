// What a request carries, after the HTTP layer: a form body and query values, decoded, then the
// endpoint rules with their field decryption, over a database in memory. Every answer is a reply;
// nothing throws.
#include <cstdlib>
#include <memory>

#include "FuzzInput.h"
#include "engine/net/Cipher.h"
#include "service/Endpoints.h"
#include "service/FormCodec.h"
#include "service/SqliteStorage.h"

using namespace tsubaro::service;

namespace {

constexpr const char* kPhrase = "Tb6RkJ2eQp3Lw8Ns";
const engine::Cipher::Iv kIv = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 22, 33, 44, 55, 66};
constexpr const char* kScripts[] = {
    "set_score.php",        "set_player_tag.php", "get_ranking.php",       "suggest_name.php",
    "get_app_url.php",      "get_credits.php",    "TBX_sendVibration.php", "get_current_season.php",
    "season_top_image.jpg", "missing.php"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SqliteStorage storage(":memory:");
    static Endpoints endpoints(storage, kPhrase, kIv);
    if (size < 2) return 0;
    // First byte: the script and whether the harness encrypts the field values, so that the
    // rules behind the decryption are reached too. Then the query, a line break, the form body.
    const uint8_t head = data[0];
    const std::string_view rest = AsText(data + 1, size - 1);
    const size_t split = rest.find('\n');
    const std::string_view query = rest.substr(0, split);
    const std::string_view body = split == std::string_view::npos ? "" : rest.substr(split + 1);

    Request request;
    request.script = kScripts[(head & 0x0F) % std::size(kScripts)];
    request.method = (head & 0x10) ? "GET" : "POST";
    auto queryFields = ParseForm(query);
    auto form = ParseForm(body);
    if (PercentDecode(query, false).has_value() != PercentDecode(query, true).has_value()) {
        std::abort();
    }
    if (!form || !queryFields) return 0;
    if (head & 0x20) {
        for (auto& field : *form)
            field.second = engine::Cipher::Encrypt(kPhrase, kIv, field.second);
    }
    // A form that is encoded again reads back the same.
    std::string encoded;
    for (const auto& [name, value] : *form) {
        if (!encoded.empty()) encoded += '&';
        encoded += PercentEncode(name) + "=" + PercentEncode(value);
    }
    const auto again = ParseForm(encoded);
    if (!again) std::abort();
    if (*again != *form) std::abort();

    request.query = std::move(*queryFields);
    request.form = std::move(*form);
    const Reply reply = endpoints.Handle(request);
    if (reply.status < 200 || reply.status >= 600) std::abort();
    return 0;
}
