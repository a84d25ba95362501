/*
 * Keeps a TLS certificate and its private key on disk, the certificate signed with that same key.
 * EnsureSelfSignedCertificate first asks StillGood whether the files can stay, and then writes
 * nothing. Otherwise it builds a P-256 key and a certificate in memory, adds the names from
 * AltNames and the CA mark, signs, and hands both to WritePem, key first.
 */
#include "tools/sandbox/SandboxCertificate.hpp"

#include "platform/Crypto.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace payment_sandbox {
namespace {

// Makes an OpenSSL free function part of the pointer type, so Key and Cert release their objects
// on each early return.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

bool StillGood(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
    std::error_code ignored;
    if (!std::filesystem::exists(keyFile, ignored)) return false;
    FILE* in = std::fopen(certFile.c_str(), "rb");
    if (!in) return false;
    Cert cert(PEM_read_X509(in, nullptr, nullptr, nullptr));
    std::fclose(in);
    if (!cert) return false;
    // A certificate with 20 hours left counts as used up, so one does not run out during a day's
    // session. X509_cmp_time answers 0 when it cannot read the time, and the test for above 0
    // turns that into a new certificate too.
    time_t tomorrow = time(nullptr) + 24 * 60 * 60;
    return X509_cmp_time(X509_get0_notAfter(cert.get()), &tomorrow) > 0;
}

bool AddExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is its own issuer, so it is passed as both issuer and subject.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) return false;
    // X509_add_ext stores a copy, so the local extension is freed whether or not the call worked.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Written under a temporary name and moved into place, so a reader never sees half a file.
bool WritePem(const std::filesystem::path& file, mode_t mode, const std::function<int(FILE*)>& write) {
    // It sits beside the target because rename replaces a file in one step only within one file
    // system.
    const std::filesystem::path temporary = file.string() + ".new";
    ::unlink(temporary.c_str());
    // The mode counts only when open creates the file. The unlink before and O_EXCL here make sure
    // of that, so a leftover with wider permissions is not reused for the key.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        return false;
    }
    const bool ok = write(out) == 1;
    // Buffered bytes may reach the file only here, so a full disk can first show up as a failed
    // fclose. The stream owns fd by now, and this closes both.
    const bool closed = std::fclose(out) == 0;
    if (!ok || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string AltNames(const std::string& host) {
    std::string names = "IP:127.0.0.1,DNS:localhost";
    if (host.empty() || host == "127.0.0.1" || host == "localhost" || host == "0.0.0.0" || host == "::") return names;
    in6_addr address6;
    in_addr address4;
    const bool ip = inet_pton(AF_INET, host.c_str(), &address4) == 1 || inet_pton(AF_INET6, host.c_str(), &address6) == 1;
    return names + (ip ? ",IP:" : ",DNS:") + host;
}

}  // namespace

bool EnsureSelfSignedCertificate(const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
                                 const std::string& host, std::string& error) {
    if (StillGood(certFile, keyFile)) return true;
    Key key(EVP_EC_gen("P-256"));
    Cert cert(X509_new());
    if (!key || !cert) {
        error = "cannot make a TLS key";
        return false;
    }
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(engine::SecureRandomBelow(0x7fffffff)));
    // Starts a minute in the past, so a client whose clock is slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 60 * 60);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tessaroo payment sandbox"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // The signature covers the extensions, so X509_sign has to come last.
    if (!AddExtension(cert.get(), NID_subject_alt_name, AltNames(host)) ||
        !AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
        error = "cannot sign the sandbox's TLS certificate";
        return false;
    }
    if (!WritePem(keyFile, 0600, [&](FILE* out) {
            return PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        })) {
        error = "cannot write the TLS key " + keyFile.string();
        return false;
    }
    if (!WritePem(certFile, 0644, [&](FILE* out) { return PEM_write_X509(out, cert.get()); })) {
        error = "cannot write the TLS certificate " + certFile.string();
        return false;
    }
    return true;
}

}  // namespace payment_sandbox
