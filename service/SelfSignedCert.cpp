/*
 * Builds a certificate for local TLS with OpenSSL and returns it with its key as PEM text. The key
 * comes first, then the certificate fields, the extensions and the signature, and last the two PEM
 * texts. Smart pointers free the main OpenSSL objects, and Check turns a failed step into an
 * exception.
 */
#include "service/SelfSignedCert.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace tsubaro::service {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

// The certificate is passed as both issuer and subject, since it signs itself.
void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    const int ok = X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is freed before the check can throw.
    X509_EXTENSION_free(ext);
    Check(ok == 1, "add extension");
}

// The BIO owns the buffer, which has no closing NUL, so it is copied by length.
std::string ToPem(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(n));
}

}  // namespace

PemPair MakeSelfSignedCert() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");

    CertPtr cert(X509_new());
    Check(cert != nullptr, "new");
    // X.509 counts versions from 0, so 2 means v3, which extensions require.
    Check(X509_set_version(cert.get(), 2) == 1, "version");
    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit lets the serial fit 16 bytes as a positive number: a first byte of 0xF3
    // becomes 0x73.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    Check(bn != nullptr && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr,
          "serial");
    BN_free(bn);
    // One minute back, so a client whose clock is slightly behind still accepts it.
    Check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60) != nullptr, "not before");
    Check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600) != nullptr,
          "not after");
    Check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tsubaro"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Copies the subject, so both of its entries must be in place by now.
    Check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
    // Its own trust anchor: the game names this file as its CA.
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    // The hash is taken from the public key, which must be set before this.
    AddExtension(cert.get(), NID_subject_key_identifier, "hash");
    // TLS clients match the host against these names, so another address would be refused.
    AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Signing comes last: a later change would break the signature. Success returns the
    // signature's length.
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

    BioPtr certBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    Check(certBio && keyBio, "bio");
    Check(PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "write cert");
    // No cipher is given, so the key text is unencrypted and must be kept secret.
    Check(PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                   nullptr) == 1,
          "write key");
    return {ToPem(certBio.get()), ToPem(keyBio.get())};
}

}  // namespace tsubaro::service
