#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// MD5 of the bytes, as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);
// Base64 with the standard alphabet and "=" padding, no line breaks.
std::string Base64(std::string_view bytes);
// Bytes from the operating system's cryptographic generator; throws when it has none.
void SecureRandomBytes(std::span<uint8_t> out);
// A uniform draw over [0, bound) from that generator (bound > 0), without modulo bias.
uint64_t SecureRandomBelow(uint64_t bound);
// `length` characters drawn uniformly from `alphabet` (not empty) by that generator.
std::string SecureRandomText(std::string_view alphabet, size_t length);

}  // namespace engine
