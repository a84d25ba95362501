// The game's pictures: SVG files in content/art rasterised through SDL2_image.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/ContentAssistant.hpp"
#include "board/FieldAssistant.hpp"
#include "pieces/Block.hpp"
#include "board/Jelly.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Prefab.hpp"
#include "platform/Renderers.hpp"
#include "platform/sdl/SvgPictures.hpp"
#include "tests/common/BoardFixture.hpp"

namespace {

constexpr float kCell = 48;  // small, so the suite stays quick under the sanitisers
// The two literals are joined by the compiler, so the macro must expand to a quoted string.
const std::filesystem::path kArt = TESSAROO_CONTENT_DIR "/art";

// Rasterised once for the suite: every test only reads them.
const engine::SvgPictures& Pictures() {
    // Built on the first call and kept until the program ends, so pointers from Find stay usable
    // in every test, provided none of them releases a picture here. 0.7 is the world width of one
    // cell, 128 viewBox units.
    static const engine::SvgPictures pictures(kArt, kCell, 0.7f);
    return pictures;
}

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // The counter tells folders of one process apart, and the process id tells processes
        // apart, so tests running at the same time do not write into each other's folder.
        static std::atomic<int> count{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tessaroo_art_" + std::to_string(::getpid()) + "_" + std::to_string(count++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before any SvgPictures reads it.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(path_ / name) << text; }

private:
    std::filesystem::path path_;
};

// One rectangle fills the whole viewBox, so a pixel in the middle has exactly the given colour and
// full coverage.
std::string Square(int width, int height, const char* colour = "#FF0000") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\"><rect width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" + colour + "\"/></svg>\n";
}

// Error lines of the pictures' log that mention `what`.
int ErrorsNaming(const std::string& what) {
    // The count covers everything logged since the last Clear, so an exact number means something
    // only in a test that starts with an empty log, as QuietLog's do.
    int found = 0;
    for (const engine::LogEntry& e : engine::Log::Recent("Pictures"))
        found += e.level == engine::LogLevel::Error && e.message.find(what) != std::string::npos;
    return found;
}

class QuietLog : public testing::Test {
protected:
    void SetUp() override {
        // With an empty sink the entries can still be read through Log::Recent, which the tests
        // below depend on. Clearing then removes what earlier tests logged.
        engine::Log::SetSink({});
        engine::Log::Clear();
    }
    // The sink is shared by the whole process, so it is put back for the tests that follow.
    void TearDown() override { engine::Log::ResetSink(); }
};

// Walks the object and all its descendants. Jelly and Block lists are added whole, so pictures the
// renderer does not name at the moment are found too; the set drops repeats.
void CollectSprites(const engine::GameObject& o, std::set<std::string>& ids) {
    if (const auto* sprite = o.GetComponent<engine::SpriteRenderer>(); sprite && !sprite->sprite.empty())
        ids.insert(sprite->sprite);
    if (const auto* jelly = o.GetComponent<Jelly>()) ids.insert(jelly->sprites.begin(), jelly->sprites.end());
    if (const auto* block = o.GetComponent<Block>()) ids.insert(block->sprites.begin(), block->sprites.end());
    for (const engine::GameObject* child : o.children()) CollectSprites(*child, ids);
}

class PictureCatalogue : public testing_support::BoardTest {};

TEST_F(PictureCatalogue, EverySpriteATemplateNamesHasAPicture) {
    std::set<std::string> ids;
    // Each template is instantiated into the fixture's scene, and the names are read from that
    // copy and its children.
    for (const auto& item : ContentAssistant::main()->cItems)
        CollectSprites(engine::Instantiate(scene(), item.item), ids);
    // Without a minimum, a walk that found nothing would leave the loop below empty and the test
    // would pass.
    ASSERT_GT(ids.size(), 24u) << "the walk found the templates' pictures";
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_NE(Pictures().Find(id), nullptr);
        EXPECT_GT(Pictures().WorldWidth(id), 0.0f);
    }
    EXPECT_EQ(Pictures().Find("NoSuchPicture"), nullptr);
    EXPECT_EQ(Pictures().WorldWidth("NoSuchPicture"), 0.0f);
}

