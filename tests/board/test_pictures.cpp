/*
 * Checks the pictures the game draws for itself, the raster routines for shapes, paints and blur,
 * and the writing and reading of PNG files. One shared set of pictures is drawn on first use and
 * then only read, so the picture tests do not depend on their order. The catalogue test compares
 * that set with the sprite names found in the game's templates, while others measure coverage and
 * colour to show that pieces can be told apart. The raster tests work on tiny images whose pixel
 * values can be computed by hand.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "board/ContentAssistant.hpp"
#include "board/FieldAssistant.hpp"
#include "content/Pictures.hpp"
#include "content/Raster.hpp"
#include "pieces/Block.hpp"
#include "pieces/Jelly.hpp"
#include "platform/GameObject.hpp"
#include "platform/Prefab.hpp"
#include "platform/Renderers.hpp"
#include "tests/common/BoardFixture.hpp"

namespace {

constexpr int kCell = 48;  // small, so the suite stays quick under the sanitisers

// Drawn once for the suite: every test only reads them.
const GamePictures& Pictures() {
    // A function-local static is built on the first call and reused afterwards. The second
    // argument is the width of one cell in world units.
    static const GamePictures pictures(kCell, 0.7f);
    return pictures;
}

// Gathers sprite names from an object and, by recursion, from everything below it. Jelly and Block
// carry lists of sprites, so their names are added besides the one the renderer currently holds.
// The set folds repeated names together.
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
    // Templates are instantiated in the fixture's scene so that their components and children can
    // be walked like those of live pieces.
    for (const auto& item : ContentAssistant::main->cItems)
        CollectSprites(engine::Instantiate(scene(), item.item), ids);
    // Guards against an empty walk: with no names collected, the loop below would pass without
    // checking anything.
    ASSERT_GT(ids.size(), 24u) << "the walk found the templates' pictures";
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_NE(Pictures().Find(id), nullptr);
        EXPECT_GT(Pictures().WorldWidth(id), 0.0f);
    }
    EXPECT_EQ(Pictures().Find("NoSuchPicture"), nullptr);
    // An unknown name gives a null picture and a width of zero.
    EXPECT_EQ(Pictures().WorldWidth("NoSuchPicture"), 0.0f);
}

double OpaqueShare(const engine::Image& image) {
    size_t seen = 0;
    // Pixels are four bytes with alpha last, so the walk starts at byte 3. Alpha above 32 of 255
    // counts as seen, which leaves out faint glows and shadows.
    for (size_t i = 3; i < image.rgba.size(); i += 4) seen += image.rgba[i] > 32;
    return static_cast<double>(seen) / static_cast<double>(image.rgba.size() / 4);
}

TEST(Pictures, EachIsItsSizeAndVisible) {
    const std::vector<std::string> extras = {"Stone", "Sugar", "SlotEmpty", "Branch", "Weed", "TeleportIn",
                                             "TeleportOut", "SugarDrop", "Star", "StarEmpty", "Block1", "Jelly1"};
    for (const std::string& id : extras) EXPECT_NE(Pictures().Find(id), nullptr) << id;
    for (const std::string& id : Pictures().Ids()) {
        SCOPED_TRACE(id);
        // The names come from Ids(), so Find must return a picture for each one and the result can
        // be dereferenced.
        const engine::Image& image = *Pictures().Find(id);
        ASSERT_EQ(image.rgba.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
        // These four have sizes of their own; every other picture must fill exactly one cell.
        if (id != "Wall" && id != "Button" && id != "Panel" && id != "Background") {
            EXPECT_EQ(image.width, kCell);
            EXPECT_EQ(image.height, kCell);
        }
        // On a 48 by 48 tile, which has 2304 pixels, this asks for at least 93 visible ones.
        EXPECT_GT(OpaqueShare(image), 0.04) << "nearly transparent";
    }
    // One cell of picture is one cell of world.
    EXPECT_FLOAT_EQ(Pictures().WorldWidth("SimpleChipRed"), 0.7f);
    // The button is three cells wide, so its world width is 3 * 0.7 = 2.1.
    EXPECT_FLOAT_EQ(Pictures().WorldWidth("Button"), 0.7f * 3);
    EXPECT_EQ(Pictures().Find("Background")->rgba[3], 255) << "the backdrop is opaque";
}

// Mean colour over the visible pixels.
std::array<double, 3> MeanColour(const engine::Image& image) {
    std::array<double, 3> sum{};
    double weight = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        // Weighting by alpha keeps the stored colour of clear pixels out of the mean. A half-clear
        // pixel counts about half as much as a solid one.
        const double a = image.rgba[i + 3] / 255.0;
        for (size_t k = 0; k < 3; ++k) sum[k] += image.rgba[i + k] * a;
        weight += a;
    }
    // Divides by the total alpha, so the picture needs at least one pixel that is not fully clear.
    for (double& v : sum) v /= weight;
    return sum;
}

// The share of pixels whose coverage differs: a shape difference, hue aside.
double SilhouetteDifference(const engine::Image& a, const engine::Image& b) {
    size_t differ = 0;
    // The loop runs over the first picture and uses the same offsets in the second, so both must
    // have the same size.
    for (size_t i = 3; i < a.rgba.size(); i += 4) differ += (a.rgba[i] > 128) != (b.rgba[i] > 128);
    return static_cast<double>(differ) / static_cast<double>(a.rgba.size() / 4);
}

// The share of pixels that are near-white in one picture and not the other.
double WhiteDifference(const engine::Image& a, const engine::Image& b) {
    // Requires high alpha as well as bright channels, so a clear pixel that happens to store white
    // does not count.
    const auto white = [](const uint8_t* p) { return p[0] > 215 && p[1] > 215 && p[2] > 215 && p[3] > 200; };
    size_t differ = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) differ += white(&a.rgba[i]) != white(&b.rgba[i]);
    return static_cast<double>(differ) / static_cast<double>(a.rgba.size() / 4);
}

TEST(Pictures, TheSixColoursDifferInHueAndInShape) {
    for (const char* kind : {"SimpleChip", "SimpleBomb", "CrossBomb", "ColorBomb"}) {
        for (size_t i = 0; i < 6; ++i) {
            // Starting at i + 1 compares each pair once, 15 pairs for each kind.
            for (size_t j = i + 1; j < 6; ++j) {
                const std::string a = kind + FieldAssistant::chipTypes[i], b = kind + FieldAssistant::chipTypes[j];
                SCOPED_TRACE(a + " vs " + b);
                const auto ca = MeanColour(*Pictures().Find(a)), cb = MeanColour(*Pictures().Find(b));
                // Sum of the three channel differences on the 0 to 255 scale. Differences of 10,
                // 10 and 11 give 31 and just pass.
                const double distance = std::abs(ca[0] - cb[0]) + std::abs(ca[1] - cb[1]) + std::abs(ca[2] - cb[2]);
                EXPECT_GT(distance, 30.0);
                const engine::Image& ia = *Pictures().Find(a);
                const engine::Image& ib = *Pictures().Find(b);
                if (std::string_view(kind) != "ColorBomb") {
                    // On a 48 by 48 tile, 2 percent means at least 47 pixels covered in one
                    // picture and not in the other.
                    EXPECT_GT(SilhouetteDifference(ia, ib), 0.02);
                } else {
                    // A colour bomb's outline is the same sphere; its white emblem, about a tenth of the tile, carries the shape.
                    EXPECT_GT(WhiteDifference(ia, ib), 0.01);
                }
            }
        }
    }
}

// Also compares the plain chip, giving four pictures and six pairs per colour. Only the outline is
// compared, since the colour is meant to be shared.
TEST(Pictures, TheThreeBombKindsOfAColourDiffer) {
    for (const std::string& colour : FieldAssistant::chipTypes) {
        const std::string ids[] = {"SimpleChip" + colour, "SimpleBomb" + colour, "CrossBomb" + colour, "ColorBomb" + colour};
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = i + 1; j < 4; ++j)
                EXPECT_GT(SilhouetteDifference(*Pictures().Find(ids[i]), *Pictures().Find(ids[j])), 0.03) << ids[i] << " vs " << ids[j];
    }
}

// Drawing must depend only on the cell size and world width. Any randomness or state left over
// from the first set would show up as a differing byte.
TEST(Pictures, DrawingTwiceGivesTheSamePixels) {
    const GamePictures again(kCell, 0.7f);
    // Stops here if the names differ, because the loop looks up each of them in both sets.
    ASSERT_EQ(again.Ids(), Pictures().Ids());
    for (const std::string& id : again.Ids()) EXPECT_EQ(again.Find(id)->rgba, Pictures().Find(id)->rgba) << id;
}

TEST(Pictures, TheContactSheetHoldsEveryPictureInOrder) {
    const engine::Image sheet = ContactSheet(Pictures(), 10);
    const size_t count = Pictures().Ids().size();
    // For a 48 pixel cell the gap is max(2, 3) = 3, so ten columns make a sheet 10 * 51 + 3 = 513
    // pixels wide.
    const int gap = std::max(2, kCell / 16);
    EXPECT_EQ(sheet.width, 10 * (kCell + gap) + gap);
    // Adding 9 before dividing rounds the row count up: 25 pictures would take 34 / 10 = 3 rows.
    EXPECT_EQ(sheet.height, static_cast<int>((count + 9) / 10) * (kCell + gap) + gap);
    // The first tile is the first picture, unscaled, over the tile's backdrop: its opaque centre shows through.
    const engine::Image& first = *Pictures().Find(Pictures().Ids()[0]);
    const uint8_t* centre = first.At(kCell / 2, kCell / 2);
    // Needed for the comparison below: a partly clear centre would be blended with the backdrop
    // and no longer match.
    ASSERT_EQ(centre[3], 255);
    // The first tile starts one gap in from both edges, so its centre is at 3 + 24 = 27.
    const uint8_t* onSheet = sheet.At(gap + kCell / 2, gap + kCell / 2);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(onSheet[k], centre[k]);
}

TEST(Raster, ACircleIsSolidInsideClearOutsideAndSoftOnItsRim) {
    engine::Image image(40, 40);
    const raster::Shape circle = raster::Circle({20, 20}, 12.3f);
    raster::Fill(image, circle, raster::Solid(raster::Hex(0xFF0000)));
    EXPECT_EQ(image.At(20, 20)[3], 255);
    EXPECT_EQ(image.At(20, 20)[0], 255);
    EXPECT_EQ(image.At(2, 2)[3], 0);
    EXPECT_EQ(image.At(20, 35)[3], 0);
    // Along a row through the centre the edge pixel is partly covered.
    int partial = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) partial += image.At(x, y)[3] > 0 && image.At(x, y)[3] < 255;
    // The rim is about 2 * 3.14 * 12.3 = 77 pixels long, so 40 leaves plenty of room while still
    // ruling out a hard edge.
    EXPECT_GT(partial, 40) << "a rim of partly covered pixels all round";
    const uint8_t rim = image.At(32, 20)[3];  // the centre of pixel 32 is 0.2 px outside radius 12.3
    EXPECT_GT(rim, 0);
    EXPECT_LT(rim, 255);
    // Coverage falls from 1 to 0 over one pixel across the edge and is 0.5 on it, so 0.2 outside
    // gives 0.5 - 0.2 = 0.3.
    EXPECT_NEAR(raster::Coverage(circle, 32, 20), 0.3f, 0.02f);
}

TEST(Raster, ShapesAndPaints) {
    const raster::Shape square = raster::RoundedRect(10, 10, 30, 30, 0);
    EXPECT_FLOAT_EQ(raster::Coverage(square, 15, 15), 1.0f);
    EXPECT_FLOAT_EQ(raster::Coverage(square, 5, 15), 0.0f);
    // Rounded corners leave the corner pixel out.
    const raster::Shape rounded = raster::RoundedRect(10, 10, 30, 30, 8);
    // The pixel centre (10.5, 10.5) is about 10.6 from the corner's centre at (18, 18), well
    // beyond the radius of 8.
    EXPECT_FLOAT_EQ(raster::Coverage(rounded, 10, 10), 0.0f);
    EXPECT_FLOAT_EQ(raster::Coverage(rounded, 20, 10), 1.0f);
    // A triangle, both windings.
    const raster::Shape tri = raster::Polygon({{0, 0}, {40, 0}, {0, 40}});
    const raster::Shape triBack = raster::Polygon({{0, 40}, {40, 0}, {0, 0}});
    EXPECT_FLOAT_EQ(raster::Coverage(tri, 5, 5), 1.0f);
    // The slanted side runs along x + y = 40, and this pixel lies beyond it.
    EXPECT_FLOAT_EQ(raster::Coverage(tri, 30, 30), 0.0f);
    EXPECT_FLOAT_EQ(raster::Coverage(triBack, 5, 5), 1.0f);
    // The hole is cut from the middle of a square that was solid, so the subtraction alone clears
    // this pixel.
    EXPECT_FLOAT_EQ(raster::Coverage(raster::Subtract(square, raster::Circle({20, 20}, 5)), 20, 20), 0.0f);

    // A feathered edge ramps over its width: half covered on the edge, clear half the width out.
    const raster::Shape soft = raster::Feather(raster::RoundedRect(0, 0, 20.5f, 40, 0), 8);
    EXPECT_NEAR(raster::Coverage(soft, 20, 20), 0.5f, 0.01f);
    // The centre of pixel 18 is 2 inside the edge, so coverage is 0.5 + 2 / 8 = 0.75. Pixel 25 is
    // 5 outside, past the half width of 4, and gets nothing.
    EXPECT_NEAR(raster::Coverage(soft, 18, 20), 0.75f, 0.01f);
    EXPECT_FLOAT_EQ(raster::Coverage(soft, 25, 20), 0.0f);

    const raster::Paint linear = raster::Linear({0, 0}, {10, 0}, {{0, raster::Hex(0x000000)}, {1, raster::Hex(0xFFFFFF)}});
    // Five tenths of the way along the axis. The y of 3 has no effect, because only the distance
    // along the horizontal axis counts.
    EXPECT_NEAR(linear.At(5, 3).r, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(linear.At(-4, 0).r, 0.0f) << "clamped before the first stop";
    EXPECT_FLOAT_EQ(linear.At(20, 0).r, 1.0f) << "clamped past the last stop";
    const raster::Paint radial = raster::Radial({0, 0}, 10, {{0, raster::Hex(0xFFFFFF)}, {1, raster::Hex(0x000000)}});
    // (6, 8) is 10 from the centre, right at the last stop, and (3, 4) is 5 away, halfway between
    // the stops.
    EXPECT_NEAR(radial.At(6, 8).r, 0.0f, 1e-5f);
    EXPECT_NEAR(radial.At(3, 4).r, 0.5f, 1e-5f);
}

TEST(Raster, HalfOpaqueOverOpaqueBlendsAndOverClearKeepsItsColour) {
    engine::Image image(4, 1);
    // Blue covers only pixels 0 and 1, so the half-opaque red below lands on solid blue at one end
    // and on nothing at the other.
    raster::Fill(image, raster::RoundedRect(0, 0, 2, 1, 0), raster::Solid(raster::Hex(0x0000FF)));
    raster::Fill(image, raster::RoundedRect(0, 0, 4, 1, 0), raster::Solid(raster::Hex(0xFF0000, 0.5f)));
    // Half of 255 is 127.5, so red and blue may round either way; the tolerance of 1 allows for
    // that.
    EXPECT_NEAR(image.At(0, 0)[0], 128, 1);
    EXPECT_NEAR(image.At(0, 0)[2], 127, 1);
    EXPECT_EQ(image.At(0, 0)[3], 255);
    // Straight alpha: over nothing, the colour stays full red at half opacity.
    EXPECT_EQ(image.At(3, 0)[0], 255);
    EXPECT_EQ(image.At(3, 0)[2], 0);
    EXPECT_NEAR(image.At(3, 0)[3], 128, 1);
}

TEST(Raster, BlurSpreadsAlphaWithoutDarkeningAndKeepsTheTotal) {
    engine::Image image(31, 31);
    // A 5 by 5 square with 13 clear pixels on every side, leaving the blur room to spread inside
    // the image. Its alpha adds up to 25 * 255 = 6375.
    raster::Fill(image, raster::RoundedRect(13, 13, 18, 18, 0), raster::Solid(raster::Hex(0xFFFFFF)));
    double before = 0;
    for (size_t i = 3; i < image.rgba.size(); i += 4) before += image.rgba[i];
    raster::Blur(image, 6);
    double after = 0;
    for (size_t i = 3; i < image.rgba.size(); i += 4) after += image.rgba[i];
    // Rounding each pixel to a whole byte shifts the total a little, so 3 percent, about 191, is
    // allowed.
    EXPECT_NEAR(after, before, before * 0.03);
    EXPECT_LT(image.At(15, 15)[3], 255) << "the centre softened";
    EXPECT_GT(image.At(15, 22)[3], 0) << "alpha reached beyond the square";
    // Clear pixels store black, so averaging colour without regard to alpha would give grey here.
    // The pixel lies five rows below the square's last row.
    EXPECT_EQ(image.At(15, 22)[0], 255) << "no black bled in from the clear pixels";
}

TEST(Png, WrittenAndReadBackIsTheSameImage) {
    // The process id keeps test processes running at the same time from using the same file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tessaroo_pictures_" + std::to_string(::getpid()) + ".png");
    const engine::Image& image = *Pictures().Find("ColorBombPurple");
    // WritePng returns an error, so an empty result means success. ReadPng is the other way round:
    // empty means it failed.
    ASSERT_EQ(WritePng(image, file), std::nullopt);
    const auto back = ReadPng(file);
    // Removed before the checks on the result, so a failed comparison leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, image.width);
    EXPECT_EQ(back->height, image.height);
    // Compares every byte, so the file must keep colour and alpha exactly, including partly clear
    // edges.
    EXPECT_EQ(back->rgba, image.rgba);
}

TEST(Png, FailuresAreReportedNotCrashes) {
    // The parent folder is not there, so opening a file beneath it fails for both writing and
    // reading.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tessaroo_no_such_folder" / "x";
    EXPECT_NE(WritePng(*Pictures().Find("Star"), dir / "a.png"), std::nullopt);
    // An image without pixels must be refused even though the target folder exists.
    EXPECT_NE(WritePng(engine::Image(), std::filesystem::temp_directory_path() / "tessaroo_empty.png"), std::nullopt);
    EXPECT_EQ(ReadPng(dir / "missing.png"), std::nullopt);
    // Unlike the missing file above, this one opens normally but holds plain text, so the reader
    // has to reject it by its content.
    const std::filesystem::path junk =
        std::filesystem::temp_directory_path() / ("tessaroo_junk_" + std::to_string(::getpid()) + ".png");
    { std::FILE* f = std::fopen(junk.c_str(), "wb"); std::fputs("not a png", f); std::fclose(f); }
    EXPECT_EQ(ReadPng(junk), std::nullopt);
    std::filesystem::remove(junk);
}

}  // namespace
