#pragma once

#include <string>

namespace tsubaro::service {

struct PemPair {
    std::string certPem, keyPem;
};

// A fresh P-256 key and a self-signed certificate for 127.0.0.1 and localhost, valid ten years.
PemPair MakeSelfSignedCert();

}  // namespace tsubaro::service
