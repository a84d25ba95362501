/*
 * Makes a throwaway TLS identity with OpenSSL: an elliptic-curve key, an X.509 certificate signed
 * with that same key, and a PEM file of each. The signature covers the names, dates and
 * extensions, so all of them are set before signing. A step that goes through Check ends in an
 * exception when it fails, and the smart pointers then free the key and the certificate. The
 * folder is left to the caller to remove.
 */
#include "tests/common/TestCertificate.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace testing_support {
namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate stands as both issuer and subject, since it signs itself.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "an extension");
    Check(X509_add_ext(cert, extension, -1) == 1, "adding an extension");
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

void Write(const std::filesystem::path& file, const std::function<int(FILE*)>& write) {
    FILE* out = std::fopen(file.c_str(), "wb");
    Check(out != nullptr, "opening a PEM file");
    // The result is kept until the file is closed, so a failed write does not leave it open when
    // Check throws.
    const int ok = write(out);
    std::fclose(out);
    Check(ok == 1, "writing a PEM file");
}

}  // namespace

TestCertificate MakeTestCertificate() {
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation");
    Cert cert(X509_new());
    Check(cert != nullptr, "X509_new");
    // Versions count from zero: 2 means X.509 v3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    std::random_device device;
    // The mask keeps 31 bits, so the serial number cannot turn negative where long has 32.
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(device() & 0x7fffffff));
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 60 * 60);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    // X509_sign returns the signature's length, not 1, on success.
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

    TestCertificate made;
    made.folder = std::filesystem::temp_directory_path() /
                  ("tessaroo-cert-" + std::to_string(device()) + "-" + std::to_string(device()));
    std::filesystem::create_directories(made.folder);
    made.certFile = made.folder / "cert.pem";
    made.keyFile = made.folder / "key.pem";
    Write(made.certFile, [&](FILE* out) { return PEM_write_X509(out, cert.get()); });
    Write(made.keyFile, [&](FILE* out) {
        return PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return made;
}

}  // namespace testing_support
