/*
 * Hashes data into a hexadecimal digest and keeps payloads on disk behind a checksummed header.
 * Bytes, numbers and files all stream into one OpenSSL context, in the order they are added, until
 * Hex closes it. Write lays out a header, puts it and the payload in a temporary file and renames
 * that over the target. Read checks the same header field by field and gives up at the first one
 * that disagrees, so the two must change together. Both report failure through their result, with
 * the reason in `why`.
 */
#include "platform/sdl/LoopCache.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/Crypto.hpp"

namespace engine {

// Keeps the OpenSSL types out of the header; the digest owns this and frees it with its context.
struct LoopDigest::State {
    EVP_MD_CTX* context = nullptr;
};

LoopDigest::LoopDigest() : state_(new State) {
    state_->context = EVP_MD_CTX_new();
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("no SHA-256 from OpenSSL");
}

LoopDigest::~LoopDigest() {
    EVP_MD_CTX_free(state_->context);
    delete state_;
}

// Bytes go in bare, with no length or separator: "ab" then "c" hashes the same as "abc". Returning
// the digest lets calls be chained.
LoopDigest& LoopDigest::Add(std::string_view bytes) {
    EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
    return *this;
}

LoopDigest& LoopDigest::Add(std::span<const uint8_t> bytes) {
    EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
    return *this;
}

// Seventeen significant digits tell any two different finite doubles apart: 0.5 goes in as "0.5;"
// and 0.1 as "0.10000000000000001;". The longest such text is about 25 characters, so the buffer
// holds it.
LoopDigest& LoopDigest::AddNumber(double value) {
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%.17g;", value);
    return Add(std::string_view(text, static_cast<size_t>(n)));
}

bool LoopDigest::AddFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> block(1 << 16);
    // The last read normally comes up short and ends the loop, so gcount, not the block size, says
    // how much to hash. A file of 100000 bytes goes in as 65536 and then 34464.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        EVP_DigestUpdate(state_->context, block.data(), static_cast<size_t>(in.gcount()));
    }
    // Reaching the end of the file is the only good way out of the loop; a read error stops it
    // without the end-of-file flag. The bytes read before such an error are already in the digest.
    return in.eof();
}

std::string LoopDigest::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, digest, &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first, so 0xA7 becomes "a7" and the 32 bytes become 64 digits.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

namespace loop_cache {

namespace {

// "TSSOUND" and a format number, the payload's length (8 bytes, little-endian)
// and its SHA-256.
constexpr std::array<char, 8> kMagic = {'T', 'S', 'S', 'O', 'U', 'N', 'D', '1'};
// Magic at offset 0, length at 8, checksum at 16, payload from 48 on.
constexpr size_t kHeader = 8 + 8 + 32;
// No sound the game keeps comes near this; a larger length is a damaged header.
constexpr uint64_t kMaxPayload = 256ull << 20;

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> bytes) {
    std::array<uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

}  // namespace

std::string DefaultFolder() {
    // The test for a leading slash also turns away an empty value, which then falls through to
    // HOME.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return (std::filesystem::path(cache) / "tessaroo").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (std::filesystem::path(home) / ".cache" / "tessaroo").string();
    return {};
}

std::optional<std::vector<uint8_t>> Read(const std::filesystem::path& file, std::string& why) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in) {
        why = "no file " + file.string();
        return std::nullopt;
    }
    uint8_t header[kHeader];
    in.read(reinterpret_cast<char*>(header), kHeader);
    // Once the size is known to be at least 48, `size - kHeader` below cannot wrap round.
    if (size < kHeader || static_cast<size_t>(in.gcount()) != kHeader ||
        std::memcmp(header, kMagic.data(), kMagic.size()) != 0) {
        why = file.string() + " is not a sound cache file";
        return std::nullopt;
    }
    uint64_t length = 0;
    // Lowest byte first whatever the machine's own order: E8 03 and six zeros give 232 + 3 * 256 =
    // 1000.
    for (int i = 0; i < 8; ++i) length |= static_cast<uint64_t>(header[8 + i]) << (8 * i);
    // The length is checked against the file before anything is allocated for it.
    if (length > kMaxPayload) {
        why = file.string() + " has a damaged header";
        return std::nullopt;
    }
    if (length != size - kHeader) {
        why = file.string() + (length > size - kHeader ? " is cut short" : " is longer than it says");
        return std::nullopt;
    }
    // A length of zero passes the checks, so an empty payload comes back as an empty vector, not
    // as a failure.
    std::vector<uint8_t> payload(length);
    in.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(length));
    if (static_cast<uint64_t>(in.gcount()) != length) {
        why = file.string() + " could not be read whole";
        return std::nullopt;
    }
    if (std::memcmp(Sha256(payload).data(), header + 16, 32) != 0) {
        why = file.string() + " is damaged (its checksum does not match)";
        return std::nullopt;
    }
    return payload;
}

bool Write(const std::filesystem::path& file, std::span<const uint8_t> payload, std::string& why) {
    std::error_code error;
    // Folders that already exist are no error here.
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        why = "cannot make the folder " + file.parent_path().string() + ": " + error.message();
        return false;
    }
    // A name of its own per writer, so two games starting at once never share a temporary file.
    std::array<uint8_t, 8> nonce{};
    SecureRandomBytes(nonce);
    std::string suffix = ".";
    // Only the low four bits of each random byte are used, so the suffix is a dot and eight
    // hexadecimal digits.
    for (uint8_t b : nonce) suffix += "0123456789abcdef"[b & 15];
    const std::filesystem::path temporary = file.string() + suffix + ".tmp";

    uint8_t header[kHeader];
    std::memcpy(header, kMagic.data(), kMagic.size());
    for (int i = 0; i < 8; ++i) header[8 + i] = static_cast<uint8_t>(static_cast<uint64_t>(payload.size()) >> (8 * i));
    const auto digest = Sha256(payload);
    std::memcpy(header + 16, digest.data(), digest.size());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(header), kHeader);
        out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
        // Closing flushes the buffer, and a full disk may only show then, so the stream is tested
        // after it. The same test catches a file that never opened.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            why = "cannot write " + temporary.string();
            return false;
        }
    }
    // The temporary file lies in the target's own folder, so this never has to cross file systems,
    // and a reader finds the old file or the new one, not a half-written one.
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        why = "cannot put " + file.string() + " in place: " + error.message();
        return false;
    }
    return true;
}

}  // namespace loop_cache

}  // namespace engine
