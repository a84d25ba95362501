// Checks what a scripted window play left behind: its screenshots and its report.
//   window_check swap DIR              the board is drawn, a swap moved pieces, the score grew
//   window_check replay REPORT REPLAY  a recorded play replayed headless ends in the same state
//   window_check win DIR               level 1 won: saved, level 2 open on the map, stars shown
//   window_check lose DIR              the offer declined, the level lost, then started again
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Shared by the four modes. A process runs one mode, whose return value is 1 unless this is still
// zero.
int failures = 0;

void Expect(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++failures;
}

// The caller owns the surface and frees it with SDL_FreeSurface. An unreadable file ends the
// process with status 1, so callers need no null check for that case.
SDL_Surface* Load(const std::string& file) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) {
        std::printf("FAILED: cannot read %s: %s\n", file.c_str(), IMG_GetError());
        std::exit(1);
    }
    // Gives four bytes a pixel in the order red, green, blue, alpha; the pixel arithmetic in
    // Changed and Busy depends on it.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return rgba;
}

// Share of the pixels in a region (in hundredths of the picture, from the top left;
// by default the middle of the screen, where the board is) that differ clearly
// between two pictures of the same size.
struct Region {
    // A braced list fills these in order: {35, 10, 65, 20} means columns from 35 to 65 percent and
    // rows from 10 to 20 percent.
    int left = 10, top = 30, right = 90, bottom = 75;
};

