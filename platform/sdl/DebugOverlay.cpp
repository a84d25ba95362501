#include "platform/sdl/DebugOverlay.hpp"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace engine {

namespace {

// Sizes are in window points; the font is rasterised at the window's pixel density.
constexpr float kFontPoints = 15.0f;
constexpr float kDefaultFontPoints = 13.0f;  // ImGui's own bitmap-like face is made for 13
constexpr float kMargin = 8.0f;
// ImGui grabs a window's edges a little outside it, to resize it.
constexpr float kEdgeGrab = 4.0f;
constexpr const char* kLevelNames[] = {"Information", "Warning", "Error"};

bool Passes(LogLevel level, LogLevel minimum) { return static_cast<int>(level) >= static_cast<int>(minimum); }

ImVec4 LevelColour(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return {1.0f, 0.82f, 0.35f, 1.0f};
        case LogLevel::Error: return {1.0f, 0.42f, 0.42f, 1.0f};
        case LogLevel::Information: break;
    }
    return ImGui::GetStyleColorVec4(ImGuiCol_Text);
}

// The overlay has its own context, and leaves whichever was current as it found it.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(context); }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

// ImGui stops the program on a file it cannot read or that is no font, so both are
// checked here. The atlas takes the bytes and frees them with ImGui's allocator.
void* ReadFontFile(const std::string& path, int& size, std::string& problem) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = "cannot be read";
        return nullptr;
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    static constexpr std::array<const char*, 4> kSignatures = {"\x00\x01\x00\x00", "true", "OTTO", "ttcf"};
    const bool font = bytes.size() >= 12 && std::any_of(kSignatures.begin(), kSignatures.end(), [&](const char* s) {
                          return std::memcmp(bytes.data(), s, 4) == 0;
                      });
    if (!font) {
        problem = "is not a TrueType or OpenType font";
        return nullptr;
    }
    void* data = ImGui::MemAlloc(bytes.size());
    std::memcpy(data, bytes.data(), bytes.size());
    size = static_cast<int>(bytes.size());
    return data;
}

struct Rect {
    ImVec2 min, max;
    bool Contains(ImVec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
};

int ButtonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

std::vector<size_t> FilterLog(const std::vector<LogEntry>& entries, const LogFilter& filter) {
    ImGuiTextFilter text(filter.text.c_str());
    // ImGuiTextFilter lets the first word that decides win, so "no,-moves" would still show
    // "no moves left"; with the hiding words tried first, a '-word' always hides.
    std::stable_partition(text.Filters.begin(), text.Filters.end(),
                          [](const ImGuiTextFilter::ImGuiTextRange& r) { return !r.empty() && r.b[0] == '-'; });
    std::vector<size_t> shown;
    for (size_t i = 0; i < entries.size(); ++i) {
        const LogEntry& e = entries[i];
        if (filter.category && e.category != *filter.category) continue;
        if (!Passes(e.level, filter.minimum)) continue;
        if (!text.PassFilter(e.message.data(), e.message.data() + e.message.size())) continue;
        shown.push_back(i);
    }
    return shown;
}

std::vector<DebugValueGroup> GroupDebugValues(const std::vector<DebugPanel::Entry>& entries) {
    std::vector<DebugValueGroup> groups;
    for (const DebugPanel::Entry& e : entries) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const DebugValueGroup& g) { return g.name == e.group; });
        if (group == groups.end()) group = groups.insert(groups.end(), DebugValueGroup{e.group, {}});
        group->values.emplace_back(e.name, e.value);
    }
    return groups;
}