double OpaqueShare(const engine::Image& image) {
    size_t seen = 0;
    // Pixels are four bytes, R, G, B, A, so starting at 3 and stepping by 4 visits just the alpha
    // values. The image must have at least one pixel.
    for (size_t i = 3; i < image.rgba.size(); i += 4) seen += image.rgba[i] > 32;
    return static_cast<double>(seen) / static_cast<double>(image.rgba.size() / 4);
}

// The screens ask for these by name; a missing one would draw as a plain quad.
const char* const kInterface[] = {
    "Star", "StarEmpty", "StarHudEmpty", "Button", "Panel", "Background", "Coin", "Lock", "IconPause", "IconPlay", "IconMusic",
    "IconMusicOff", "IconSound", "IconSoundOff", "IconBack", "IconClose", "IconRestart", "IconShop", "IconMap",
    "BoosterExtraTime", "BoosterExtraMoves", "BoosterCut", "BoosterFreeBombs", "BoosterSwitch", "BoosterShake",
    "BoosterFinger", "ButtonGreen", "ButtonBlue", "ButtonPink", "ButtonGrey", "PanelHeader", "LevelNode",
    "LevelNodeLocked", "LevelNodeCurrent", "MapBackground", "MenuBackground", "Logo", "ScoreBarBack", "ScoreBarFill",
    "ScoreBarNotch", "Stars1", "Stars2", "Stars3", "HudPlate", "GoalJelly", "GoalBlock", "GoalSugar", "GoalScore",
    "Stone", "Sugar", "SlotEmpty", "Wall", "Branch", "Weed", "TeleportIn", "TeleportOut", "SugarDrop",
    "Jelly1", "Jelly9", "Block1", "Block3"};

