#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// Two piece type names, in either order: the key of the combination table.
struct BombPair {
    std::string a;
    std::string b;

    BombPair(std::string pa, std::string pb) : a(std::move(pa)), b(std::move(pb)) {}

    // Whether the two pairs hold the same names, whatever their order; no ordering.
    bool CompareTo(const BombPair& pair) const { return CompareTo(pair.a, pair.b); }
    bool CompareTo(std::string_view pa, std::string_view pb) const {
        return (pa == a && pb == b) || (pa == b && pb == a);
    }
    bool operator==(const BombPair& pair) const { return CompareTo(pair); }

    // A sum, so that both orders of a pair hash alike.
    size_t GetHashCode() const { return std::hash<std::string>{}(a) + std::hash<std::string>{}(b); }
};

template <>
struct std::hash<BombPair> {
    size_t operator()(const BombPair& pair) const noexcept { return pair.GetHashCode(); }
};
