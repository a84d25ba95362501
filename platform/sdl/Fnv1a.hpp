#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// FNV-1a over the raw bytes of what is mixed in: cheap enough to run over a whole frame.
struct Fnv1a {
    uint64_t value = 0xcbf29ce484222325ull;
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001b3ull;
    }
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
};

}  // namespace engine
