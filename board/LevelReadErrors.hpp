#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

// How the level file's sources name a fault: where it is and what is wrong, on
// one short line whatever the input. Internal to the level file's sources.
namespace levelfile {

// Members keep the order of the file, so messages and written files follow it.
using Json = nlohmann::ordered_json;

// Thrown only inside the level file's sources; the public functions turn it into a message.
struct LevelError {
    std::string where;  // member, element or layer cell; empty for the file as a whole
    std::string what;
};

[[noreturn]] void Fail(std::string where, std::string what);

// "source: where: what", or "source: what" for the file as a whole.
std::string Format(std::string_view source, const LevelError& e);

// In single quotes, control characters escaped so that a message stays on one line.
std::string Quoted(std::string_view s);
// A character as a message shows it: quoted when printable, else its byte value.
std::string Printable(char c);
// Never dumps arrays or objects: "a string", "an array", 8.5, true.
std::string Describe(const Json& v);

// "(x, row)".
std::string CellName(int x, int row);
// "layer row R, column C".
std::string RowColumn(std::string_view layer, int row, int column);

// "unknown member 'x'", with a "did you mean" for the first known name close to it.
std::string UnknownMember(std::string_view name, const std::vector<std::string_view>& known);

}  // namespace levelfile
