#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/LevelFile.hpp"
#include "board/SlotForChip.hpp"
#include "platform/GameObject.hpp"
#include "session/AnimationAssistant.hpp"
#include "session/Move.hpp"
#include "tests/common/GameFixture.hpp"
#include "tests/common/RandomLevels.hpp"

namespace {

using testing_support::Dice;

// Random boards with every kind of piece and obstacle, played through the game's
// scene by the same input a player gives: a drag for each move the search finds.
// After every move the board must come to rest with every counter at zero and
// every piece a child of the cell that holds it.
class PlaySoak : public testing_support::GameTest {
protected:
    static constexpr int kBoards = 12;
    static constexpr int kMovesPerBoard = 30;

    std::string Problem() {
        if (session().animate() || session().matching() || session().gravity())
            return "counters " + std::to_string(session().animate()) + "/" + std::to_string(session().matching()) +
                   "/" + std::to_string(session().gravity()) + " at rest";
        for (int x = 0; x < board().width(); ++x)
            for (int y = 0; y < board().height(); ++y) {
                const Slot* cell = board().GetSlot(x, y);
                const Chip* chip = cell ? cell->GetChip() : nullptr;
                if (!chip) continue;
                if (chip->gameObject().parent() != &cell->gameObject())
                    return "the piece of " + std::to_string(x) + "x" + std::to_string(y) + " is not its child";
                if (chip->parentSlot.get() != cell->slotForChip.get())
                    return "the piece of " + std::to_string(x) + "x" + std::to_string(y) + " names another cell";
            }
        return {};
    }
};

TEST_F(PlaySoak, RandomBoardsComeToRestAfterEveryMove) {
    Dice dice(20261223);
    std::vector<LevelProfile> levels;
    for (int i = 0; i < kBoards; ++i) {
        LevelProfile p = testing_support::RandomProfile(dice);
        p.moveCount = 1000;  // the soak decides when to stop
        p.firstStarScore = p.secondStarScore = p.thirdStarScore = 1000000;
        levels.push_back(p);
    }
    BuildGame(levels);
    int moves = 0;
    for (int level = 1; level <= kBoards; ++level) {
        SCOPED_TRACE("board " + std::to_string(level) + ":\n" + WriteLevel(levels[static_cast<size_t>(level - 1)]));
        if (level > 1) {
            // A board no shuffle could save has ended its level: its popup's clip drops taps.
            ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
            session().Quit();
            ASSERT_TRUE(RunUntil([&] { return page() == "LevelList" && PanelsIdle(); }, 600));
        }
        StartLevel(level);
        for (int i = 0; i < kMovesPerBoard && session().isPlaying(); ++i) {
            const std::vector<Move> found = FindMoves();
            if (found.empty()) {
                // The shuffle watcher deals with a dead board; give it its time.
                RunSeconds(3);
                ASSERT_TRUE(Settle()) << "no rest after a shuffle";
                continue;
            }
            const Move& m = found[static_cast<size_t>(dice.Below(static_cast<int>(found.size())))];
            const Side side = m.toX > m.fromX ? Side::Right : Side::Top;
            DragSwap(m.fromX, m.fromY, side);
            ASSERT_TRUE(Settle(60 * 60)) << "no rest after move " << i;
            const std::string problem = Problem();
            ASSERT_EQ(problem, "") << "after move " << i;
            ++moves;
        }
    }
    EXPECT_GT(moves, kBoards * 5) << "the boards should offer moves";
}

}  // namespace
