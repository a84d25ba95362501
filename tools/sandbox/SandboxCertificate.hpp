#pragma once
#include <filesystem>
#include <string>

namespace payment_sandbox {

// A self-signed certificate (its own authority) for 127.0.0.1, localhost and
// host, kept as cert and key PEM files. An existing pair is reused while the
// certificate has more than a day left; otherwise a new pair is written, the
// key readable by its owner only. False with error when that fails.
bool EnsureSelfSignedCertificate(const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
                                 const std::string& host, std::string& error);

}  // namespace payment_sandbox
