#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/Utils.hpp"

// A script of player input for a headless play: presses, drags and releases at
// cells or screen points, button clicks, keys, waits and marks. One command a
// line; '#' starts a comment. docs/scenarios.md describes the format.
struct ScenarioCommand {
    enum class Kind {
        Press,      // pointer down at a cell or a screen point
        Move,       // pointer moved
        Release,    // pointer up (at the current point unless one is given)
        Swap,       // press on a cell, drag one cell toward a side, release
        Click,      // the button on the object of that name
        Key,        // a key pressed and released
        WaitFrames,
        WaitSeconds,
        Rest,       // until the board is at rest
        Mark,       // the state, written under a name
        Screenshot, // the window writes its next frame to a PNG file; nothing headless
        Play,       // until the level ends (or `frames` swaps): each time the board rests, the first line-making swap
    };
    Kind kind = Kind::WaitFrames;
    int line = 0;
    bool screen = false;  // the point is in screen pixels, not a cell
    float x = 0, y = 0;
    bool hasPoint = false;
    Side side = Side::Null;
    int frames = 0;  // of a wait; the swaps of a play (0: to the end)
    double seconds = 0;
    std::string text;  // object name, key name, mark name or file
};

// The bounds of a script's values: whatever Parse accepts fits the types that carry it.
struct ScenarioLimits {
    static constexpr int longestWaitFrames = 24 * 60 * 60 * 60;  // a day of frames
    static constexpr double longestWaitSeconds = 24 * 60 * 60;
    static constexpr int mostSwaps = 100000;              // of one `play`
    static constexpr double farthestPoint = 100000;       // screen pixels either way from the origin
    static constexpr size_t longestName = 256;            // bytes of a name or file
};

// The frames a wait takes: its frames, or its seconds in sixtieths, rounded.
int WaitFrames(const ScenarioCommand& c);

struct ScenarioScript {
    std::vector<ScenarioCommand> commands;

    // The script in a file, or an error naming the file (and the line, for a malformed one).
    static std::optional<ScenarioScript> Load(const std::filesystem::path& file, std::string& error);

    // The script, or an error naming the line and what is wrong with it.
    static std::optional<ScenarioScript> Parse(std::string_view source, std::string& error);
    // The same text format, one command a line; Parse(Write(s)) gives s back.
    std::string Write() const;
};