TEST(Pictures, EveryIdIsPresentVisibleAndSizedByItsViewBox) {
    // The named list catches a picture that is absent; the loop after it goes through whatever the
    // folder does hold, including pictures not in the list.
    for (const char* id : kInterface) EXPECT_NE(Pictures().Find(id), nullptr) << id;
    for (const std::string& id : Pictures().Ids()) {
        SCOPED_TRACE(id);
        const engine::Image& image = *Pictures().Find(id);
        ASSERT_EQ(image.rgba.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
        // The raster is the viewBox at kCell pixels per 128 units, so its width follows the world width.
        EXPECT_NEAR(image.width, Pictures().WorldWidth(id) / 0.7f * kCell, 1.0);
        EXPECT_GT(OpaqueShare(image), 0.04) << "nearly transparent";
    }
    EXPECT_EQ(Pictures().Find("SimpleChipRed")->width, 48);
    EXPECT_EQ(Pictures().Find("SimpleChipRed")->height, 48);
    EXPECT_FLOAT_EQ(Pictures().WorldWidth("SimpleChipRed"), 0.7f);
    // Three cells wide, so 2.1 world units.
    EXPECT_FLOAT_EQ(Pictures().WorldWidth("Button"), 0.7f * 3);
    for (const char* backdrop : {"Background", "MenuBackground", "MapBackground"}) {
        const engine::Image* image = Pictures().Find(backdrop);
        ASSERT_NE(image, nullptr) << backdrop;
        // Channel 3 is alpha. The two opposite corners are tested, where a rounded or faded edge
        // would show first.
        EXPECT_EQ(image->At(0, 0)[3], 255) << backdrop << " is opaque";
        EXPECT_EQ(image->At(image->width - 1, image->height - 1)[3], 255) << backdrop << " is opaque";
    }
}

TEST(Pictures, TheFolderOrderComesFirstThenTheRestSorted) {
    const std::vector<std::string>& ids = Pictures().Ids();
    ASSERT_GE(ids.size(), 6u);
    // These six must stand in the same order as FieldAssistant::chipTypes, so a change to that
    // order has to be made in the art folder's order as well.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(ids[i], "SimpleChip" + FieldAssistant::chipTypes[i]);
}

// Slice margins in viewBox units, as docs/pictures.md gives them. Stretched
// across, every row of the middle column must be one colour; stretched up and
// down (vertical true), every column of the middle row one coverage, so the
// rounded corners, lip and shadow all sit in the margins.
struct Slices {
    const char* id;
    int left, top, right, bottom;
    // False leaves out the up-and-down check; the across check runs for every entry.
    bool vertical;
};
const Slices kSlices[] = {
    {"Button", 32, 32, 32, 32, true},      {"ButtonGreen", 32, 32, 32, 32, true},
    {"ButtonBlue", 32, 32, 32, 32, true},  {"ButtonPink", 32, 32, 32, 32, true},
    {"ButtonGrey", 32, 32, 32, 32, true},  {"Panel", 64, 80, 64, 80, true},
    {"HudPlate", 32, 32, 32, 32, true},    {"PanelHeader", 32, 32, 32, 32, false},
    {"ScoreBarBack", 16, 16, 16, 16, true}, {"ScoreBarFill", 16, 16, 16, 16, true},
    {"ScoreBarNotch", 4, 4, 4, 4, true},
};

TEST(Pictures, StretchedPicturesHaveUniformMiddlesAndCornersInTheirMargins) {
    // One pixel a unit, so the margins are exact; only these pictures are rasterised.
    const engine::SvgPictures pictures(kArt, engine::SvgPictures::unitsPerCell, 0.7f, 1);
    // Compares the last channels of two pixels: 4 takes in colour and alpha, 1 takes alpha alone.
    // A difference of up to 2 levels passes, which allows for rounding in the rasteriser.
    const auto near = [](const uint8_t* a, const uint8_t* b, int channels) {
        for (int k = 4 - channels; k < 4; ++k)
            if (std::abs(a[k] - b[k]) > 2) return false;
        return true;
    };
    for (const Slices& s : kSlices) {
        SCOPED_TRACE(s.id);
        const engine::Image* image = pictures.Find(s.id);
        ASSERT_NE(image, nullptr);
        const int smaller = std::min(image->width, image->height);
        // Panel's largest margin is 80, so its smaller side must be at least 320 units; for the
        // buttons, 32 asks for 128.
        EXPECT_LE(std::max({s.left, s.top, s.right, s.bottom}) * 4, smaller) << "margins within a quarter of the smaller side";
        int across = 0, down = 0;
        // Each row is measured against its own first pixel after the left margin. Colour may
        // change from row to row, as in a vertical shade, but not along one.
        for (int y = 0; y < image->height; ++y)
            for (int x = s.left; x < image->width - s.right; ++x) across += !near(image->At(x, y), image->At(s.left, y), 4);
        if (s.vertical) {
            // Here the reference is the column's pixel just below the top margin, and only
            // coverage counts. A vertical shade passes, while a rounded corner reaching out of the
            // margin does not.
            for (int x = 0; x < image->width; ++x)
                for (int y = s.top; y < image->height - s.bottom; ++y) down += !near(image->At(x, y), image->At(x, s.top), 1);
        }
        EXPECT_EQ(across, 0) << "pixels of the middle column that differ from their row";
        EXPECT_EQ(down, 0) << "pixels of the middle row whose coverage differs from their column";
    }
}

// Mean colour over the visible pixels.
std::array<double, 3> MeanColour(const engine::Image& image) {
    std::array<double, 3> sum{};
    double weight = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        // Alpha is the weight, so transparent pixels add no colour. An opaque (255, 0, 0) and a
        // (0, 0, 255) with alpha 51 weigh 1 and 0.2, giving a mean of (212.5, 0, 42.5).
        const double a = image.rgba[i + 3] / 255.0;
        for (size_t k = 0; k < 3; ++k) sum[k] += image.rgba[i + k] * a;
        weight += a;
    }
    // The weight is zero for a picture without any visible pixel, so callers must pass one that
    // has some.
    for (double& v : sum) v /= weight;
    return sum;
}