double Changed(SDL_Surface* a, SDL_Surface* b, Region r = {}) {
    // Unlike sizes count as a full change, and the loops below never index past the smaller
    // picture.
    if (a->w != b->w || a->h != b->h) return 1;
    long changed = 0, total = 0;
    // End bounds are exclusive. An 800 by 600 picture with the default region is compared over
    // columns 80 to 719 and rows 180 to 449, 172800 pixels.
    for (int y = a->h * r.top / 100; y < a->h * r.bottom / 100; ++y)
        for (int x = a->w * r.left / 100; x < a->w * r.right / 100; ++x) {
            const auto* p = static_cast<const Uint8*>(a->pixels) + y * a->pitch + x * 4;
            const auto* q = static_cast<const Uint8*>(b->pixels) + y * b->pitch + x * 4;
            const int d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            // Adds 1 when the three channel differences together exceed 48, so slight shifts in
            // shade are not counted. Alpha is left out.
            changed += d > 48;
            ++total;
        }
    // A region without pixels counts as unchanged instead of dividing by zero.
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

// Returns a reference into report, which must outlive it. If a name occurs twice the first mark is
// used; if it is absent the process ends with status 1.
const nlohmann::json& Mark(const nlohmann::json& report, const std::string& name) {
    for (const auto& mark : report["marks"])
        if (mark["name"] == name) return mark["state"];
    std::printf("FAILED: no mark '%s'\n", name.c_str());
    std::exit(1);
}

// Compares the pictures first and then the reported session, so a swap has to be visible on the
// screen as well as present in the game's own numbers.
int Swap(const std::string& dir) {
    SDL_Surface* menu = Load(dir + "/menu.png");
    SDL_Surface* before = Load(dir + "/before.png");
    SDL_Surface* moving = Load(dir + "/moving.png");
    SDL_Surface* after = Load(dir + "/after.png");
    // settled is measured against before, not moving: pieces that slide and then return to their
    // old places would pass the second check but not the third.
    const double drawn = Changed(menu, before), moved = Changed(before, moving), settled = Changed(before, after);
    Expect(drawn > 0.2, "the board is drawn where the menu was (" + std::to_string(drawn) + " of the middle changed)");
    // A swap touches few cells, so the limit is low: half a percent of the default region, 864
    // pixels at 800 by 600.
    Expect(moved > 0.005, "pieces move during the swap (" + std::to_string(moved) + " changed)");
    Expect(settled > 0.005, "the board is different after the swap (" + std::to_string(settled) + " changed)");
    // The score's number sits in the middle of the head-up plate, above the board.
    const double score = Changed(before, after, {35, 10, 65, 20});
    // The small region lets a few changed digits count. At 800 by 600 it holds 240 by 60 pixels,
    // so 58 changed ones are enough.
    Expect(score > 0.004, "the score shown changed (" + std::to_string(score) + " of its place changed)");
    const nlohmann::json report = Read(dir + "/report.json");
    const auto& b = Mark(report, "before")["session"];
    const auto& a = Mark(report, "after")["session"];
    Expect(b["score"] == 0, "no score before the swap");
    Expect(a["score"].get<int>() > 0, "the swap scored (" + a["score"].dump() + ")");
    // Exactly one less: a play with 20 moves before the swap must have 19 after it.
    Expect(a["movesCount"].get<int>() == b["movesCount"].get<int>() - 1, "the swap spent one move");
    for (SDL_Surface* s : {menu, before, moving, after}) SDL_FreeSurface(s);
    return failures ? 1 : 0;
}

// Both files carry a "final" object. It is copied out of the temporary that Read returns, so both
// values stay valid for the comparisons.
int Replay(const std::string& reportFile, const std::string& replayFile) {
    const nlohmann::json window = Read(reportFile)["final"];
    const nlohmann::json headless = Read(replayFile)["final"];
    // Each member is compared as a whole JSON value, and a failure names the member but not the
    // differing part inside it.
    for (const char* member : {"session", "cells", "page", "shop"})
        Expect(window[member] == headless[member], std::string("the replay's ") + member + " is the window's");
    // Kept apart from the loop so that the message can give both frame counts.
    Expect(window["frame"] == headless["frame"], "the replay ran as many frames (" + window["frame"].dump() + ", " +
                                                     headless["frame"].dump() + ")");
    return failures ? 1 : 0;
}

// A picture that is more than a flat backdrop: many pixels away from its most common colour.
bool Busy(SDL_Surface* s) {
    // p stays on the top-left pixel, whose colour is the reference for the whole picture.
    const auto* p = static_cast<const Uint8*>(s->pixels);
    long differ = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const Uint8* q = p + y * s->pitch + x * 4;
            // The comparison binds looser than the sums, so each pixel adds 0 or 1.
            differ += std::abs(q[0] - p[0]) + std::abs(q[1] - p[1]) + std::abs(q[2] - p[2]) > 48;
        }
    // More than one pixel in twenty must differ, over 24000 in an 800 by 600 picture. The cast
    // widens the product to long.
    return differ > static_cast<long>(s->w) * s->h / 20;
}

// Holds one picture at a time. A flat picture is counted as a failure and the loop goes on; an
// unreadable one ends the process inside Load.
void ExpectPictures(const std::string& dir, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        SDL_Surface* s = Load(dir + "/" + name);
        Expect(Busy(s), std::string(name) + " shows more than a backdrop");
        SDL_FreeSurface(s);
    }
}