struct DebugOverlay::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string fontPath;
    ImGuiContext* context = nullptr;
    bool visible = false;
    bool justShown = false;
    float fontDensity = 0;  // density the atlas was built for; 0: not built
    bool fontProblemLogged = false;

    // What ImGui covered in the last frame: its window and an open drop-down.
    std::vector<Rect> covered;
    std::vector<Rect> frameCover;  // filled while a frame is built, then swapped in
    // The pointer as the events tell it. ImGui's SDL backend would ask SDL for the
    // mouse's state, which events queued by the game's own scripts do not change.
    ImVec2 mouse{-FLT_MAX, -FLT_MAX};
    std::array<bool, 3> held{};
    std::array<bool, 3> heldByOverlay{};  // pressed over the overlay: the release is ours too
    std::bitset<SDL_NUM_SCANCODES> keysTaken;  // pressed while typing: the release is ours too

    LogFilter filter;
    std::array<char, 256> textBuffer{};
    std::set<std::string> categories;  // every category the log view has read

    ~Impl() {
        if (!context) return;
        ContextScope scope(context);
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
    }

    void MakeContext() {
        IMGUI_CHECKVERSION();
        context = ImGui::CreateContext();
        ContextScope scope(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing is written next to the game
        io.LogFilename = nullptr;
        // Dragging inside the log selects nothing but would move the whole window.
        io.ConfigWindowsMoveFromTitleBarOnly = true;
        ImGui::StyleColorsDark();
        ImGui_ImplSDL2_InitForSDLRenderer(window);
        ImGui_ImplSDLRenderer_Init(renderer);
    }

    float Density() const {
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w <= 0 || SDL_GetRendererOutputSize(renderer, &pw, &ph) != 0 || pw <= 0) return 1.0f;
        return std::clamp(static_cast<float>(pw) / static_cast<float>(w), 1.0f, 4.0f);
    }

    // Rebuilt when the window moves to a screen of another density, so text stays sharp.
    void UpdateFont() {
        const float density = Density();
        if (std::fabs(density - fontDensity) < 0.01f) return;
        ImGuiIO& io = ImGui::GetIO();
        ImGui_ImplSDLRenderer_DestroyFontsTexture();  // made again by the next NewFrame
        io.Fonts->Clear();
        std::string problem;
        int size = 0;
        bool built = false;
        if (void* data = ReadFontFile(fontPath, size, problem)) {
            io.Fonts->AddFontFromMemoryTTF(data, size, std::round(kFontPoints * density));
            built = io.Fonts->Build();
            if (!built) problem = "could not be rasterised";
        }
        if (!built) {
            io.Fonts->Clear();
            ImFontConfig config;
            config.SizePixels = std::round(kDefaultFontPoints * density);
            io.Fonts->AddFontDefault(&config);
            if (!fontProblemLogged) Log::Warning("Debug", "overlay font " + fontPath + " " + problem + "; using ImGui's own");
            fontProblemLogged = true;
        }
        io.FontGlobalScale = 1.0f / density;
        fontDensity = density;
    }

    // After the SDL backend's NewFrame, before ImGui's: the pointer from the events,
    // and the pixel scale from the renderer (the backend asks OpenGL, which we do not use).
    void FeedInput() {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        for (size_t i = 0; i < held.size(); ++i) io.MouseDown[i] = io.MouseDown[i] || held[i];
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w > 0 && h > 0 && SDL_GetRendererOutputSize(renderer, &pw, &ph) == 0)
            io.DisplayFramebufferScale = ImVec2(static_cast<float>(pw) / w, static_cast<float>(ph) / h);
        // Time spent hidden is not a frame; ImGui also refuses a zero step.
        if (justShown || io.DeltaTime <= 0) io.DeltaTime = 1.0f / 60.0f;
        justShown = false;
    }

    bool Covers(ImVec2 p) const {
        return std::any_of(covered.begin(), covered.end(), [&](const Rect& r) { return r.Contains(p); });
    }
    void CoverCurrentWindow(std::vector<Rect>& into) const {
        const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        into.push_back(Rect{{pos.x - kEdgeGrab, pos.y - kEdgeGrab}, {pos.x + size.x + kEdgeGrab, pos.y + size.y + kEdgeGrab}});
    }
    bool GameHolds() const {
        for (size_t i = 0; i < held.size(); ++i)
            if (held[i] && !heldByOverlay[i]) return true;
        return false;
    }
    bool OverlayHolds() const { return std::find(heldByOverlay.begin(), heldByOverlay.end(), true) != heldByOverlay.end(); }

    void ForgetInput() {
        covered.clear();
        mouse = ImVec2(-FLT_MAX, -FLT_MAX);
        held = {};
        heldByOverlay = {};
        keysTaken.reset();
    }

    bool Route(const SDL_Event& e);
    bool BuildFrame();
    void LogTab();
    void ValuesTab();
};

