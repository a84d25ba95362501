/*
 * Runs real boards frame by frame to check how pieces fall, land, die, score and swap. A test
 * builds a small level from JSON, whose rows run top first while SlotAt and ChipAt count y from
 * the bottom, then acts on pieces and steps time with RunFrame, RunSeconds or RunUntilRest. The
 * session's gravity, matching and animate counters link the tests: a moving, dying or swapping
 * piece raises one and must give it back, or the board would not come to rest. Where a piece may
 * be gone before the test ends, an engine::Ref watches it.
 */
#include <gtest/gtest.h>

#include <set>

#include "board/SlotGravity.hpp"
#include "pieces/Branch.hpp"
#include "board/ScoreBubble.hpp"
#include "platform/GameObject.hpp"
#include "platform/Animation.hpp"
#include "platform/Renderers.hpp"
#include "session/AnimationAssistant.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::Layer;
using testing_support::PatternChips;

namespace {

class Chips : public testing_support::BoardTest {
protected:
    // One column of `height` cells without generators; chip codes top first.
    void BuildColumn(const char* chips, int height) {
        // The layer of dots switches the generators off, so a vacated cell stays empty. `chips` is
        // pasted in as raw JSON, so callers pass a whole array.
        BuildOnly(R"({"width": 1, "height": )" + std::to_string(height) + R"(, "generator": )" +
                  Layer(1, height, '.') + R"(, "chip": )" + chips + "}");
    }
    // A full board of fixed colours that make no line.
    void BuildPattern(int w = 4, int h = 4) {
        Build(R"({"width": )" + std::to_string(w) + R"(, "height": )" + std::to_string(h) + R"(, "chip": )" +
              PatternChips(w, h) + "}");
    }
    // Gives a cell a piece of known colour. Colour codes in a level pass through a random mask,
    // but `id` here is the final index, 0 for red and 2 for blue.
    Chip& PlaceNew(int x, int y, int id) {
        RemoveChip(x, y);
        return *board().GetNewSimpleChip(x, y, SlotAt(x, y)->transform().position(), id);
    }
};

TEST_F(Chips, FirstChipsFlyInFromAboveTheBoardAndSettle) {
    BuildOnly(R"({"width": 4, "height": 4})");
    const auto chips = scene().FindObjectsOfType<Chip>();
    ASSERT_EQ(chips.size(), 16u);
    // No frame has run yet, so the counter goes up when a piece is made, not when it first moves.
    EXPECT_EQ(session().gravity(), 16) << "a new chip counts as moving";
    for (Chip* c : chips) {
        EXPECT_TRUE(engine::SamePosition(c->transform().position(), {0, 2, 0}));
        EXPECT_TRUE(c->move());
        EXPECT_FLOAT_EQ(c->velocity, 1);
        EXPECT_EQ(c->chipType, "SimpleChip");
    }
    ASSERT_TRUE(RunUntilRest());
    std::set<int> stamps;
    for (Chip* c : chips) {
        ASSERT_TRUE(c->parentSlot);
        EXPECT_TRUE(engine::SamePosition(c->transform().position(), c->parentSlot->transform().position()));
        EXPECT_FALSE(c->move());
        EXPECT_EQ(c->velocity, 0);
        stamps.insert(c->movementID());
    }
    EXPECT_EQ(stamps.size(), 16u) << "each landing takes its own movement number";
    // Landings within one 0.05 s window sound once.
    EXPECT_GT(audio().CountOf("ChipHit"), 0u);
    // Fewer sounds than pieces shows that some landings shared a window; the exact number depends
    // on timing, so only bounds are checked.
    EXPECT_LT(audio().CountOf("ChipHit"), 16u);
    std::set<uint64_t> hitFrames;
    for (const auto& played : audio().recent()) {
        if (played.effect == "ChipHit") {
            EXPECT_TRUE(hitFrames.insert(played.frame).second) << "two in one frame";
        }
    }
    EXPECT_EQ(session().eventCount, 1) << "building the board is one event";
}

TEST_F(Chips, AcceleratesFromOneByTenASecondUpToEight) {
    // The column is tall so that the piece is still in the air after 0.75 s; landing would set its
    // velocity to 0.
    BuildColumn(R"(["-", "-", "-", "-", "-", "-", "-", "1"])", 8);
    Chip& c = *ChipAt(0, 0);
    RunFrames(6);
    // Six frames at 60 a second make 0.1 s, and 1 + 10 * 0.1 = 2.
    EXPECT_NEAR(c.velocity, 2.0f, 1e-4);
    // Without the cap, 0.75 s in all would give 1 + 10 * 0.75 = 8.5.
    RunSeconds(0.65);
    EXPECT_FLOAT_EQ(c.velocity, 8) << "capped";
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(c.velocity, 0);
}

TEST_F(Chips, FallsThroughEmptyCellsWithoutStoppingAndLandsOnce) {
    BuildColumn(R"(["1", "-", "-", "-"])", 4);
    Chip& c = *ChipAt(0, 3);
    float slowest = 1, previous = 0;
    bool slowedDown = false;
    RunFrame();
    // move() is tested before velocity is read, so the drop to 0 on landing does not count as
    // slowing down.
    while (c.move()) {
        slowedDown |= c.velocity < previous;
        previous = c.velocity;
        slowest = std::min(slowest, c.velocity);
        RunFrame();
    }
    EXPECT_FALSE(slowedDown) << "handed on at each cell without losing speed";
    EXPECT_GE(slowest, 1.0f);
    EXPECT_EQ(ChipAt(0, 0), &c);
    EXPECT_EQ(audio().CountOf("ChipHit"), 1u);
    // Numbers are given per landing, starting at 1. A stop in cell 3, 2 or 1 on the way down would
    // have left a higher one.
    EXPECT_EQ(c.movementID(), 1);
    EXPECT_EQ(session().gravity(), 0);
}

TEST_F(Chips, ARestingChipStartsAgainAtTwo) {
    BuildColumn(R"(["1", "2"])", 2);
    ASSERT_TRUE(RunUntilRest());
    Chip& upper = *ChipAt(0, 1);
    RemoveChip(0, 0);
    RunFrame();
    EXPECT_TRUE(upper.move());
    // One frame of acceleration is already in: 2 + 10 / 60 is about 2.17. A start at 1, as for new
    // pieces, would give 1.17.
    EXPECT_NEAR(upper.velocity, 2 + 10.0f / 60, 1e-4);
    EXPECT_EQ(session().gravity(), 1);
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(ChipAt(0, 0), &upper);
}

TEST_F(Chips, PotentialsByPower) {
    // -1 and 4 lie just outside the powers 0 to 3 and must give 0.
    const std::pair<int, int> table[] = {{-1, 0}, {0, 1}, {1, 7}, {2, 12}, {3, 30}, {4, 0}};
    for (auto [power, potential] : table) EXPECT_EQ(Chip::GetPotencial(power), potential) << power;
}

TEST_F(Chips, MatchabilityWhileTheBoardMoves) {
    BuildPattern(3, 3);
    for (Chip* c : scene().FindObjectsOfType<Chip>()) EXPECT_TRUE(c->IsMatcheble());

    // Something moves elsewhere; (1, 2), under a generator, is empty and will be refilled.
    RemoveChip(1, 2);
    // Raises the gravity counter without moving a piece. No frame runs before Lower(), so the gap
    // at (1, 2) is still open for the checks between.
    BusyHold moving(Busy::Gravity);
    EXPECT_FALSE(ChipAt(0, 2)->IsMatcheble()) << "a chip may still fall in next to it";
    EXPECT_FALSE(ChipAt(2, 2)->IsMatcheble());
    EXPECT_TRUE(ChipAt(0, 0)->IsMatcheble());
    moving.Lower();
    EXPECT_TRUE(ChipAt(0, 2)->IsMatcheble());

    // A chip on its way to its cell is not matchable.
    Chip& travelling = *ChipAt(0, 0);
    // Being off its cell is enough: in the next frame the piece finds itself away from its slot
    // and starts moving.
    travelling.transform().SetPosition(travelling.transform().position() + engine::Vector3(0, 0.3f, 0));
    RunFrame();
    ASSERT_TRUE(travelling.move());
    EXPECT_FALSE(travelling.IsMatcheble());
    ASSERT_TRUE(RunUntilRest());
    // The mark alone rules the piece out, although it still stands in its cell.
    ChipAt(0, 2)->BeginDestroy();
    EXPECT_FALSE(ChipAt(0, 2)->IsMatcheble());
    ChipAt(0, 2)->CancelDestroy();
}

TEST_F(Chips, PlainDestructionHoldsMatchingThenEmptiesTheCellAndFliesOff) {
    BuildPattern();
    Chip& c = *ChipAt(1, 1);
    // Turns false once the piece is destroyed; from then on `c` dangles and must not be used.
    engine::Ref<Chip> ref(c);
    const int id = c.id;
    c.DestroyChip();
    c.DestroyChip();  // a second call is ignored
    EXPECT_TRUE(c.destroing());
    // Had the second call counted too, this would be -2.
    EXPECT_EQ(session().countOfEachTargetCount()[static_cast<size_t>(id)], -1);
    EXPECT_EQ(session().matching(), 1);
    EXPECT_EQ(audio().CountOf("ChipCrush"), 1u);
    RunSeconds(0.1);
    RunFrame();
    EXPECT_EQ(session().matching(), 0);
    ASSERT_TRUE(ref) << "still visible while it falls";
    // The cell is given up when the matching hold ends, while the piece itself is still flying
    // off. This is what lets the refill start early.
    EXPECT_FALSE(c.parentSlot);
    EXPECT_EQ(c.gameObject().GetComponent<engine::SpriteRenderer>()->sortingLayerName(), "Foreground");
    ASSERT_TRUE(RunUntil([&] { return !ref; }, 60 * 10));
    ASSERT_TRUE(RunUntilRest());
    EXPECT_NE(ChipAt(1, 1), nullptr) << "refilled from above";
}

TEST_F(Chips, ABranchTakesTheHitForItsChip) {
    Build(R"({"width": 3, "height": 3, "block": )" + Layer(3, 3, '.', {{1, 1, 'B'}}) + "}");
    Chip& caged = *ChipAt(1, 1);
    EXPECT_FALSE(SlotAt(1, 1)->gravity);
    EXPECT_FALSE(SlotAt(1, 1)->slotGravity->enabled());
    // Moves past the event of the build, so the hit falls in an event of its own.
    session().EventCounter();
    caged.DestroyChip();
    EXPECT_FALSE(caged.destroing());
    RunFrame();
    EXPECT_EQ(scene().Find("Branch_1x1"), nullptr);
    EXPECT_EQ(ChipAt(1, 1), &caged);
    EXPECT_TRUE(SlotAt(1, 1)->gravity);
    EXPECT_TRUE(SlotAt(1, 1)->slotGravity->enabled());
}

TEST_F(Chips, SugarIgnoresDestructionUntilItIsReleased) {
    BuildPattern(3, 3);
    RemoveChip(0, 0);
    Chip& sugar = *board().GetSugarChip(0, 0, SlotAt(0, 0)->transform().position());
    EXPECT_EQ(sugar.chipType, "SugarChip");
    sugar.DestroyChip();
    EXPECT_FALSE(sugar.destroing());
    // Lifts the protection sugar is created with; the same DestroyChip call now goes through.
    sugar.ReleaseAtExit();
    sugar.DestroyChip();
    EXPECT_TRUE(sugar.destroing());
}

TEST_F(Chips, ScoreAndSilentHiding) {
    BuildPattern(3, 3);
    Chip& red = PlaceNew(0, 0, 0);
    red.SetScore(1);
    EXPECT_EQ(session().score(), 10);
    // 1.26 * 10 = 12.6 rounds to 13, and 10 + 13 = 23.
    red.SetScore(1.26f);
    EXPECT_EQ(session().score(), 23) << "rounded to the nearest point";
    engine::GameObject* bubble = scene().Find("ScoreBubble");
    ASSERT_NE(bubble, nullptr);
    RunFrame();  // the label is written on the bubble's first frame
    EXPECT_EQ(bubble->GetComponentInChildren<engine::TextRenderer>()->color, ScoreBubble::colors[0]);

    RemoveChip(1, 0);
    Chip& stone = *board().GetNewStone(1, 0, SlotAt(1, 0)->transform().position());
    stone.SetScore(1);
    EXPECT_EQ(session().score(), 23);

    Chip& blue = PlaceNew(2, 0, 2);
    engine::Ref<Chip> blueRef(blue);
    // Unlike DestroyChip, this empties the cell within the call, plays no sound and shows no fall,
    // yet still counts towards the colour's target.
    blue.HideChip();
    EXPECT_EQ(session().countOfEachTargetCount()[2], -1);
    EXPECT_EQ(ChipAt(2, 0), nullptr);
    EXPECT_EQ(audio().CountOf("ChipCrush"), 0u);
    RunFrame();
    EXPECT_FALSE(blueRef);
    ASSERT_TRUE(RunUntilRest());
}

TEST_F(Chips, SwapOnlyWhilePlayingAndSwingsBackWithoutAMatch) {
    BuildPattern(3, 3);
    Chip& a = *ChipAt(0, 0);
    Chip& b = *ChipAt(1, 0);
    session().SetPlaying(false);
    a.Swap(Side::Right);
    EXPECT_EQ(session().animate(), 0);
    session().SetPlaying(true);
    a.Swap(Side::Bottom);  // the board's edge
    EXPECT_EQ(session().animate(), 0);

    const int moves = session().movesCount();
    a.Swap(Side::Right);
    EXPECT_EQ(session().animate(), 1);
    EXPECT_TRUE(AnimationAssistant::main()->swaping);
    RunSeconds(0.6);
    EXPECT_EQ(session().animate(), 0);
    EXPECT_EQ(ChipAt(0, 0), &a);
    EXPECT_EQ(ChipAt(1, 0), &b);
    EXPECT_TRUE(engine::SamePosition(a.transform().position(), SlotAt(0, 0)->transform().position()));
    EXPECT_EQ(session().movesCount(), moves) << "a swap without a match costs no move";
    // The build was event 1 and this swap event 2; the two refused swaps opened none.
    EXPECT_EQ(session().eventCount, 2);
    EXPECT_FALSE(session().firstChipGeneration());
    EXPECT_EQ(audio().CountOf("SwapFailed"), 1u);
}

TEST_F(Chips, AWobbleHoldsGravityUntilThePieceSettlesOnItsCell) {
    BuildPattern(3, 3);
    Chip& c = *ChipAt(1, 1);
    c.Push({3, 1, 0});
    RunFrame();
    EXPECT_EQ(session().gravity(), 1);
    EXPECT_TRUE(c.move());
    EXPECT_FALSE(engine::SamePosition(c.transform().position(), SlotAt(1, 1)->transform().position()));
    // Landings during the build have sounded already, so only the increase counts.
    const size_t hits = audio().CountOf("ChipHit");
    ASSERT_TRUE(RunUntilRest());
    // Exact equality, not SamePosition: settling puts the piece precisely on its cell, so no small
    // offset is left to build up.
    EXPECT_EQ(c.transform().position(), SlotAt(1, 1)->transform().position());
    EXPECT_EQ(c.impulse(), engine::Vector3(0.0f));
    EXPECT_EQ(c.impulsParent.z, -1);
    EXPECT_EQ(audio().CountOf("ChipHit"), hits + 1);
}

TEST_F(Chips, DestroyingMovingPiecesGivesTheirGravityBack) {
    BuildOnly(R"({"width": 3, "height": 3})");
    EXPECT_EQ(session().gravity(), 9);
    // Goes through the scene, not DestroyChip, so the pieces vanish in mid-fall. Each must hand
    // back its count as it goes, or gravity would stay at 9 and the board would never rest.
    for (Chip* c : scene().FindObjectsOfType<Chip>()) scene().Destroy(&c->gameObject());
    RunFrame();
    EXPECT_EQ(session().gravity(), 0);
}

}  // namespace