// Follows the marks map-start, won and map-after, so each state after the win can be set against
// the map of a new player.
int Win(const std::string& dir) {
    ExpectPictures(dir, {"main-menu.png", "map-start.png", "level-popup.png", "level-play.png", "win-popup.png",
                         "map-after.png"});
    const nlohmann::json report = Read(dir + "/report.json");
    const auto& start = Mark(report, "map-start");
    // The map array counts from 0, so index 0 is level 1 and index 1 is level 2.
    Expect(!start["map"][0]["locked"].get<bool>() && start["map"][1]["locked"].get<bool>(),
           "a new player has level 1 open and level 2 locked");
    Expect(start["map"][0]["stars"].is_null(), "level 1 shows no stars before it is won");
    const auto& won = Mark(report, "won");
    const std::string page = won["page"]["current"];
    Expect(page == "YouWin", "the win popup is shown (" + page + ")");
    // value() supplies 0 when the key is missing, so an unsaved win fails here instead of raising
    // an error.
    Expect(won["progress"].value("Complete_1", 0) == 1, "the win is saved under Complete_1");
    // The fallback is -1 so that a missing best score cannot pass for a saved score of 0.
    Expect(won["progress"].value("Best_Score_1", -1) == won["session"]["score"].get<int>(),
           "the best score saved is the play's score");
    const auto& after = Mark(report, "map-after");
    Expect(after["page"]["current"] == "LevelList", "Quit leads back to the map");
    Expect(!after["map"][1]["locked"].get<bool>(), "level 2 is open on the map");
    // A map with fewer than three levels passes; the size test comes first so that index 2 is not
    // read when it does not exist.
    Expect(after["map"].size() < 3 || after["map"][2]["locked"].get<bool>(), "level 3 stays locked");
    Expect(after["map"][1]["stars"].is_null(), "level 2, not yet won, shows no stars");
    const nlohmann::json& stars = after["map"][0]["stars"];
    // is_string comes first because get throws when the value is null, as it is for a level
    // without stars.
    Expect(stars.is_string() && stars.get<std::string>().starts_with("Stars"),
           "level 1 shows its stars (" + stars.dump() + ")");
    SDL_Surface* before = Load(dir + "/map-start.png");
    SDL_Surface* later = Load(dir + "/map-after.png");
    // The limit is very low because little of the map changes: 173 pixels of the default region at
    // 800 by 600 pass it.
    Expect(Changed(before, later) > 0.001, "the map looks different once level 1 is won");
    SDL_FreeSurface(before);
    SDL_FreeSurface(later);
    return failures ? 1 : 0;
}

// Follows the marks offer, lost, retry and restarted in the order the player meets them.
int Lose(const std::string& dir) {
    ExpectPictures(dir, {"offer.png", "lose-popup.png", "restarted.png"});
    const nlohmann::json report = Read(dir + "/report.json");
    const auto& offer = Mark(report, "offer");
    Expect(offer["page"]["current"] == "NoMoreMoves", "out of moves, more are offered");
    Expect(offer["session"]["movesCount"] == 0, "every move was spent");
    const auto& lost = Mark(report, "lost");
    Expect(lost["page"]["current"] == "YouLose", "declining the offer loses the level");
    // Tests that the keys are absent, so even a saved value of 0 counts as progress.
    Expect(!lost["progress"].contains("Complete_1") && !lost["progress"].contains("Best_Score_1"),
           "a loss saves no progress");
    Expect(Mark(report, "retry")["page"]["current"] == "LevelSelectedPopup", "Retry opens the level's popup again");
    const auto& again = Mark(report, "restarted");
    Expect(again["page"]["current"] == "Field", "its start button plays the level again");
    // The play is expected to start with 3 moves; a level with another number of moves would need
    // this changed too.
    Expect(again["session"]["movesCount"] == 3 && again["session"]["score"] == 0,
           "with all its moves and no score (" + again["session"].dump() + ")");
    Expect(again["session"]["isPlaying"] == true, "and the session is running");
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments mode is empty, matches nothing below and leads to the usage text.
    const std::string mode = argc > 1 ? argv[1] : "";
    // argc counts the program and the mode as well: 3 for the modes that take one folder, 4 for
    // replay with its two files.
    if (mode == "swap" && argc == 3) return Swap(argv[2]);
    if (mode == "replay" && argc == 4) return Replay(argv[2], argv[3]);
    if (mode == "win" && argc == 3) return Win(argv[2]);
    if (mode == "lose" && argc == 3) return Lose(argv[2]);
    // Status 2 tells wrong usage apart from failed checks, which return 1.
    std::fprintf(stderr, "usage: window_check swap DIR | replay REPORT.json REPLAY.json | win DIR | lose DIR\n");
    return 2;
}
