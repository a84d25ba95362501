/*
 * Builds the wording of faults found in level files. Fail throws a LevelError with a place and a
 * reason, and Format later joins the two to the name of the source. The remaining functions supply
 * parts of the text, such as characters, JSON values, cell positions and hints for misspelt names.
 * They share no changing state, so the order of calls is free.
 */
#include "board/LevelReadErrors.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace levelfile {

namespace {

constexpr char hex[] = "0123456789ABCDEF";

// Letters compare without case, so "Width" is close to "width".
size_t EditDistance(std::string_view a, std::string_view b) {
    // row[j] is the number of edits that turn the letters of a handled so far into the first j
    // letters of b. One row is enough because diagonal saves the value about to be overwritten.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The three choices are to drop a letter of a, to add one of b, or to keep or replace
            // one. Swapped letters cost two edits, as from "widht" to "width".
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

void Fail(std::string where, std::string what) { throw LevelError{std::move(where), std::move(what)}; }

std::string Format(std::string_view source, const LevelError& e) {
    std::string out(source);
    out += ": ";
    if (!e.where.empty()) out += e.where + ": ";
    return out + e.what;
}

std::string Quoted(std::string_view s) {
    std::string out = "'";
    for (const char c : s) {
        // char may be signed, and a negative value would index before the start of hex. Bytes from
        // 0x80 up are copied unchanged below, which keeps UTF-8 text whole.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string Printable(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Unlike in Quoted, a byte from 0x80 up is shown by value, since alone it is no complete UTF-8
    // character: 0xC3 gives "byte 0xC3".
    if (u >= 0x20 && u < 0x7f) return Quoted(std::string(1, c));
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

std::string Describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_float: return v.dump();
        default: return "a number";
    }
}

std::string CellName(int x, int row) { return "(" + std::to_string(x) + ", " + std::to_string(row) + ")"; }

std::string RowColumn(std::string_view layer, int row, int column) {
    return std::string(layer) + " row " + std::to_string(row) + ", column " + std::to_string(column);
}

std::string UnknownMember(std::string_view name, const std::vector<std::string_view>& known) {
    std::string message = "unknown member " + Quoted(name);
    for (std::string_view k : known) {
        // Takes the first known name within two edits, not the nearest, so the order of known
        // decides between several candidates.
        if (EditDistance(name, k) <= 2) return message + " (did you mean " + Quoted(k) + "?)";
    }
    return message;
}

}  // namespace levelfile