// The share of pixels whose coverage differs: a shape difference, hue aside.
double SilhouetteDifference(const engine::Image& a, const engine::Image& b) {
    // Both pictures must have the same size, because b is read at a's indices. A pixel counts as
    // covered above half alpha, so faint differences in edge smoothing mostly drop out.
    size_t differ = 0;
    for (size_t i = 3; i < a.rgba.size(); i += 4) differ += (a.rgba[i] > 128) != (b.rgba[i] > 128);
    return static_cast<double>(differ) / static_cast<double>(a.rgba.size() / 4);
}

// The share of pixels that are near-white in one picture and not the other.
double WhiteDifference(const engine::Image& a, const engine::Image& b) {
    // The alpha limit keeps transparent pixels from counting as white, whatever colour they store.
    const auto white = [](const uint8_t* p) { return p[0] > 215 && p[1] > 215 && p[2] > 215 && p[3] > 200; };
    size_t differ = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) differ += white(&a.rgba[i]) != white(&b.rgba[i]);
    return static_cast<double>(differ) / static_cast<double>(a.rgba.size() / 4);
}

TEST(Pictures, TheSixColoursDifferInHueAndInShape) {
    for (const char* kind : {"SimpleChip", "SimpleBomb", "CrossBomb", "ColorBomb"}) {
        for (size_t i = 0; i < 6; ++i) {
            // Starting at i + 1 compares each pair once and no picture with itself: 15 pairs for
            // six colours, 60 over the four kinds.
            for (size_t j = i + 1; j < 6; ++j) {
                const std::string a = kind + FieldAssistant::chipTypes[i], b = kind + FieldAssistant::chipTypes[j];
                SCOPED_TRACE(a + " vs " + b);
                const engine::Image& ia = *Pictures().Find(a);
                const engine::Image& ib = *Pictures().Find(b);
                const auto ca = MeanColour(ia), cb = MeanColour(ib);
                // The sum of the three channel differences, from 0 to 765. Passing 30 takes, for
                // example, a little more than 10 in each channel or over 30 in one.
                const double distance = std::abs(ca[0] - cb[0]) + std::abs(ca[1] - cb[1]) + std::abs(ca[2] - cb[2]);
                EXPECT_GT(distance, 30.0);
                if (std::string_view(kind) != "ColorBomb") {
                    EXPECT_GT(SilhouetteDifference(ia, ib), 0.02);
                } else {
                    // A colour bomb's outline is the same sphere; its white emblem carries the shape.
                    EXPECT_GT(WhiteDifference(ia, ib), 0.01);
                }
            }
        }
    }
}

TEST(Pictures, TheThreeBombKindsOfAColourDiffer) {
    for (const std::string& colour : FieldAssistant::chipTypes) {
        // The plain chip is compared along with the three bombs, so each colour gives six pairs.
        const std::string ids[] = {"SimpleChip" + colour, "SimpleBomb" + colour, "CrossBomb" + colour, "ColorBomb" + colour};
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = i + 1; j < 4; ++j)
                EXPECT_GT(SilhouetteDifference(*Pictures().Find(ids[i]), *Pictures().Find(ids[j])), 0.03) << ids[i] << " vs " << ids[j];
    }
}

// At a phone's cell size a bomb must still show its gem's colour: light bars and glints on top
// may not wash the middle of the piece out to white (a yellow cross bomb read as a white blob).
TEST(Pictures, EveryBombKeepsItsColourInTheMiddle) {
    const auto whiteShare = [](const engine::Image& image) {
        size_t white = 0, seen = 0;
        // A quarter of the width each way from the centre: at 48 pixels r is 12, so columns 12 to
        // 35 are examined. Rows use the same r, which keeps the area square.
        const int r = image.width / 4;
        for (int y = image.height / 2 - r; y < image.height / 2 + r; ++y)
            for (int x = image.width / 2 - r; x < image.width / 2 + r; ++x) {
                const uint8_t* p = image.At(x, y);
                if (p[3] < 128) continue;
                ++seen;
                // The limit for blue is lower, so a pale yellow such as (240, 240, 210) counts as
                // washed out too.
                white += p[0] > 225 && p[1] > 225 && p[2] > 205;
            }
        // With nothing visible in the middle the share is 1, so an empty piece fails the check
        // below instead of passing it.
        return seen ? static_cast<double>(white) / static_cast<double>(seen) : 1.0;
    };
    // A colour bomb's white emblem is what it is known by; the others show their gem.
    for (const char* kind : {"SimpleBomb", "CrossBomb"})
        for (const std::string& colour : FieldAssistant::chipTypes) {
            const std::string id = kind + colour;
            EXPECT_LT(whiteShare(*Pictures().Find(id)), 0.2) << id;
        }
}

