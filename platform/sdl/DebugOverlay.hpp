#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DebugPanel.hpp"
#include "platform/Log.hpp"

struct SDL_Window;
struct SDL_Renderer;
typedef union SDL_Event SDL_Event;

namespace engine {

// What the log view shows; the overlay keeps one and edits it through its widgets.
struct LogFilter {
    std::optional<std::string> category;  // none: every category
    LogLevel minimum = LogLevel::Information;
    // Matched against the message with ImGuiTextFilter: comma-separated words, case
    // ignored; the message must hold one of the words (if any) and none of the '-words'.
    std::string text;
};

// Indices into `entries` of those the filter lets through, oldest first.
std::vector<size_t> FilterLog(const std::vector<LogEntry>& entries, const LogFilter& filter);

struct DebugValueGroup {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;  // name, value
};

// Groups in first-seen order, values in first-seen order within their group,
// whatever order the entries come in.
std::vector<DebugValueGroup> GroupDebugValues(const std::vector<DebugPanel::Entry>& entries);

// The debug window over the game, drawn with Dear ImGui: the recent log, filtered,
// and the values published through DebugPanel. F3 shows and hides it. While hidden
// it has no ImGui frame and lets every event but F3 through.
class DebugOverlay {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf";

    // The ImGui context is made on first show. The renderer must outlive the overlay
    // (the overlay's font texture belongs to it). Without the font, ImGui's own is used.
    DebugOverlay(SDL_Window* window, SDL_Renderer* renderer, std::string font = kDefaultFont);
    ~DebugOverlay();
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    bool visible() const;
    void SetVisible(bool on);
    // Called for every SDL event before the game sees it. True when the overlay used it
    // (F3 toggles; while visible, presses over its windows, drags begun there, and keys
    // while one of its fields is being typed in), so the game must not see it.
    bool HandleEvent(const SDL_Event& event);
    // After the game's drawing, before SDL_RenderPresent. Nothing happens when hidden.
    void Draw();
    // True while visible: the log changes even when the game is idle.
    bool wantsFrames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