namespace {

class ChipEffects : public testing_support::BoardTest {};

TEST_F(ChipEffects, TheHintFlashesUntilTheNextEventThenStopsAtTheStartOfACycle) {
    Build(R"({"width": 2, "height": 2, "chip": ["12", "34"]})");
    Chip& c = *ChipAt(0, 0);
    auto& animation = *c.gameObject().GetComponent<engine::Animation>();
    // The hint remembers the event number it was given and goes on while the session's count still
    // equals it.
    c.Flashing(session().eventCount);
    RunSeconds(2);
    EXPECT_TRUE(animation.IsPlaying("Flashing")) << "nothing happened on the board";
    session().EventCounter();
    // The stop waits for the running cycle to end, hence a wait of up to 120 frames and not a
    // check in the next one.
    ASSERT_TRUE(RunUntil([&] { return !animation.IsPlaying("Flashing"); }, 120));
    EXPECT_NEAR(c.transform().localScale().x, 1.0f, 1e-4) << "left at the start pose";
    EXPECT_EQ(c.routineCount(), 0u);
}

TEST_F(ChipEffects, ExplosionsPushPiecesByDistance) {
    Build(R"({"width": 3, "height": 1, "generator": ["..."], "chip": ["123"]})");
    const engine::Vector3 centre = SlotAt(0, 0)->transform().position();
    AnimationAssistant::main()->Explode(centre, 1.4f, 2);
    EXPECT_EQ(ChipAt(0, 0)->impulse(), engine::Vector3(0.0f)) << "no offset at the centre";
    // The cells are 0.7 apart, so k is 0.5 for the middle piece and its push is 0.7 * 2 * 0.25 =
    // 0.35.
    const float k = (1.4f - 0.7f) / 1.4f;
    EXPECT_NEAR(ChipAt(1, 0)->impulse().x, 0.7f * 2 * k * k, 1e-5);
    EXPECT_EQ(ChipAt(2, 0)->impulse(), engine::Vector3(0.0f)) << "at the radius the factor is 0";
    ASSERT_TRUE(RunUntilRest());
}

TEST_F(ChipEffects, RandomBombsGoOnPlainChipsThatAreNotResolving) {
    Build(R"({"width": 2, "height": 1, "generator": [".."], "chip": ["12"]})");
    // Two plain pieces need two successful calls; the calls after that find none left and must
    // change nothing.
    for (int i = 0; i < 10; ++i) {
        board().AddPowerup(Powerup::SimpleBomb);
        RunFrame();
    }
    // The last plain chip of the list is never drawn while there are two or more.
    EXPECT_EQ(ChipAt(0, 0)->chipType, "SimpleBomb");
    EXPECT_EQ(ChipAt(1, 0)->chipType, "SimpleBomb") << "once alone, the last one is drawn too";
    board().AddPowerup(Powerup::SimpleBomb);  // no plain chip left: nothing
    ASSERT_TRUE(RunUntilRest());
}

}  // namespace