// Jelly layers must be told apart at a glance, not by comparing two shades of pink:
// each layer beyond the first adds light rim pixels the one below lacks.
TEST(Pictures, EachJellyLayerShowsMoreLightRimsThanTheOneBelow) {
    const auto light = [](const engine::Image& image) {
        size_t n = 0;
        // The limits differ by channel so that a pinkish white counts: (240, 200, 220) is light,
        // while a stronger pink such as (240, 150, 190) is not.
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            n += image.rgba[i] > 230 && image.rgba[i + 1] > 190 && image.rgba[i + 2] > 210 && image.rgba[i + 3] > 150;
        return static_cast<double>(n) / static_cast<double>(image.rgba.size() / 4);
    };
    for (int level = 1; level < 3; ++level) {
        const std::string lower = "Jelly" + std::to_string(level), upper = "Jelly" + std::to_string(level + 1);
        // The order of the subtraction matters: the upper layer must have more light pixels, by
        // over two hundredths of the picture. Merely being different is not enough.
        EXPECT_GT(light(*Pictures().Find(upper)) - light(*Pictures().Find(lower)), 0.02) << lower << " vs " << upper;
    }
}

TEST(Pictures, RasterisingAgainOnOneThreadGivesTheSamePixels) {
    // The last argument is the number of threads. The shared set leaves it at the default, so
    // equal bytes show that the result does not depend on how the work is divided.
    const engine::SvgPictures again(kArt, kCell, 0.7f, 1);
    // Checked first, because the loop looks each id up in both sets and uses the results without a
    // null check.
    ASSERT_EQ(again.Ids(), Pictures().Ids());
    for (const std::string& id : again.Ids()) EXPECT_EQ(again.Find(id)->rgba, Pictures().Find(id)->rgba) << id;
}

class SvgFolder : public QuietLog {};

TEST_F(SvgFolder, WorldWidthFollowsTheViewBoxAndPixelsPerCellScalesTheRaster) {
    TempFolder folder;
    // Two cells wide and half a cell high. At 48 pixels a cell that makes 96 by 24, and its world
    // width is 2 * 0.5 = 1.
    folder.Write("Wide.svg", Square(256, 64));
    folder.Write("Cell.svg", Square(128, 128, "#00FF00"));
    struct Case {
        float pixelsPerCell;
        int wideWidth, wideHeight, cellSide;
    };
    for (const Case c : {Case{48, 96, 24, 48}, Case{96, 192, 48, 96}, Case{128, 256, 64, 128}}) {
        SCOPED_TRACE(c.pixelsPerCell);
        const engine::SvgPictures pictures(folder.path(), c.pixelsPerCell, 0.5f);
        ASSERT_NE(pictures.Find("Wide"), nullptr);
        EXPECT_EQ(pictures.Find("Wide")->width, c.wideWidth);
        EXPECT_EQ(pictures.Find("Wide")->height, c.wideHeight);
        EXPECT_EQ(pictures.Find("Cell")->width, c.cellSide);
        EXPECT_EQ(pictures.Find("Cell")->height, c.cellSide);
        // World size does not depend on the raster's.
        EXPECT_FLOAT_EQ(pictures.WorldWidth("Wide"), 1.0f);
        EXPECT_FLOAT_EQ(pictures.WorldWidth("Cell"), 0.5f);
        const uint8_t* centre = pictures.Find("Cell")->At(c.cellSide / 2, c.cellSide / 2);
        // Green rather than Square's default red, so a picture mixed up with another or swapped
        // channels would show.
        EXPECT_EQ(centre[0], 0);
        EXPECT_EQ(centre[1], 255);
        EXPECT_EQ(centre[3], 255);
    }
    // A folder that loads without trouble must not log anything, not even a warning.
    EXPECT_TRUE(engine::Log::Recent("Pictures").empty());
}

