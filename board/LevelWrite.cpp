/*
 * Turns a LevelProfile into the text of a level file. WriteLevel checks the size and visits the
 * members in turn, and a Writer stores each value under its member's name in one shared JSON
 * object. Pretty then lays that object out as text. A value that the format cannot express throws
 * std::invalid_argument, so the caller gets either the whole text or none.
 */
#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "board/LevelFile.hpp"
#include "board/LevelMembers.hpp"
#include "board/LevelReadErrors.hpp"

using namespace levelfile;

namespace {

// The shortest text that reads back as the same float: 0.1f is written "0.1", not 0.10000000149.
Json FloatValue(float f) {
    char buffer[32];
    // to_chars writes no terminating zero, so end marks where the text stops. The shortest form of
    // a float fits well within 32 characters.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
    // Json keeps floating-point numbers as double. Parsing the short text gives the double nearest
    // to 0.1, which prints as 0.1 again, while widening the float directly would keep its rounding
    // error.
    return Json(std::stod(std::string(buffer, end)));
}

std::vector<std::string> WriteLayer(const LevelProfile& p, const char* name, const CellLayer& layer) {
    std::vector<std::string> rows;
    for (int row = 0; row < p.height; ++row) {
        std::string s;
        for (int x = 0; x < p.width; ++x) {
            int value = layer.get(p, CellIndex(x, row));
            // In such a layer each negative value stands for the same thing, so -3 is looked up
            // under the code for -1.
            if (layer.negativeIsNone && value < 0) value = -1;
            const auto code = std::find_if(layer.codes.begin(), layer.codes.end(),
                                           [value](const Code& k) { return k.value == value; });
            if (code == layer.codes.end())
                throw std::invalid_argument(RowColumn(name, row, x) + ": value " + std::to_string(value) +
                                            " has no code in level files");
            s += code->code;
        }
        rows.push_back(std::move(s));
    }
    return rows;
}

Json WriteTeleports(const LevelProfile& p) {
    constexpr int maxSize = LevelProfile::maxSize;
    Json links = Json::array();
    for (int row = 0; row < p.height; ++row) {
        for (int x = 0; x < p.width; ++x) {
            const int t = p.GetTeleport(x, row);
            if (t == 0) continue;
            // Numbers count cells from 1, row by row, on a grid maxSize wide whatever the level's
            // own width; 0 means no link. With a maxSize of 12, number 14 is x = 13 % 12 = 1 and
            // row = 13 / 12 = 1.
            if (t < 0 || t > LevelProfile::cellCount)
                throw std::invalid_argument(RowColumn("teleport", row, x) + ": number " + std::to_string(t) +
                                            " names no cell");
            // A braced list of pairs that each start with a string becomes a JSON object, while
            // {x, row} becomes an array of two numbers.
            links.push_back({{"from", {x, row}}, {"to", {(t - 1) % maxSize, (t - 1) / maxSize}}});
        }
    }
    return links;
}

// Puts one member's value into the file, by the member's type.
struct Writer {
    const LevelProfile& p;
    const LevelProfile& defaults;  // of p's size
    const char* name;
    Json& file;

    void operator()(const WholeNumber& n) const { file[name] = p.*n.field; }
    void operator()(const Choice& c) const {
        const char* text = c.write(p);
        if (!text) throw std::invalid_argument("level goal or limit has no name");
        file[name] = text;
    }
    void operator()(const Portion& f) const { file[name] = FloatValue(p.*f.field); }
    void operator()(const ColourCounts& c) const { file[name] = p.*c.field; }
    // A layer that matches the default is left out, so files show only what a level changes.
    void operator()(const CellLayer& layer) const {
        // The comparison is between written codes, not raw values, so different negatives in a
        // negativeIsNone layer count as equal.
        auto rows = WriteLayer(p, name, layer);
        if (rows != WriteLayer(defaults, name, layer)) file[name] = std::move(rows);
    }
    void operator()(const TeleportLinks&) const {
        Json links = WriteTeleports(p);
        if (!links.empty()) file[name] = std::move(links);
    }
};

// One member per line, one layer row per line: the shape a designer edits.
std::string Pretty(const Json& j) {
    std::string out = "{\n";
    size_t n = 0;
    for (const auto& item : j.items()) {
        out += "  " + Json(item.key()).dump() + ": ";
        const Json& v = item.value();
        // Only the first element is tested, as each array written here holds a single kind of
        // value. Layer rows and teleport links get a line each; an array of numbers stays on one
        // line.
        if (v.is_array() && !v.empty() && !v.front().is_number()) {
            out += "[\n";
            for (size_t i = 0; i < v.size(); ++i) out += "    " + v[i].dump() + (i + 1 < v.size() ? ",\n" : "\n");
            out += "  ]";
        } else {
            out += v.dump();
        }
        // JSON allows no comma after the last member, so n counts the members written and the last
        // one gets a bare line end.
        out += ++n < j.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}

}  // namespace

std::string WriteLevel(const LevelProfile& p) {
    constexpr int maxSize = LevelProfile::maxSize;
    if (p.width < 1 || p.width > maxSize || p.height < 1 || p.height > maxSize)
        throw std::invalid_argument("level size " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                                    " is outside 1..12");
    LevelProfile defaults;
    // Without the same size, the default rows would differ in number or length and no layer would
    // match its default.
    defaults.width = p.width;
    defaults.height = p.height;
    // Starts as null and becomes an object at the first file[name]. Being ordered, it keeps the
    // members in the order in which they are visited.
    Json file;
    for (const Member& m : Members()) std::visit(Writer{p, defaults, m.name, file}, m.type);
    return Pretty(file);
}
