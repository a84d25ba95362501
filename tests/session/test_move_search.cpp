/*
 * Checks the search for useful swaps and the session routines that act on it: the hint, the
 * reshuffle and the end of a board without moves. The first half compares the search on small
 * boards with hand-worked lists and with trial swaps of the real pieces. The second half plays
 * whole levels and watches event counts, flashing pieces, cell positions and the page shown. Move
 * lists are compared in order, so the order in which pairs are visited is fixed here too. Tests
 * that replace the main level or the scene's session put it back themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "board/SlotForChip.hpp"
#include "platform/Animation.hpp"
#include "platform/DebugPanel.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "session/Move.hpp"
#include "tests/common/BoardFixture.hpp"
#include "tests/common/GameFixture.hpp"

using testing_support::Layer;
using testing_support::PatternChips;
using testing_support::WallHLayer;

namespace {

// A combination table the test can see: any two bombs combine.
bool BombsCombine(std::string_view a, std::string_view b) {
    // Pairs of the three named types count, a type with itself included; a plain piece on either
    // side makes the answer false.
    auto bomb = [](std::string_view t) { return t == "SimpleBomb" || t == "CrossBomb" || t == "ColorBomb"; };
    return bomb(a) && bomb(b);
}
bool NothingCombines(std::string_view, std::string_view) { return false; }

using Cells = std::tuple<int, int, int, int>;
// Drops the match and the potential so that a case can state cells alone. Order and duplicates are
// kept, so a swap reported twice or out of turn fails the comparison.
std::vector<Cells> CellsOf(const std::vector<Move>& moves) {
    std::vector<Cells> out;
    for (const Move& m : moves) out.emplace_back(m.fromX, m.fromY, m.toX, m.toY);
    return out;
}

// ---- The search on small boards ----

class MoveSearch : public testing_support::BoardTest {};

struct SearchCase {
    const char* name;
    std::string level;
    std::vector<Cells> moves;
    // The default refuses all pairs, so a case without a table of its own expects swaps that make
    // a line and nothing else.
    CombinesTest combines = &NothingCombines;
};

class SearchCases : public MoveSearch, public testing::WithParamInterface<SearchCase> {};

// 4 x 4 boards of a pattern with no line and no move; marks of level colour 1
// leave one swap that lines up three in the bottom row.
std::string Board(std::string chip, std::string more = "") {
    // `more` is pasted straight after the chip layer, so a non-empty value has to start with a
    // comma.
    return R"({"width": 4, "height": 4, "chip": )" + chip + more + "}";
}
// Swapping (2, 0) with (2, 1) brings the third '1' down and completes (0, 0) to (2, 0). The move
// is listed from the lower cell to the upper one: {2, 0, 2, 1}.
const std::string kOneSwap = PatternChips(4, 4, {{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}});

TEST_P(SearchCases, FindsExactlyTheUsefulSwaps) {
    const SearchCase& c = GetParam();
    Build(c.level);
    EXPECT_EQ(CellsOf(FindMoves(c.combines)), c.moves) << Picture();
}

// The wall, branch and hole cases each spoil the one swap of kOneSwap, so their empty lists are
// due to the obstacle and not to the pieces.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchCases,
    testing::Values(
        SearchCase{"APatternHasNone", Board(PatternChips(4, 4)), {}},
        SearchCase{"ALineOfThreeByOneSwap", Board(kOneSwap), {{2, 0, 2, 1}}},
        SearchCase{"NotAcrossAWall", Board(kOneSwap, R"(, "wallH": )" + WallHLayer(4, 4, {{2, 0, '_'}})), {}},
        SearchCase{"NotWithABranchOnEitherCell", Board(kOneSwap, R"(, "block": )" + Layer(4, 4, '.', {{2, 1, 'B'}})), {}},
        SearchCase{"NotIntoAHole", Board(kOneSwap, R"(, "slot": )" + Layer(4, 4, '#', {{2, 1, '.'}})), {}},
        // A stone is a plain piece: swapping it away brings the line's third piece in.
        SearchCase{"AStoneSwappedOutOfTheLine",
                   Board(PatternChips(4, 4, {{0, 0, '1'}, {1, 0, '1'}, {2, 0, 'S'}, {2, 1, '1'}})), {{2, 0, 2, 1}}},
        // Two bombs side by side make no line: a move only where the table combines them.
        SearchCase{"TwoBombsTheTableCombines",
                   Board(PatternChips(4, 4), R"(, "powerup": )" + Layer(4, 4, '.', {{1, 2, 'o'}, {2, 2, '+'}})),
                   {{1, 2, 2, 2}}, &BombsCombine},
        SearchCase{"TwoBombsTheTableDoesNotHold",
                   Board(PatternChips(4, 4), R"(, "powerup": )" + Layer(4, 4, '.', {{1, 2, 'o'}, {2, 2, '+'}})), {}},
        // Bombs of one colour still combine.
        SearchCase{"TwoBombsOfOneColour",
                   Board(PatternChips(4, 4, {{1, 2, '1'}, {2, 2, '1'}}),
                         R"(, "powerup": )" + Layer(4, 4, '.', {{1, 2, 'o'}, {2, 2, 'o'}})),
                   {{1, 2, 2, 2}}, &BombsCombine}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoveSearch, TheMoveCarriesTheStrongerMatchAndBothPotentials) {
    // (1, 1) down makes the bottom line of three; (1, 0) up makes the column line of three above.
    Build(Board(PatternChips(4, 4, {{0, 0, '1'}, {2, 0, '1'}, {1, 1, '1'}, {1, 0, '2'}, {1, 2, '2'}, {1, 3, '2'}})));
    // After the swap row 0 reads 1 1 1 from x = 0 to 2, and column 1 holds 2 2 2 from y = 1 to 3,
    // so both swapped cells have a match.
    const std::vector<Move> moves = FindMoves();
    ASSERT_EQ(CellsOf(moves), (std::vector<Cells>{{1, 0, 1, 1}})) << Picture();
    const Move& m = moves.front();
    // Each line of three brings 3, and the move adds both: 3 + 3 = 6.
    EXPECT_EQ(m.potencial, 6);
    ASSERT_TRUE(m.solution);
    // Equal potentials: the first cell's match stays.
    EXPECT_EQ(m.solution->x, 1);
    EXPECT_EQ(m.solution->y, 0);
    EXPECT_TRUE(m.solution->h);
    EXPECT_EQ(m.solution->count, 3);
}

// The cells, not the field model, say where obstacles stand: a branch hit away frees its piece.
TEST_F(MoveSearch, APieceFreedFromItsBranchCanMove) {
    Build(Board(kOneSwap, R"(, "block": )" + Layer(4, 4, '.', {{2, 1, 'B'}})));
    ASSERT_TRUE(FindMoves().empty());
    // Blocks take one hit per event, so the crush gets an event of its own.
    session().EventCounter();
    board().BlockCrush(2, 1, false);
    ASSERT_TRUE(RunUntilRest());
    RunFrames(2);
    ASSERT_EQ(SlotAt(2, 1)->GetBlock(), nullptr);
    EXPECT_EQ(CellsOf(FindMoves()), (std::vector<Cells>{{2, 0, 2, 1}})) << Picture();
}

TEST_F(MoveSearch, ASugarBesideABombIsNoMove) {
    Build(Board(PatternChips(4, 4), R"(, "powerup": )" + Layer(4, 4, '.', {{1, 2, 'o'}})));
    RemoveChip(2, 2);
    RunFrame();
    Chip* sugar = board().GetSugarChip(2, 2, board().SlotPosition(2, 2));
    ASSERT_NE(sugar, nullptr);
    ASSERT_TRUE(RunUntilRest());
    // The sugar must really have come to rest beside the bomb, or the empty list below would prove
    // nothing.
    ASSERT_EQ(ChipAt(2, 2), sugar);
    EXPECT_TRUE(FindMoves(&BombsCombine).empty()) << Picture();
}

TEST_F(MoveSearch, AHiddenBuilderOrNoLevelGivesNoMoves) {
    Build(Board(kOneSwap));
    // Shows that the board has a move, so the empty lists below come from the hidden builder and
    // the absent level.
    ASSERT_FALSE(FindMoves().empty());
    board().gameObject().SetActive(false);
    EXPECT_FALSE(CanSearchMoves());
    EXPECT_TRUE(FindMoves().empty());
    board().gameObject().SetActive(true);
    LevelProfile::SetMain(nullptr);
    EXPECT_TRUE(FindMoves().empty());
    // The main level is shared state, so it is pointed back at the fixture's profile before the
    // test ends.
    LevelProfile::SetMain(&profile);
}

// The search reads a copy of the board; it must give what trial swaps of the
// real pieces give to the cells' own match analysis.
TEST_F(MoveSearch, AgreesWithTrialSwapsOfTheRealPieces) {
    for (int seed = 1; seed <= 12; ++seed) {
        // Seeding before the build fixes the random pieces, so a failing board can be rebuilt from
        // the seed in its message.
        engine::Random::Seed(static_cast<uint32_t>(seed));
        const std::string layout = R"({"width": 8, "height": 7, "chipCount": 3, "chip": )" +
                                   Layer(8, 7, '?', {{2, 2, 'S'}, {5, 1, 'S'}, {4, 4, 'S'}}) + R"(, "slot": )" +
                                   Layer(8, 7, '#', {{0, 6, '.'}, {6, 3, '.'}}) + R"(, "block": )" +
                                   Layer(8, 7, '.', {{3, 5, 'B'}, {1, 1, '2'}}) + R"(, "powerup": )" +
                                   Layer(8, 7, '.', {{4, 2, 'o'}, {5, 2, '*'}}) + R"(, "wallV": )" +
                                   Layer(8, 7, '.', {{2, 4, '|'}}) + R"(, "wallH": )" +
                                   WallHLayer(8, 7, {{5, 4, '_'}}) + "}";
        Build(layout);
        const std::string before = Picture();

        std::vector<Move> expected;
        // The reference answer for one pair: refuse what cannot be swapped, exchange the real
        // pieces, ask both cells for a match, then exchange them back. It works on the live board,
        // so a pair must leave no trace for the next one.
        auto trial = [&](int fx, int fy, int tx, int ty, Side side) {
            Slot* a = SlotAt(fx, fy);
            Slot* b = SlotAt(tx, ty);
            // Both cells have to exist, be free of a block and hold a piece; the later lines
            // dereference all of these without asking again.
            if (!a || !b || a->GetBlock() || b->GetBlock() || !a->GetChip() || !b->GetChip()) return;
            if ((*a)[side] != b) return;  // a wall: the player cannot ask for it
            const bool combine = BombsCombine(a->GetChip()->chipType, b->GetChip()->chipType);
            // Exchanging two pieces of one colour changes no line, so such a pair matters only if
            // it combines.
            if (a->GetChip()->id == b->GetChip()->id && !combine) return;
            Move m{fx, fy, tx, ty, std::nullopt, 0};
            // From here on each cell holds the other's piece, so the two MatchAnaliz calls judge
            // the pieces that have just moved in.
            AnalizSwap(m);
            if (auto s = a->slotForChip->MatchAnaliz()) {
                m.solution = s;
                m.potencial += s->potencial;
            }
            if (auto s = b->slotForChip->MatchAnaliz()) {
                // m.potencial still holds just the first cell's share, or 0 without a match, so
                // this compares the two matches and must come before the sum. Potentials 3 and 4
                // keep the second match with a total of 7; 3 and 3 keep the first with 6.
                if (!m.solution || s->potencial > m.potencial) m.solution = s;
                m.potencial += s->potencial;
            }
            // The same exchange a second time undoes the first. No return may be added between the
            // two calls, or the following trials would start from a changed board.
            AnalizSwap(m);
            // A bomb pair that lines nothing up is kept with potential 0 and no solution.
            if (m.potencial != 0 || combine) expected.push_back(m);
        };
        // Pairs to the right come first, column by column, and then the upward pairs. The search
        // has to list its moves in this order, because the lists are compared position by
        // position.
        for (int x = 0; x + 1 < 8; ++x)
            for (int y = 0; y < 7; ++y) trial(x, y, x + 1, y, Side::Right);
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y + 1 < 7; ++y) trial(x, y, x, y + 1, Side::Top);
        ASSERT_EQ(Picture(), before) << "two trial swaps put the pieces back";

        const std::vector<Move> found = FindMoves(&BombsCombine);
        // This has to be fatal: the loop below uses one index for both lists and relies on equal
        // lengths.
        ASSERT_EQ(CellsOf(found), CellsOf(expected)) << "seed " << seed << "\n" << before;
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", move " + std::to_string(i));
            EXPECT_EQ(found[i].potencial, expected[i].potencial);
            ASSERT_EQ(found[i].solution.has_value(), expected[i].solution.has_value());
            // Both solutions are absent at this point, as for a combination without a line, so
            // there are no fields to compare.
            if (!found[i].solution) continue;
            const Solution& f = *found[i].solution;
            const Solution& e = *expected[i].solution;
            EXPECT_EQ(std::tie(f.x, f.y, f.id, f.count, f.potencial, f.h, f.v, f.posH, f.negH, f.posV, f.negV),
                      std::tie(e.x, e.y, e.id, e.count, e.potencial, e.h, e.v, e.posH, e.negH, e.posV, e.negV));
        }
        EXPECT_FALSE(expected.empty()) << "a board of three colours offers moves";
    }
}

// The pure search reads the board alone: with no session in the scene's slot
// it gives what FindMoves gives, and it changes no counter of the session.
TEST_F(MoveSearch, TheSearchIsAFunctionOfTheBoardAlone) {
    Build(Board(kOneSwap));
    const std::vector<Cells> expected = CellsOf(FindMoves(&NothingCombines));
    ASSERT_EQ(expected, (std::vector<Cells>{{2, 0, 2, 1}}));
    SessionAssistant* const session = SessionAssistant::main();
    // Held by value, so the counters compared at the end are those from before the search.
    const SessionState before = *session;
    const std::string picture = Picture();

    // Keep fatal assertions out of the stretch from Reset to Claim: one that failed would leave
    // the test early, with no session in the scene's slot.
    engine::SceneInstance<SessionAssistant>::Reset();
    const std::vector<Move> found = SearchMoves(board(), &NothingCombines, false);
    const std::vector<Move> travelling = SearchMoves(board(), &NothingCombines, true);
    engine::SceneInstance<SessionAssistant>::Claim(session);

    EXPECT_EQ(CellsOf(found), expected);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GT(found[0].potencial, 0);
    EXPECT_TRUE(travelling.empty()) << "while pieces travel a trial swap lines nothing up";
    EXPECT_EQ(Picture(), picture);
    EXPECT_EQ(session->eventCount, before.eventCount);
    EXPECT_EQ(session->lastMovementId, before.lastMovementId);
    EXPECT_EQ(session->movesCount(), before.movesCount());
    EXPECT_EQ(session->limitationRoutineIsOver(), before.limitationRoutineIsOver());
    EXPECT_EQ(session->animate() + session->matching() + session->gravity(), 0);
}

// While pieces travel only combinations count, as the live search has always said.
TEST_F(MoveSearch, WhilePiecesTravelOnlyCombinationsAreMoves) {
    Build(Board(PatternChips(4, 4), R"(, "powerup": )" + Layer(4, 4, '.', {{1, 2, 'o'}, {2, 2, '+'}})));
    const std::vector<Cells> pair{{1, 2, 2, 2}};
    // A combination depends on the two piece types and not on a line, so the travelling flag must
    // make no difference to this pair.
    EXPECT_EQ(CellsOf(SearchMoves(board(), &BombsCombine, true)), pair);
    EXPECT_EQ(CellsOf(SearchMoves(board(), &BombsCombine, false)), pair);
    EXPECT_TRUE(SearchMoves(board(), &NothingCombines, true).empty());
}

TEST_F(MoveSearch, AForcedShuffleReshufflesABoardWithMoves) {
    Build(Board(kOneSwap));
    ASSERT_FALSE(FindMoves().empty());
    const int events = session().eventCount;
    // The routine runs up to its first suspension at once, so play is already off and the
    // animation counted before a frame has passed.
    session().StartRoutine(Shuffle(true));
    EXPECT_FALSE(session().isPlaying());
    EXPECT_EQ(session().animate(), 1);
    ASSERT_TRUE(RunUntil([&] { return session().isPlaying(); }, 60 * 10));
    EXPECT_EQ(session().animate(), 0);
    // At least one pass has to run although the board already had a move; that is the effect of
    // passing true.
    EXPECT_GE(session().eventCount, events + 1);
    EXPECT_FALSE(FindMoves().empty());
    EXPECT_TRUE(session().FindSolutions().empty());
    // The shuffle moves the cells themselves, so besides a playable board their positions have to
    // be back as well.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) EXPECT_TRUE(engine::SamePosition(SlotAt(x, y)->transform().position(), board().SlotPosition(x, y)));
}

// ---- The watchers in a played level ----

class Watchers : public testing_support::GameTest {
protected:
    int Flashing() {
        int n = 0;
        // A piece without an Animation component is passed over, since the null test comes before
        // IsPlaying.
        for (Chip* c : scene().FindObjectsOfType<Chip>())
            if (auto* a = c->GetComponent<engine::Animation>(); a && a->IsPlaying("Flashing")) ++n;
        return n;
    }
    // Tests clear the panel before the stretch of time they watch, so an entry found afterwards
    // was written within it.
    bool HintShown() { return engine::DebugPanel::Get("Moves count", "Session").has_value(); }
    bool CellsInPlace() {
        for (int x = 0; x < board().width(); ++x)
            for (int y = 0; y < board().height(); ++y)
                if (Slot* s = board().GetSlot(x, y);
                    s && !engine::SamePosition(s->transform().position(), board().SlotPosition(x, y)))
                    return false;
        return true;
    }
    bool Contracted() {
        Slot* corner = board().GetSlot(0, 0);
        // Contracting pulls the cells towards the origin, so the corner's distance from it
        // shrinks. The margin of 0.01 keeps rounding from passing as movement, and a board without
        // that corner gives false.
        return corner && glm::length(corner->transform().position()) < glm::length(board().SlotPosition(0, 0)) - 0.01f;
    }
    // Three pieces in a row, two of one colour: no arrangement is ever a move.
    static std::string HopelessLevel(const std::string& members) {
        // `members` follows a comma here, so it needs at least one JSON member and no comma in
        // front, unlike the extra text of the small boards.
        return R"({"width": 3, "height": 1, "chip": ["121"], )" + members + "}";
    }
    // Has no move as laid out, but its pieces can be rearranged into a board that has one, so a
    // shuffle can rescue it, unlike HopelessLevel.
    static std::string DeadLevel() { return R"({"width": 4, "height": 4, "chip": )" + PatternChips(4, 4) + "}"; }
};

TEST_F(Watchers, AHintFlashesAfterFiveSecondsOfRestOncePerEvent) {
    BuildGame({Level(R"({"width": 4, "height": 4, "chip": )" + kOneSwap + "}")});
    StartLevel(1);
    engine::DebugPanel::Clear();
    RunSeconds(4.5);
    EXPECT_EQ(Flashing(), 0);
    EXPECT_FALSE(HintShown());
    RunSeconds(1);
    EXPECT_EQ(Flashing(), 3) << "the two in the line and the one that moves in";
    // (2, 0) is not in the list although it belongs to the finished line: the piece standing there
    // now is the one that leaves.
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 1}}) {
        auto* a = ChipAt(x, y)->GetComponent<engine::Animation>();
        EXPECT_TRUE(a && a->IsPlaying("Flashing")) << x << ", " << y;
    }
    // Flashing alone could not tell a second hint from the first one still running, so the panel
    // is emptied to catch a new entry.
    engine::DebugPanel::Clear();
    RunSeconds(12);
    EXPECT_FALSE(HintShown()) << "no second hint without an event";
    EXPECT_EQ(Flashing(), 3) << "the hint lasts until the next event";

    session().EventCounter();
    RunSeconds(1);
    EXPECT_EQ(Flashing(), 0) << "an event ends the hint";
    // Together with the second above, 5.5 seconds have passed since the event, just over the five
    // that a hint needs.
    RunSeconds(4.5);
    EXPECT_TRUE(HintShown()) << "five seconds of rest after the event";
    EXPECT_EQ(Flashing(), 3);
}

TEST_F(Watchers, ADeadBoardContractsIsReshuffledAndSpreadsOutAgain) {
    BuildGame({Level(DeadLevel())});
    StartLevel(1);
    ASSERT_TRUE(FindMoves().empty());
    std::map<int, int> colours;
    // Counts pieces per colour id; the same tally after the shuffle shows that no colour gained or
    // lost a piece.
    for (Chip* c : scene().FindObjectsOfType<Chip>()) ++colours[c->id];
    const int events = session().eventCount;

    ASSERT_TRUE(RunUntil([&] { return !session().isPlaying(); }, 60 * 3));
    EXPECT_EQ(session().animate(), 1) << "the board is busy while it shuffles";
    // Has to be caught on the way, because the cells are back in their places by the time play
    // resumes.
    ASSERT_TRUE(RunUntil([&] { return Contracted(); }, 60));
    ASSERT_TRUE(RunUntil([&] { return session().isPlaying(); }, 60 * 20));
    EXPECT_EQ(session().animate(), 0);
    EXPECT_TRUE(CellsInPlace());
    EXPECT_FALSE(FindMoves().empty());
    EXPECT_TRUE(session().FindSolutions().empty());
    EXPECT_GT(session().eventCount, events) << "each pass is an event";
    std::map<int, int> after;
    for (Chip* c : scene().FindObjectsOfType<Chip>()) ++after[c->id];
    EXPECT_EQ(after, colours) << "a shuffle only exchanges pieces";

    // Taken after the shuffle, so a further pass by the next check would show as a higher count.
    const int settled = session().eventCount;
    RunSeconds(3);
    EXPECT_EQ(session().eventCount, settled) << "the next check finds moves and leaves the board";
    EXPECT_EQ(page(), "Field");
}

// Through the game's own combination table: a bomb pair is a move, so the board
// stays as it is, and its hint has no line to flash.
TEST_F(Watchers, ABoardWhoseOnlyMoveIsABombPairIsLeftAlone) {
    BuildGame({Level(R"({"width": 4, "height": 4, "chip": )" + PatternChips(4, 4) + R"(, "powerup": )" +
                     Layer(4, 4, '.', {{1, 2, 'o'}, {2, 2, '+'}}) + "}")});
    StartLevel(1);
    ASSERT_EQ(CellsOf(FindMoves()), (std::vector<Cells>{{1, 2, 2, 2}}));
    engine::DebugPanel::Clear();
    const int events = session().eventCount;
    // Long enough for the hint's five seconds of rest, and for a board without moves to have begun
    // its shuffle.
    RunSeconds(7);
    EXPECT_EQ(session().eventCount, events) << "no shuffle";
    EXPECT_TRUE(session().isPlaying());
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(Flashing(), 0);
}

struct HopelessCase {
    const char* name;
    const char* members;
    const char* page;
};
class Hopeless : public Watchers, public testing::WithParamInterface<HopelessCase> {};

// 151 passes without a move end the level through the level-end routine: the
// board goes, a goal already met still wins, and no later offer covers the popup.
TEST_P(Hopeless, AfterTheLastPassTheLevelEndsAsItsGoalStands) {
    const HopelessCase& c = GetParam();
    BuildGame({Level(HopelessLevel(c.members))});
    StartLevel(1);
    const int events = session().eventCount;
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(page(), c.page);
    // Each pass adds an event, so 151 passes set the lower bound; other events may come on top.
    EXPECT_GE(session().eventCount, events + 151);
    EXPECT_TRUE(session().limitationRoutineIsOver());
    RunSeconds(30);
    EXPECT_FALSE(board().slotFolder) << "the level end removed the board";
    EXPECT_EQ(page(), c.page) << "nothing shows over the popup";
}

// A first star at 0 is met without a single point, while 100 stays out of reach on a board that
// offers no move, so the same ending leads to different pages.
INSTANTIATE_TEST_SUITE_P(
    Table, Hopeless,
    testing::Values(HopelessCase{"AScoreLevelShortOfItsGoalIsLost", R"("moveCount": 5, "firstStarScore": 100)", "YouLose"},
                    HopelessCase{"AScoreLevelPastItsFirstStarIsWon", R"("moveCount": 5, "firstStarScore": 0)",
                                 "LastYouWin"},
                    HopelessCase{"ATimeLevelIsLostOnce", R"("limitation": "Time", "duraction": 20)", "YouLose"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
    const char* name;
    // Counted from the first frame in which play is off: 8 frames still fall into the contraction,
    // 100 into the passes that follow.
    int frames;  // into the shuffle before it is stopped
    bool hide;   // by hiding the session's object rather than stopping its routines
};
class Stopped : public Watchers, public testing::WithParamInterface<StopCase> {};

TEST_P(Stopped, AShuffleEndedMidwayPutsTheBoardBack) {
    const StopCase& c = GetParam();
    // A board that can have no move keeps the shuffle going through its passes, so play does not
    // resume by itself before the test stops it.
    BuildGame({Level(HopelessLevel(R"("moveCount": 5)"))});
    StartLevel(1);
    ASSERT_TRUE(RunUntil([&] { return !session().isPlaying(); }, 60 * 3));
    RunFrames(c.frames);
    ASSERT_FALSE(session().isPlaying());
    // The cells must be out of place at this moment, or finding them in place afterwards would
    // prove nothing.
    ASSERT_FALSE(CellsInPlace());
    if (c.hide) {
        session().gameObject().SetActive(false);
    } else {
        session().StopAllRoutines();
    }
    // No frame runs between the stop and these checks, so play, the animation count and the cells
    // have to be restored while the routine is being torn down, whichever way it was ended.
    EXPECT_TRUE(session().isPlaying());
    EXPECT_EQ(session().animate(), 0);
    EXPECT_TRUE(CellsInPlace());
}

INSTANTIATE_TEST_SUITE_P(Table, Stopped,
                         testing::Values(StopCase{"WhileContracting", 8, false}, StopCase{"DuringThePasses", 100, false},
                                         StopCase{"ByHidingTheSession", 100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Watchers, NoShuffleWhileTheBuilderIsHiddenOrAfterTheGoalRoutine) {
    BuildGame({Level(DeadLevel())});
    StartLevel(1);
    board().gameObject().SetActive(false);
    const int events = session().eventCount;
    // With the builder active this same level starts to shuffle within 180 frames, so eight
    // seconds give a check ample time to show up in the event count.
    RunSeconds(8);
    EXPECT_TRUE(session().isPlaying());
    EXPECT_EQ(session().eventCount, events) << "no passes over a board that cannot be read";
    EXPECT_FALSE(session().limitationRoutineIsOver());

    board().gameObject().SetActive(true);
    // The check must have gone on waiting while the builder was hidden; had it ended, nothing
    // would start the shuffle now.
    ASSERT_TRUE(RunUntil([&] { return session().eventCount > events; }, 60 * 3)) << "checked once it can be read";
    ASSERT_TRUE(RunUntil([&] { return session().isPlaying() && session().CanIWait(); }, 60 * 20));
    EXPECT_FALSE(FindMoves().empty());
}

TEST_F(Watchers, NoShuffleOnceTheGoalRoutineHasEnded) {
    BuildGame({Level(DeadLevel())});
    StartLevel(1);
    // The goal routine ends as one does: its flag set, the routine gone.
    session().EndGoal();
    engine::RoutineHandle goal = session().goalRoutine();
    goal.Stop();
    // Counted once the goal routine is gone. The board has no move, so a shuffle would otherwise
    // be due, and an unchanged count shows that the level's end comes first.
    const int events = session().eventCount;
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(session().eventCount, events) << "no shuffle pass on the way out";
    EXPECT_EQ(page(), "YouLose");
}

}  // namespace
