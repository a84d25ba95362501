#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// SHA-256 over whatever is added, for naming what a render was made from.
class LoopDigest {
public:
    LoopDigest();
    ~LoopDigest();
    LoopDigest(const LoopDigest&) = delete;
    LoopDigest& operator=(const LoopDigest&) = delete;

    LoopDigest& Add(std::string_view bytes);
    LoopDigest& Add(std::span<const uint8_t> bytes);
    // Numbers go in as text with a separator, so two fields can never run together.
    LoopDigest& AddNumber(double value);
    // The file's bytes; false when it cannot be read whole.
    bool AddFile(const std::filesystem::path& file);
    // 64 lower-case hexadecimal digits; the digest cannot be added to afterwards.
    std::string Hex();

private:
    struct State;
    State* state_;
};

// Rendered sounds kept on disk between runs. Each file holds a small header
// with the payload's length and SHA-256, so a file cut short or damaged is
// found and rendered again, never played.
namespace loop_cache {

// $XDG_CACHE_HOME/tessaroo, else ~/.cache/tessaroo; empty when neither is set
// (relative values of XDG_CACHE_HOME are ignored, as the base directory rules say).
std::string DefaultFolder();

// The payload of `file`, or nothing (and `why` says what was wrong) when the
// file is missing, short, damaged or not one of these files.
std::optional<std::vector<uint8_t>> Read(const std::filesystem::path& file, std::string& why);

// Writes the file whole or not at all: a temporary file beside it, renamed
// over it once complete. Creates the folder. False, with `why`, on failure.
bool Write(const std::filesystem::path& file, std::span<const uint8_t> payload, std::string& why);

}  // namespace loop_cache

}  // namespace engine