TEST_F(SvgFolder, BrokenFilesAreLoggedByNameAndSkippedTheRestLoads) {
    TempFolder folder;
    folder.Write("Good.svg", Square(128, 128));
    // Each entry fails in its own way: no SVG at all, no viewBox, unusable numbers, a tag that
    // never ends, an svg only inside a comment. Huge would need 100000000 / 128 * 48 = 37.5
    // million pixels across.
    const struct {
        const char* file;
        const char* text;
    } broken[] = {
        {"NotXml.svg", "this is not a picture"},
        {"Empty.svg", ""},
        {"NoViewBox.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"9\" height=\"9\"/></svg>"},
        {"ZeroBox.svg", "<svg viewBox=\"0 0 0 128\"><rect width=\"9\" height=\"9\"/></svg>"},
        {"BadNumbers.svg", "<svg viewBox=\"0 0 wide 128\"></svg>"},
        {"Unclosed.svg", "<svg viewBox=\"0 0 128 128"},
        {"Commented.svg", "<!-- <svg viewBox=\"0 0 128 128\"> -->\n"},
        {"Huge.svg", "<svg viewBox=\"0 0 100000000 128\"><rect width=\"9\" height=\"9\"/></svg>"},
    };
    for (const auto& b : broken) folder.Write(b.file, b.text);
    const engine::SvgPictures pictures(folder.path(), kCell);
    // The full list is compared, so a broken file may not leave an id behind even when its picture
    // is null.
    EXPECT_EQ(pictures.Ids(), std::vector<std::string>{"Good"});
    ASSERT_NE(pictures.Find("Good"), nullptr);
    for (const auto& b : broken) {
        SCOPED_TRACE(b.file);
        const std::string id = std::filesystem::path(b.file).stem().string();
        EXPECT_EQ(pictures.Find(id), nullptr);
        EXPECT_EQ(pictures.WorldWidth(id), 0.0f);
        // Counted after Find and WorldWidth have asked for the picture, so neither of them may log
        // it a second time. The message must hold the file's full path.
        EXPECT_EQ(ErrorsNaming((folder.path() / b.file).string()), 1);
    }
}

TEST_F(SvgFolder, AMissingFolderIsLoggedAndHasNoPictures) {
    // Never created by any test here, so the folder is absent unless something else makes one with
    // this name.
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "tessaroo_no_such_art_folder";
    const engine::SvgPictures pictures(missing, kCell);
    EXPECT_TRUE(pictures.Ids().empty());
    EXPECT_EQ(pictures.Find("SimpleChipRed"), nullptr);
    // One error for the folder itself; the Find just before must not add another.
    EXPECT_EQ(ErrorsNaming(missing.string()), 1);
}

TEST_F(SvgFolder, TheOrderFileComesFirstOtherFilesFollowSortedAndAMissingNameIsAWarning) {
    TempFolder folder;
    for (const char* id : {"Apple", "Zebra", "Mango", "Kiwi"}) folder.Write(std::string(id) + ".svg", Square(128, 128));
    folder.Write("notes.txt", "not a picture");
    // Holds a comment, an empty line, a name with spaces around it, and Gone, which has no file.
    // Only Zebra and Kiwi are left to lead the list.
    folder.Write("order.txt", "# first these\nZebra\n\n  Kiwi  \nGone\n");
    const engine::SvgPictures pictures(folder.path(), kCell);
    EXPECT_EQ(pictures.Ids(), (std::vector<std::string>{"Zebra", "Kiwi", "Apple", "Mango"}));
    const auto entries = engine::Log::Recent("Pictures");
    // Exactly one entry, so the two text files in the folder are passed over without a word.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, engine::LogLevel::Warning);
    EXPECT_NE(entries[0].message.find("Gone"), std::string::npos);
}

