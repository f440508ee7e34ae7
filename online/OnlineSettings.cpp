/*
 * Turns the game config into checked settings for the web service, or into none when online
 * features must stay off. FromConfig goes through the required keys, then the optional ones, and
 * gives a result only if every check passed. Current does this on first use with the game's own
 * config and keeps the outcome, good or bad, until the class state is reset.
 */
#include "online/OnlineSettings.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "framework/config/GameConfig.h"

namespace Velmora::Tsubaro {

namespace {
// Two levels of empty: a null pointer means the config was not read yet, an empty optional inside
// means it was read and gave no settings. A refusal is therefore remembered and not logged again
// at each call.
std::unique_ptr<std::optional<OnlineSettings>> s_current;
engine::ClassState::Registrar s_reset{[] { s_current.reset(); }};

bool IsAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool GoodUrlRoot(const std::string& url) {
    const bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!scheme || url.size() > 2048 || url.back() != '/') return false;
    const std::size_t host = url.find("://") + 3;
    if (host >= url.size() - 1 || url[host] == '/') return false;
    for (unsigned char c : url)
        if (c <= ' ' || c >= 0x7F || c == '?' || c == '#') return false;
    return true;
}

// Seconds as plain decimal digits ("5", "0.5"), more than none and at most an hour.
bool ReadSeconds(const std::string& text, double& seconds) {
    // Signs, exponents and spaces fail the digit loop, so strtod sees only digits with at most one
    // inner point. "0.0" gets through the loop and is refused by the range.
    if (text.empty() || text.size() > 16) return false;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
    }
    if (text.front() == '.' || text.back() == '.') return false;
    seconds = std::strtod(text.c_str(), nullptr);
    return seconds > 0 && seconds <= 3600;
}

// Logs the key and the expected form but not the value found, which keeps a malformed pass phrase
// out of the log.
void Refuse(const std::string& key, const std::string& expected, bool missing) {
    engine::Debug::LogWarning("Online features off: the config key \"" + key + "\" is " +
                              (missing ? "missing" : "malformed (expected " + expected + ")"));
}
}  // namespace

std::optional<OnlineSettings> OnlineSettings::FromConfig(const Velmora_Utils::GameConfig& config) {
    // A config with none of the online keys is an ordinary offline setup and gets a plain log
    // line. A single one of them is enough to make every missing required key a warning.
    bool any = false;
    for (const std::string& key : Velmora_Utils::GameConfig::OnlineKeys()) any |= config.Has(key);
    if (!any) {
        engine::Debug::Log("Online features off: the config names no web service");
        return std::nullopt;
    }
    OnlineSettings s;
    bool ok = true;
    // Notes a failure in ok and carries on, so one run reports all the bad keys and not just the
    // first.
    auto check = [&](const std::string& key, const std::string& expected, auto good) {
        if (!config.Has(key)) {
            Refuse(key, expected, true);
            ok = false;
            return std::string();
        }
        std::string value = config.Get(key);
        if (!good(value)) {
            Refuse(key, expected, false);
            ok = false;
        }
        return value;
    };
    s.urlRoot = check("url_root", "an http or https address ending in \"/\"", GoodUrlRoot);
    s.passPhrase = check("pass_phrase", "16 ASCII letters and digits", [](const std::string& v) {
        if (v.size() != 16) return false;
        for (char c : v)
            if (!IsAlnum(c)) return false;
        return true;
    });
    std::string iv = check("cipher_iv", "32 hex digits", [](const std::string& v) {
        if (v.size() != 32) return false;
        for (char c : v)
            if (HexValue(c) < 0) return false;
        return true;
    });
    // Only after the checks is iv known to hold 32 hex digits, which the indexes up to 31 rely on.
    // Each pair makes one byte, high digit first: "a3" gives 10 * 16 + 3 = 163.
    if (ok)
        for (std::size_t i = 0; i < 16; ++i)
            s.iv[i] = static_cast<std::uint8_t>(HexValue(iv[2 * i]) * 16 + HexValue(iv[2 * i + 1]));
    if (config.Has("ca_file")) {  // empty: the system's store
        s.caFile = config.Get("ca_file");
        // With the error code, a path that can't be examined counts as no regular file instead of
        // throwing.
        std::error_code ec;
        if (!s.caFile.empty() && !std::filesystem::is_regular_file(s.caFile, ec)) {
            Refuse("ca_file", "the path of a certificate file", false);
            ok = false;
        }
    }
    // Pairs each optional key with the field it fills; an absent key leaves that field at its
    // default.
    const std::pair<const char*, double engine::HttpTimeouts::*> limits[] = {
        {"http_connect_timeout_s", &engine::HttpTimeouts::connectSeconds},
        {"http_stall_timeout_s", &engine::HttpTimeouts::stallSeconds},
        {"http_timeout_s", &engine::HttpTimeouts::totalSeconds},
    };
    for (const auto& [key, field] : limits) {
        if (!config.Has(key)) continue;
        if (!ReadSeconds(config.Get(key), s.timeouts.*field)) {
            Refuse(key, "seconds, more than 0 and at most 3600", false);
            ok = false;
        }
    }
    if (!ok) return std::nullopt;
    return s;
}

const std::optional<OnlineSettings>& OnlineSettings::Current() {
    if (!s_current) {
        std::optional<OnlineSettings> s;
        // An exception while loading or reading the config ends as "no settings" with a warning,
        // so callers have just the empty optional to handle.
        try {
            s = FromConfig(Velmora_Utils::GameConfig::Game());
        } catch (const std::exception& e) {
            engine::Debug::LogWarning(std::string("Online features off: ") + e.what());
        }
        s_current = std::make_unique<std::optional<OnlineSettings>>(std::move(s));
    }
    return *s_current;
}

}  // namespace Velmora::Tsubaro
