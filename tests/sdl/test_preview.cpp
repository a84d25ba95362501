// `tessaroo preview`: a level's starting board drawn to a PNG file by the window's renderer,
// in SDL's dummy video driver.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "app/Preview.hpp"

namespace {

namespace fs = std::filesystem;

class PreviewTest : public testing::Test {
protected:
    PreviewTest() {
        dir_ = fs::temp_directory_path() / ("tessaroo_preview_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~PreviewTest() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name) << text;
        return dir_ / name;
    }
    fs::path Path(const std::string& name) const { return dir_ / name; }

private:
    fs::path dir_;
};

struct Png {
    SDL_Surface* surface = nullptr;
    explicit Png(const fs::path& file) {
        if (SDL_Surface* raw = IMG_Load(file.c_str())) {
            surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Png() {
        if (surface) SDL_FreeSurface(surface);
    }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    int Distance(const Png& other, int x, int y) const {
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        const auto* q = static_cast<const Uint8*>(other.surface->pixels) + y * other.surface->pitch + x * 4;
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
    }
};

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Five by four with every colour given, no three in a line, so nothing on it is random but
// the play's colours, which the preview fixes.
std::string Board(const char* middleRow) {
    return std::string(R"({"width": 5, "height": 4, "chipCount": 4, "target": "Score", "moveCount": 10,
        "chip": ["12341", "34123", "12341", "34123"],
        "slot": ["#####", "#####", ")") + middleRow + R"(", "#####"]})";
}

// The same board with and without the cell at column 1, row 2: where the two pictures differ
// is where the preview drew that cell, so the cell must land in its own square and nowhere else.
TEST_F(PreviewTest, DrawsEachCellInItsOwnSquareTheSameEveryTime) {
    const fs::path full = Write("full.json", Board("#####")), holed = Write("holed.json", Board("#.###"));
    ASSERT_EQ(DrawLevelPreview(full, Path("full.png")), "");
    ASSERT_EQ(DrawLevelPreview(full, Path("again.png")), "");
    ASSERT_EQ(DrawLevelPreview(holed, Path("holed.png")), "");
    EXPECT_EQ(Bytes(Path("full.png")), Bytes(Path("again.png"))) << "the same level drew two different pictures";

    const Png a(Path("full.png")), b(Path("holed.png"));
    ASSERT_TRUE(a.surface && b.surface) << IMG_GetError();
    // The board and half a cell all round.
    const int cell = kPreviewCellPixels;
    ASSERT_EQ(a.surface->w, 6 * cell);
    ASSERT_EQ(a.surface->h, 5 * cell);
    ASSERT_EQ(b.surface->w, a.surface->w);
    ASSERT_EQ(b.surface->h, a.surface->h);

    const float cx = 2.0f * cell, cy = 3.0f * cell;  // the hole's centre, y from the top
    long outside = 0, centre = 0, centreChanged = 0;
    for (int y = 0; y < a.surface->h; ++y)
        for (int x = 0; x < a.surface->w; ++x) {
            const float dx = std::abs(static_cast<float>(x) + 0.5f - cx) / cell;
            const float dy = std::abs(static_cast<float>(y) + 0.5f - cy) / cell;
            const bool changed = a.Distance(b, x, y) > 60;
            if (dx < 0.25f && dy < 0.25f) {
                ++centre;
                centreChanged += changed;
            } else if ((dx > 0.65f || dy > 0.65f) && changed) {
                ++outside;
            }
        }
    EXPECT_GT(centreChanged, centre * 3 / 4) << "the missing cell looks like the cell that is there";
    EXPECT_EQ(outside, 0) << "pixels away from the missing cell changed";
}

TEST_F(PreviewTest, RefusesWhatItCannotDrawAndWritesNothing) {
    const fs::path good = Write("good.json", Board("#####"));
    struct Case {
        const char* what;
        fs::path level;
        fs::path out;
        std::string named;  // the error must name it
    };
    const Case cases[] = {
        {"a missing level", Path("absent.json"), Path("a.png"), "absent.json"},
        {"malformed JSON", Write("broken.json", "{\"width\": 5,"), Path("b.png"), "broken.json"},
        {"an invalid level", Write("wide.json", R"({"width": 13})"), Path("c.png"), "width"},
        {"a folder that is not there", good, Path("no-such-folder") / "d.png", "no-such-folder"},
        {"a folder as the picture", good, Path(""), "folder"},
    };
    for (const Case& c : cases) {
        const std::string error = DrawLevelPreview(c.level, c.out);
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
        if (fs::is_regular_file(c.out)) ADD_FAILURE() << c.what << ": a picture was written";
    }
}

}  // namespace
