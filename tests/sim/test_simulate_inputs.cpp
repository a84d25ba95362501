/*
 * Checks the two readers that turn files named by a caller into simulation input, ReadSeeds and
 * LoadLevels. Each test writes small real files into a folder of its own, passes their paths to a
 * reader and compares the values that come back. For refused input it compares the error text,
 * mostly word for word, so a change to a message's wording must be made here too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "sim/SimulateInputs.hpp"

namespace {

class SimulateInputs : public testing::Test {
protected:
    void SetUp() override {
        // A killed run skips TearDown, and a later process can get the same id, so leftovers under
        // this name go first.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "set");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Write(const std::string& name, const std::string& text) {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Binary mode keeps the line ends as written.
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    }
    // One folder a test: ctest runs the cases side by side.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::string("tessaroo-simulate-inputs-") + testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
         std::to_string(::getpid()));
    const std::string level = R"({"width": 5, "height": 5, "chipCount": 4, "moveCount": 3})";
};

TEST_F(SimulateInputs, SeedsAreWholeNumbersWithComments) {
    std::vector<uint32_t> seeds;
    std::string error;
    ASSERT_TRUE(ReadSeeds(Write("s.txt", "# seeds\n1 2\t3\n\n4294967295  # the last\n0\n"), seeds, error)) << error;
    EXPECT_EQ(seeds, (std::vector<uint32_t>{1, 2, 3, 4294967295u, 0}));

    struct Case {
        std::string text, error;
    };
    const std::string file = (folder / "bad.txt").string();
    for (const Case& c : {Case{"1\n2 12x\n", file + " line 2: '12x' is not a seed (a whole number from 0 to 4294967295)"},
                          Case{"-1\n", file + " line 1: '-1' is not a seed (a whole number from 0 to 4294967295)"},
                          Case{"+1\n", file + " line 1: '+1' is not a seed (a whole number from 0 to 4294967295)"},
                          Case{"4294967296\n", file + " line 1: '4294967296' is not a seed (a whole number from 0 to 4294967295)"},
                          Case{"99999999999999999999999\n", file + " line 1: '99999999999999999999999' is not a seed (a whole number from 0 to 4294967295)"},
                          Case{"# none\n", file + ": no seeds in it"}}) {
        seeds.clear();
        Write("bad.txt", c.text);
        EXPECT_FALSE(ReadSeeds(file, seeds, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(ReadSeeds(folder / "missing.txt", seeds, error));
    EXPECT_EQ(error, "cannot read " + (folder / "missing.txt").string());
}

TEST_F(SimulateInputs, ManifestsStandForTheirLevelsInsideTheirFolder) {
    Write("set/a.json", level);
    Write("set/b.json", level);
    Write("one.json", level);
    const std::string manifest = Write("set/manifest.json", R"({"levels": ["a.json", "b.json"]})");
    std::vector<SimLevel> levels;
    std::string error;
    // The manifest's two levels take its place in the argument order, ahead of one.json, which
    // makes three.
    ASSERT_TRUE(LoadLevels({manifest, (folder / "one.json").string()}, levels, error)) << error;
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].name, (folder / "set" / "a.json").string());
    EXPECT_EQ(levels[1].name, (folder / "set" / "b.json").string());
    EXPECT_EQ(levels[2].name, (folder / "one.json").string());
    EXPECT_EQ(levels[2].profile.moveCount, 3);

    // Entries are raw JSON, quotes included, because the message repeats them that way. The file
    // behind ../one.json exists and loaded above, so only its place outside the folder can refuse
    // it.
    for (const std::string& entry : {std::string(R"("../one.json")"), std::string(R"("/etc/passwd")"), std::string("7")}) {
        const std::string bad = Write("set/bad.json", R"({"levels": [)" + entry + "]}");
        levels.clear();
        EXPECT_FALSE(LoadLevels({bad}, levels, error)) << entry;
        EXPECT_EQ(error, bad + ": levels: every entry must be a file name inside the manifest's folder, got " + entry);
    }
    // A level that does not load stops the run with the loader's own message, which names the file.
    const std::string broken = Write("broken.json", R"({"width": 40})");
    EXPECT_FALSE(LoadLevels({broken}, levels, error));
    EXPECT_NE(error.find(broken), std::string::npos) << error;
    EXPECT_FALSE(LoadLevels({(folder / "nothing.json").string()}, levels, error));
    EXPECT_EQ(error, "cannot read " + (folder / "nothing.json").string());
}

}  // namespace
