/*
 * Parses a GnuTLS priority string once and drops the result, so that a bad setting is reported at
 * start and not when a connection needs it.
 */
#include "service/TlsPriorities.h"

#include <fmt/format.h>
#include <gnutls/gnutls.h>

namespace tsubaro::service {

void CheckTlsPriorities(const std::string& priorities) {
    gnutls_priority_t cache = nullptr;
    const char* stop = nullptr;
    const int result = gnutls_priority_init(&cache, priorities.c_str(), &stop);
    if (result == GNUTLS_E_SUCCESS) {
        gnutls_priority_deinit(cache);
        return;
    }
    // Only a syntax error has a useful position: `stop` then points at the part of the string that
    // was not understood.
    if (result == GNUTLS_E_INVALID_REQUEST && stop) {
        throw SettingError(fmt::format("bad TLS priority string at \"{}\"", stop));
    }
    throw SettingError(fmt::format("bad TLS priority string: {}", gnutls_strerror(result)));
}

}  // namespace tsubaro::service
