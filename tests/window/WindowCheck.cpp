// Checks what a scripted window play left behind: its screenshots and its report.
//   window_check swap DIR              the board is drawn, a swap moved pieces, the score grew
//   window_check replay REPORT REPLAY  a recorded play replayed headless ends in the same state
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

int failures = 0;

void Expect(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++failures;
}

SDL_Surface* Load(const std::string& file) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) {
        std::printf("FAILED: cannot read %s: %s\n", file.c_str(), IMG_GetError());
        std::exit(1);
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return rgba;
}

// Share of the pixels in the middle of the screen (where the board is) that differ
// clearly between two pictures of the same size.
double Changed(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) return 1;
    long changed = 0, total = 0;
    for (int y = a->h * 30 / 100; y < a->h * 75 / 100; ++y)
        for (int x = a->w * 10 / 100; x < a->w * 90 / 100; ++x) {
            const auto* p = static_cast<const Uint8*>(a->pixels) + y * a->pitch + x * 4;
            const auto* q = static_cast<const Uint8*>(b->pixels) + y * b->pitch + x * 4;
            const int d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            changed += d > 48;
            ++total;
        }
    return total ? static_cast<double>(changed) / static_cast<double>(total) : 0;
}

nlohmann::json Read(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        std::printf("FAILED: cannot read %s\n", file.c_str());
        std::exit(1);
    }
    return nlohmann::json::parse(in);
}

const nlohmann::json& Mark(const nlohmann::json& report, const std::string& name) {
    for (const auto& mark : report["marks"])
        if (mark["name"] == name) return mark["state"];
    std::printf("FAILED: no mark '%s'\n", name.c_str());
    std::exit(1);
}

int Swap(const std::string& dir) {
    SDL_Surface* menu = Load(dir + "/menu.png");
    SDL_Surface* before = Load(dir + "/before.png");
    SDL_Surface* moving = Load(dir + "/moving.png");
    SDL_Surface* after = Load(dir + "/after.png");
    const double drawn = Changed(menu, before), moved = Changed(before, moving), settled = Changed(before, after);
    Expect(drawn > 0.2, "the board is drawn where the menu was (" + std::to_string(drawn) + " of the middle changed)");
    Expect(moved > 0.005, "pieces move during the swap (" + std::to_string(moved) + " changed)");
    Expect(settled > 0.005, "the board is different after the swap (" + std::to_string(settled) + " changed)");
    const nlohmann::json report = Read(dir + "/report.json");
    const auto& b = Mark(report, "before")["session"];
    const auto& a = Mark(report, "after")["session"];
    Expect(b["score"] == 0, "no score before the swap");
    Expect(a["score"].get<int>() > 0, "the swap scored (" + a["score"].dump() + ")");
    Expect(a["movesCount"].get<int>() == b["movesCount"].get<int>() - 1, "the swap spent one move");
    for (SDL_Surface* s : {menu, before, moving, after}) SDL_FreeSurface(s);
    return failures ? 1 : 0;
}

int Replay(const std::string& reportFile, const std::string& replayFile) {
    const nlohmann::json window = Read(reportFile)["final"];
    const nlohmann::json headless = Read(replayFile)["final"];
    for (const char* member : {"session", "cells", "page", "shop"})
        Expect(window[member] == headless[member], std::string("the replay's ") + member + " is the window's");
    Expect(window["frame"] == headless["frame"], "the replay ran as many frames (" + window["frame"].dump() + ", " +
                                                     headless["frame"].dump() + ")");
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "swap" && argc == 3) return Swap(argv[2]);
    if (mode == "replay" && argc == 4) return Replay(argv[2], argv[3]);
    std::fprintf(stderr, "usage: window_check swap DIR | replay REPORT.json REPLAY.json\n");
    return 2;
}