bool DebugOverlay::Impl::Route(const SDL_Event& e) {
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEMOTION:
            mouse = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            return OverlayHolds() || (!GameHolds() && Covers(mouse));
        case SDL_MOUSEBUTTONDOWN: {
            mouse = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            const bool ours = Covers(mouse);
            if (const int b = ButtonIndex(e.button.button); b >= 0) {
                held[b] = true;
                heldByOverlay[b] = ours;
            }
            return ours;
        }
        case SDL_MOUSEBUTTONUP: {
            mouse = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            const int b = ButtonIndex(e.button.button);
            if (b < 0) return Covers(mouse);
            const bool ours = heldByOverlay[b];
            held[b] = heldByOverlay[b] = false;
            return ours;
        }
        case SDL_MOUSEWHEEL: return Covers(mouse);
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE && !OverlayHolds()) mouse = ImVec2(-FLT_MAX, -FLT_MAX);
            return false;
        case SDL_KEYDOWN: keysTaken[e.key.keysym.scancode] = io.WantCaptureKeyboard; return io.WantCaptureKeyboard;
        case SDL_KEYUP: {
            const bool ours = keysTaken[e.key.keysym.scancode];
            keysTaken[e.key.keysym.scancode] = false;
            return ours;
        }
        case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
        default: return false;
    }
}

// Returns false when the player closed the window.
bool DebugOverlay::Impl::BuildFrame() {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 screen = ImGui::GetMainViewport()->Size;
    ImGui::SetNextWindowPos(ImVec2(kMargin, kMargin), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(std::min(460.0f, screen.x - 2 * kMargin), std::min(420.0f, screen.y * 0.55f)),
                             ImGuiCond_FirstUseEver);
    bool open = true;
    if (ImGui::Begin("Debug", &open)) {
        ImGui::Text("%.2f ms a frame, %.0f fps", io.Framerate > 0 ? 1000.0f / io.Framerate : 0.0f, io.Framerate);
        if (ImGui::BeginTabBar("tabs")) {
            if (ImGui::BeginTabItem("Log")) {
                LogTab();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Values")) {
                ValuesTab();
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    CoverCurrentWindow(frameCover);
    ImGui::End();
    return open;
}

void DebugOverlay::Impl::LogTab() {
    const std::vector<LogEntry> entries = Log::Recent();
    for (const LogEntry& e : entries) categories.insert(e.category);

    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::SetNextItemWidth(width * 0.3f);
    if (ImGui::BeginCombo("##category", filter.category ? filter.category->c_str() : "all")) {
        CoverCurrentWindow(frameCover);
        if (ImGui::Selectable("all", !filter.category)) filter.category.reset();
        for (const std::string& c : categories)
            if (ImGui::Selectable(c.empty() ? "(none)" : c.c_str(), filter.category == c)) filter.category = c;
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(width * 0.3f);
    int level = static_cast<int>(filter.minimum);
    if (ImGui::Combo("##level", &level, kLevelNames, IM_ARRAYSIZE(kLevelNames))) filter.minimum = static_cast<LogLevel>(level);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("lowest level shown");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::InputTextWithHint("##text", "word, -word", textBuffer.data(), textBuffer.size())) filter.text = textBuffer.data();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("lines with any of the words and none of the -words");
    ImGui::Separator();

    const std::vector<size_t> shown = FilterLog(entries, filter);
    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    // Measured before the new lines go in: only a view already at the bottom follows them.
    const bool atBottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()));
    std::string line;
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const LogEntry& e = entries[shown[static_cast<size_t>(row)]];
            line.assign("[").append(ToString(e.level)).append("] ").append(e.category).append(": ").append(e.message);
            ImGui::PushStyleColor(ImGuiCol_Text, LevelColour(e.level));
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
            ImGui::PopStyleColor();
        }
    }
    clipper.End();
    if (atBottom) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

