#pragma once
#include <filesystem>

namespace testing_support {

// A self-signed certificate for 127.0.0.1 and localhost, valid for a day,
// written as PEM files into a fresh folder under the system's temp folder.
// The certificate is its own authority: hand certFile to a client as its CA.
struct TestCertificate {
    std::filesystem::path folder;
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
};
TestCertificate MakeTestCertificate();

}  // namespace testing_support
