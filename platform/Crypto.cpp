/*
 * Wraps OpenSSL for hashing, text encoding and random draws. The random functions stack:
 * SecureRandomText picks each character with SecureRandomBelow, which takes eight bytes at a time
 * from SecureRandomBytes, so a generator failure surfaces as an exception from whichever one was
 * called.
 */
#include "platform/Crypto.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace engine {

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, and leading zeros stay: byte 0x0a becomes "0a".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xf];
    }
    return hex;
}

std::string Base64(std::string_view bytes) {
    // Four characters for each group of three bytes begun: 4 bytes give 4 * (6 / 3) = 8. The NUL
    // that EVP_EncodeBlock adds lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    // EVP_EncodeBlock writes no line breaks, unlike the BIO form.
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

void SecureRandomBytes(std::span<uint8_t> out) {
    if (out.empty()) return;
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1)
        throw std::runtime_error("the system's random generator is not available");
}

uint64_t SecureRandomBelow(uint64_t bound) {
    if (bound == 0) throw std::invalid_argument("SecureRandomBelow needs a bound above 0");
    // Draws at or above the largest multiple of bound are redrawn, so every value is equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    for (;;) {
        uint64_t draw = 0;
        SecureRandomBytes({reinterpret_cast<uint8_t*>(&draw), sizeof draw});
        // For bound 10 the limit ends in 610 and UINT64_MAX in 615, so just the top six values are
        // redrawn.
        if (draw < limit) return draw % bound;
    }
}

std::string SecureRandomText(std::string_view alphabet, size_t length) {
    std::string text(length, '\0');
    // An empty alphabet throws from SecureRandomBelow, unless length is 0 and nothing is drawn.
    for (char& c : text) c = alphabet[SecureRandomBelow(alphabet.size())];
    return text;
}

}  // namespace engine