void DebugOverlay::Impl::ValuesTab() {
    const std::vector<DebugValueGroup> groups = GroupDebugValues(DebugPanel::Entries());
    if (groups.empty()) ImGui::TextDisabled("nothing published yet");
    for (size_t i = 0; i < groups.size(); ++i) {
        const DebugValueGroup& group = groups[i];
        ImGui::PushID(static_cast<int>(i));  // group names are shown as they are, never read as ImGui ids
        if (ImGui::CollapsingHeader((group.name + "###group").c_str(), ImGuiTreeNodeFlags_DefaultOpen) &&
            ImGui::BeginTable("values", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
            for (const auto& [name, value] : group.values) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(name.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(value.c_str());
            }
            ImGui::EndTable();
        }
        ImGui::PopID();
    }
}

DebugOverlay::DebugOverlay(SDL_Window* window, SDL_Renderer* renderer, std::string font) : impl_(std::make_unique<Impl>()) {
    impl_->window = window;
    impl_->renderer = renderer;
    impl_->fontPath = std::move(font);
}

DebugOverlay::~DebugOverlay() = default;

bool DebugOverlay::visible() const { return impl_->visible; }
bool DebugOverlay::wantsFrames() const { return impl_->visible; }

void DebugOverlay::SetVisible(bool on) {
    Impl& m = *impl_;
    if (on == m.visible) return;
    if (on && (!m.window || !m.renderer)) return;
    m.visible = on;
    m.ForgetInput();
    if (!on) {
        // ImGui may have changed the cursor or held the mouse for a drag.
        SDL_CaptureMouse(SDL_FALSE);
        SDL_SetCursor(SDL_GetDefaultCursor());
        return;
    }
    if (!m.context) m.MakeContext();
    // Until the next motion, the pointer is where SDL last saw it over this window.
    if (SDL_GetMouseFocus() == m.window) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        m.mouse = ImVec2(static_cast<float>(x), static_cast<float>(y));
    }
    ContextScope scope(m.context);
    ImGui::GetIO().ClearInputKeys();  // keys let go while hidden never told ImGui
    m.justShown = true;
}

bool DebugOverlay::HandleEvent(const SDL_Event& event) {
    Impl& m = *impl_;
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.keysym.sym == SDLK_F3) {
        if (event.type == SDL_KEYDOWN && !event.key.repeat) SetVisible(!m.visible);
        return true;
    }
    if (!m.visible) return false;
    // ImGui's SDL backend asserts on a scan code outside its table.
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
        (event.key.keysym.scancode < 0 || event.key.keysym.scancode >= SDL_NUM_SCANCODES))
        return false;
    ContextScope scope(m.context);
    // ImGui sees every event, ours or not: a click elsewhere must end typing in its filter.
    ImGui_ImplSDL2_ProcessEvent(&event);
    return m.Route(event);
}

void DebugOverlay::Draw() {
    Impl& m = *impl_;
    if (!m.visible) return;
    ContextScope scope(m.context);
    m.UpdateFont();
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    m.FeedInput();
    ImGui::NewFrame();
    m.frameCover.clear();
    const bool open = m.BuildFrame();
    m.covered.swap(m.frameCover);
    ImGui::Render();
    // The game's untextured shapes blend with the renderer's draw mode; so do ImGui's.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(m.renderer, &mode);
    SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_SetRenderDrawBlendMode(m.renderer, mode);
    if (!open) SetVisible(false);
}

}  // namespace engine
