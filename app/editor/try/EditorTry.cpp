// tessaroo_editor_try FILE.json [LEVELS_DIR]: the editor by itself, for trying it by hand.
// tessaroo_editor_try --shots DIR: the pictures of docs/editor.md, taken in SDL's dummy driver.
// tessaroo_editor_try --frame-times: frame work while the bot measures (docs/editor.md).
// tessaroo_editor_try --first-figures [N [LEVEL.json [BOT]]]: time from a change to its first
// figures, over N changes of the level's move count (thick_jelly.json, greedy by default).
#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "app/editor/EditorWindow.hpp"

namespace {

int Shots(const std::filesystem::path& out) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::filesystem::path levels = TESSAROO_LEVELS_DIR;
    std::string error;
    const auto level = LoadForEditing(levels / "jelly_bridge.json", error);
    if (!level) {
        std::cerr << error << "\n";
        return 1;
    }
    EditorWindowOptions options;
    options.difficultySettings.plays = 40;
    options.difficultySettings.program = TESSAROO_PROGRAM;
    EditorWindow window(levels / "jelly_bridge.json", levels, *level, true, options);
    if (!window.isOpen()) return 1;
    window.Frame();
    window.difficultyWorker()->Wait();
    for (int i = 0; i < 3; ++i) window.Frame();
    if (std::string e = window.Screenshot(out / "editor.png"); !e.empty()) std::cerr << e << "\n";
    // A wall on the board's right edge: the loader's message and the outlined cell.
    window.model().Paint(EditorTool::WallRight, window.model().level().width - 1, 1);
    for (int i = 0; i < 3; ++i) window.Frame();
    if (std::string e = window.Screenshot(out / "editor-invalid.png"); !e.empty()) std::cerr << e << "\n";
    return 0;
}

// Frame work while the bot measures a 12 x 12 level, changed every second (each change
// cancels the run before it): the editor must stay responsive meanwhile.
int FrameTimes(bool idle) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EditorWindowOptions options;
    options.difficultySettings.plays = 200;
    options.difficultySettings.program = TESSAROO_PROGRAM;
    options.difficulty = !idle;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tessaroo-editor-frame-times.json";
    EditorWindow window(file, std::filesystem::temp_directory_path(), NewEditorLevel(), false, options);
    if (!window.isOpen()) return 1;
    window.model().SetSize(12, 12);
    for (int frame = 0; frame < 900; ++frame) {
        if (frame % 60 == 30) window.model().Paint(EditorTool::Jelly, frame / 60 % 12, 6, true, 1 + frame / 60 % 3);
        window.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    std::vector<double> ms(window.frameWorkMs().begin() + 5, window.frameWorkMs().end());  // past the pictures' first upload
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))]; };
    // Frames that drew (the others only looked at the queue and the figures).
    std::vector<double> drawn;
    std::copy_if(ms.begin(), ms.end(), std::back_inserter(drawn), [](double v) { return v > 0.5; });
    if (drawn.empty()) drawn.push_back(0);
    const auto drawnAt = [&](double q) { return drawn[static_cast<size_t>(q * static_cast<double>(drawn.size() - 1))]; };
    std::printf("%zu of them drawn: p50 %.2f ms, p99 %.2f ms\n", drawn.size(), drawnAt(0.5), drawnAt(0.99));
    const auto figures = window.difficulty();
    std::printf("%zu frames of a 12 x 12 level%s: frame work p50 %.2f ms, p99 %.2f ms, max %.2f ms; "
                "%zu plays measured for the newest change\n",
                ms.size(), idle ? " (no bot)" : " while the bot ran", at(0.5), at(0.99), ms.back(), figures ? figures->done : 0);
    return 0;
}

// Time from a change to the first figures of it on a 9 x 9 level: the editor asks the bot at
// the frame of the change, and the panel shows figures once the first shard is in.
int FirstFigures(int changes, const std::filesystem::path& levelFile, PolicyKind policy) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    const auto level = LoadForEditing(levelFile, error);
    if (!level) {
        std::cerr << error << "\n";
        return 1;
    }
    EditorWindowOptions options;
    options.difficultySettings.program = TESSAROO_PROGRAM;
    options.difficultySettings.policy = policy;
    // Never saved: the window edits a copy in the temporary folder.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tessaroo-editor-first-figures.json";
    EditorWindow window(file, std::filesystem::temp_directory_path(), *level, false, options);
    if (!window.isOpen()) return 1;
    std::vector<double> seconds;
    size_t firstDone = 0;
    for (int change = 0; change < changes; ++change) {
        window.model().SetMoveCount(window.model().level().moveCount + (change % 2 ? -1 : 1));
        const auto start = std::chrono::steady_clock::now();
        while (true) {
            window.Frame();
            const auto figures = window.difficulty();
            if (figures && figures->revision == window.model().revision() && (figures->done > 0 || !figures->error.empty())) {
                if (!figures->error.empty()) {
                    std::cerr << figures->error << "\n";
                    return 1;
                }
                firstDone = figures->done;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The rest of the run goes on for a while, as it would while the designer looks.
        for (int i = 0; i < 30; ++i) {
            window.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%d changes of %s (%d x %d), %d %s plays: first figures (%zu plays) after p50 %.2f s, max %.2f s\n", changes,
                levelFile.filename().string().c_str(), window.model().level().width, window.model().level().height,
                window.difficultyWorker()->settings().plays, ToString(policy), firstDone, seconds[seconds.size() / 2],
                seconds.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--shots") return Shots(argv[2]);
    if (argc >= 2 && std::string(argv[1]) == "--first-figures") {
        const std::optional<PolicyKind> policy = argc > 4 ? PolicyFromName(argv[4]) : PolicyKind::Greedy;
        if (!policy) {
            std::cerr << "unknown bot " << argv[4] << " (random, greedy or lookahead)\n";
            return 2;
        }
        return FirstFigures(argc > 2 ? std::max(1, std::atoi(argv[2])) : 10,
                            argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::path(TESSAROO_LEVELS_DIR) / "thick_jelly.json",
                            *policy);
    }
    if (argc >= 2 && std::string(argv[1]) == "--frame-times") return FrameTimes(argc > 2 && std::string(argv[2]) == "idle");
    if (argc < 2) {
        std::cerr << "usage: tessaroo_editor_try FILE.json [LEVELS_DIR] | --shots DIR | --frame-times [idle] | --first-figures [N]\n";
        return 2;
    }
    // Not the game itself: its difficulty panel runs the game's `simulate`, so it edits through a window of its own.
    std::string error;
    const auto level = LoadForEditing(argv[1], error);
    if (!level) {
        std::cerr << error << "\n";
        return 1;
    }
    EditorWindowOptions options;
    options.difficultySettings.program = TESSAROO_PROGRAM;
    std::error_code ignored;
    EditorWindow window(argv[1], argc > 2 ? argv[2] : TESSAROO_LEVELS_DIR, *level, std::filesystem::exists(argv[1], ignored),
                        options);
    if (!window.isOpen()) {
        std::cerr << window.error() << "\n";
        return 1;
    }
    window.Run();
    return 0;
}