TEST(SvgPicturesLifetime, DestroyedWhileItsWorkersAreBusyOrAfterOneFind) {
    // The sanitisers catch a worker outliving its pictures.
    { const engine::SvgPictures pictures(kArt, 128.0f, 0.7f, 8); }
    {
        // Eight threads are still rasterising the folder when Find needs one particular picture,
        // and again when the block ends. The destructor must stop them before the data they use
        // goes.
        const engine::SvgPictures pictures(kArt, 128.0f, 0.7f, 8);
        const engine::Image* background = pictures.Find("Background");
        ASSERT_NE(background, nullptr);
        // At 128 pixels a cell one pixel is one viewBox unit, so the background is 576 units, or
        // 4.5 cells, wide.
        EXPECT_EQ(background->width, 576);
    }
}

TEST(SvgViewBox, ReadsTheRootElementsViewBox) {
    using Box = std::optional<std::pair<float, float>>;
    // The result holds the last two of the four numbers, width and height. An XML declaration in
    // front of the root is skipped.
    EXPECT_EQ(engine::SvgViewBox("<?xml version=\"1.0\"?>\n<svg viewBox=\"0 0 384 128\">"), (Box{{384.0f, 128.0f}}));
    // Single quotes, commas between the numbers and fractions are accepted as well.
    EXPECT_EQ(engine::SvgViewBox("<svg width=\"2\" viewBox='0,0,64.5,32'>"), (Box{{64.5f, 32.0f}}));
    EXPECT_EQ(engine::SvgViewBox("<svgx viewBox=\"0 0 1 1\">"), std::nullopt) << "not an <svg> element";
    EXPECT_EQ(engine::SvgViewBox("<svg dataviewBox=\"0 0 1 1\">"), std::nullopt) << "not the attribute itself";
    EXPECT_EQ(engine::SvgViewBox("<svg viewBox=\"0 0 10\">"), std::nullopt) << "three numbers";
    // All four numbers are there, but a negative width is no usable size.
    EXPECT_EQ(engine::SvgViewBox("<svg viewBox=\"0 0 -5 10\">"), std::nullopt);
    EXPECT_EQ(engine::SvgViewBox("<svg><g viewBox=\"0 0 5 5\"/></svg>"), std::nullopt) << "only the root's own";
    // The comment comes first and holds a complete svg tag, so a plain search for the first one
    // would return 5 by 5.
    EXPECT_EQ(engine::SvgViewBox("<!-- <svg viewBox=\"0 0 5 5\"> --><svg viewBox=\"0 0 7 9\">"), (Box{{7.0f, 9.0f}}))
        << "not one in a comment";
}

TEST_F(SvgFolder, SavedPngReadsBackAsTheSamePixels) {
    TempFolder folder;
    const engine::Image& image = *Pictures().Find("ColorBombPurple");
    const std::filesystem::path file = folder.path() / "out.png";
    // SavePng returns nothing on success and a value on failure, the reverse of a success flag.
    ASSERT_EQ(engine::SavePng(image, file), std::nullopt);
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // Brings the loaded surface to R, G, B, A byte order, the order the picture has, whatever
    // format the loader chose.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    // Both sizes must match before the loop, which reads the picture at the surface's coordinates.
    ASSERT_EQ(rgba->w, image.width);
    ASSERT_EQ(rgba->h, image.height);
    size_t differ = 0;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        // x counts bytes, not pixels, and runs through the whole row from its first pixel. That
        // works because the picture's rows have no gaps, while the surface's rows are found
        // through its pitch.
        for (int x = 0; x < rgba->w * 4; ++x) differ += row[x] != image.At(0, y)[x];
    }
    SDL_FreeSurface(rgba);
    EXPECT_EQ(differ, 0u);

    // The parent folders are not created for the caller; a missing one is a failure.
    EXPECT_NE(engine::SavePng(image, folder.path() / "no" / "such" / "folder.png"), std::nullopt);
    // A picture without pixels is refused rather than written as an empty file.
    EXPECT_NE(engine::SavePng(engine::Image(), folder.path() / "empty.png"), std::nullopt);
}

}  // namespace

