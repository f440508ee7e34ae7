#pragma once

#include <stdexcept>
#include <string>

namespace tsubaro::service {

// TLS 1.2 and 1.3 only, AEAD ciphers with forward secrecy, the server's order.
inline constexpr const char* kDefaultTlsPriorities =
    "SECURE192:+SECURE128:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-CIPHER-ALL:+AES-256-GCM:"
    "+CHACHA20-POLY1305:+AES-128-GCM:-MAC-ALL:+AEAD:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA:"
    "%SERVER_PRECEDENCE";

// A setting the service cannot start with.
class SettingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws SettingError naming where GnuTLS stopped understanding the string.
void CheckTlsPriorities(const std::string& priorities);

}  // namespace tsubaro::service
