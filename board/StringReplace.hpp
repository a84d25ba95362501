#pragma once
#include <cstddef>
#include <string>

// A copy of value with the character at index replaced; value itself when index is past the end.
inline std::string StringReplaceAt(const std::string& value, int index, char newchar) {
    if (index < 0 || static_cast<size_t>(index) >= value.size()) return value;
    std::string copy = value;
    copy[static_cast<size_t>(index)] = newchar;
    return copy;
}