TEST(Pictures, APictureDrawnAtAnotherWidthIsRasterisedAtThatWidthInProportion) {
    const engine::SvgPictures pictures(kArt, kCell, 0.7f, 1);
    const engine::Image* base = pictures.Find("Button");
    ASSERT_NE(base, nullptr);
    // The base is 144 pixels wide, so this asks for 288. Only the width is given; the height
    // follows from the picture's shape, within a pixel of rounding.
    const engine::Image* wide = pictures.FindSized("Button", base->width * 2);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, base->width * 2);
    EXPECT_NEAR(wide->height, base->height * 2, 1);
    const engine::Image* small = pictures.FindSized("SimpleChipRed", 20);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 20);
    EXPECT_EQ(small->height, 20);
    // The pointers are compared, not the pixels: asking for the base width must not make a second
    // copy.
    EXPECT_EQ(pictures.FindSized("SimpleChipRed", pictures.Find("SimpleChipRed")->width), pictures.Find("SimpleChipRed"))
        << "the base width is the base raster";
    EXPECT_EQ(pictures.FindSized("NoSuchPicture", 20), nullptr);
    // A width of zero gives null even for a picture that exists.
    EXPECT_EQ(pictures.FindSized("SimpleChipRed", 0), nullptr);
}

TEST(Pictures, AReleasedPictureKeepsItsSizeAndCanStillBeDrawnAfresh) {
    const engine::SvgPictures pictures(kArt, kCell, 0.7f, 1);
    // Read before the release, since Find returns null afterwards and the size to ask for again
    // would be lost.
    const int width = pictures.Find("Stone")->width;
    pictures.Release("Stone");
    EXPECT_EQ(pictures.Find("Stone"), nullptr) << "its pixels are the window's now";
    // The world width outlives the pixels, so a piece can still be laid out after its picture has
    // been handed over.
    EXPECT_FLOAT_EQ(pictures.WorldWidth("Stone"), 0.7f);
    const engine::Image* again = pictures.FindSized("Stone", width);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->width, width);
    EXPECT_TRUE(engine::Log::Recent("Pictures").empty()) << "a release is not an error";
}

// The window takes each picture into a texture and releases it; a scaled copy made after
// the shared raster went must go too, or every piece size stays in memory twice.
TEST(Pictures, ReleaseFreesScaledCopiesMadeBeforeAndAfterTheSharedRaster) {
    const engine::SvgPictures pictures(kArt, kCell, 0.7f, 1);
    // Find also makes the shared raster, so the first step starts with it held.
    const int width = pictures.Find("Stone")->width;
    struct Step {
        const char* what;
        bool releaseFirst;  // the shared raster is taken before the scaled copy is made
    };
    // Both steps use the same SvgPictures, so their order counts: the first needs the shared
    // raster that Find has just made, and by the second it has been released.
    for (const Step& step : {Step{"copy made while the shared raster is held", false},
                             Step{"copy made after the shared raster was released", true}}) {
        SCOPED_TRACE(step.what);
        if (step.releaseFirst) pictures.Release("Stone");
        // Seven pixels off the base width, so FindSized must make a scaled copy and cannot answer
        // with the shared raster.
        ASSERT_NE(pictures.FindSized("Stone", width + 7), nullptr);
        // Shows that the count does rise while a copy is held; otherwise the zero below would
        // prove nothing.
        EXPECT_GT(pictures.HeldBytes(), 0u);
        pictures.Release("Stone");
        // The count is for all pictures together. Stone is the only one this test has asked for,
        // so any byte left would be its own.
        EXPECT_EQ(pictures.HeldBytes(), 0u) << "nothing of Stone is held once the window has it";
        // And it can still be drawn afresh, at that size, after the release.
        const engine::Image* again = pictures.FindSized("Stone", width + 7);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->width, width + 7);
        // Drops the fresh copy too, so the next step does not begin with a copy of this size
        // already held.
        pictures.Release("Stone");
    }
}
