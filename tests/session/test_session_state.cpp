/*
 * Checks the session's shared state: the three busy counters (animate, matching, gravity), the
 * gates that read them, what a Reset puts back, which instance is current, and how a piece's kind
 * counts its own removal. The counters are raised through BusyHold objects, which give their unit
 * back when they die. Many checks therefore turn on lifetime: what a counter reads while a hold
 * lives, after it dies, after a Reset in between, or after its piece is destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/Chip.hpp"
#include "board/ChipKind.hpp"
#include "board/LevelProfile.hpp"
#include "platform/GameObject.hpp"
#include "session/SessionAssistant.hpp"
#include "tests/common/SceneFixture.hpp"
#include "tests/common/SessionStateSetup.hpp"

namespace {

class SessionState : public testing_support::SceneTest {
protected:
    SessionAssistant& session = scene().CreateObject("Session").AddComponent<SessionAssistant>();

    // Raises each counter that many times, for as long as the holds live.
    static std::vector<BusyHold> Raise(int animate, int matching, int gravity) {
        std::vector<BusyHold> holds;
        // A growing vector moves the holds it already has, so the totals come out right only
        // because a moved hold keeps its one unit.
        for (int i = 0; i < animate; ++i) holds.emplace_back(Busy::Animate);
        for (int i = 0; i < matching; ++i) holds.emplace_back(Busy::Matching);
        for (int i = 0; i < gravity; ++i) holds.emplace_back(Busy::Gravity);
        return holds;
    }
};

struct GateCase {
    int animate, matching, gravity;
    bool canMatch, canGravity, canWait, canAnimate;
};

class Gates : public SessionState, public testing::WithParamInterface<GateCase> {};

// The rows fit four rules: matching needs animate and gravity at 0, waiting needs all three at 0,
// animating needs matching and gravity at 0, and gravity may go on if it is already above 0 or if
// the other two are 0. So with 1, 0, 2 only gravity is allowed, even though an animation is
// counted.
TEST_P(Gates, FollowTheCounters) {
    const GateCase c = GetParam();
    // Named so that the holds live to the end of the test; a discarded result would drop the
    // counters before the gates are read.
    const std::vector<BusyHold> holds = Raise(c.animate, c.matching, c.gravity);
    EXPECT_EQ(session.CanIMatch(), c.canMatch);
    EXPECT_EQ(session.CanIGravity(), c.canGravity);
    EXPECT_EQ(session.CanIWait(), c.canWait);
    EXPECT_EQ(session.CanIAnimate(), c.canAnimate);
}

INSTANTIATE_TEST_SUITE_P(Table, Gates,
                         testing::Values(
                             // animate matching gravity | match gravity wait animate
                             GateCase{0, 0, 0, true, true, true, true},
                             GateCase{0, 0, 3, false, true, false, false},
                             GateCase{1, 0, 0, false, false, false, true},
                             GateCase{1, 0, 2, false, true, false, false},
                             GateCase{0, 1, 0, true, false, false, false},
                             GateCase{0, 2, 1, false, true, false, false}),
                         [](const auto& info) {
                             const GateCase& c = info.param;
                             // The row 1, 0, 2 becomes Animate1Matching0Gravity2; test names must
                             // differ from row to row and cannot hold spaces or commas.
                             return "Animate" + std::to_string(c.animate) + "Matching" + std::to_string(c.matching) +
                                    "Gravity" + std::to_string(c.gravity);
                         });

TEST_F(SessionState, ResetStartsTheLevelOfTheCurrentProfile) {
    LevelProfile level;
    level.moveCount = 17;
    level.duraction = 45;
    // The profile is a local that is passed by address, so main is set back to null below before
    // the test ends.
    LevelProfile::SetMain(&level);
    std::vector<BusyHold> holds = Raise(2, 1, 3);
    session.eventCount = 9;
    SessionStateSetup::score(session) = 500;
    SessionStateSetup::swapEvent(session) = 4;
    session.EndFirstGeneration();
    session.SetPlaying(false);
    session.SetOutOfLimit(true);
    session.SetReachedTheTarget(true);
    session.EndGoal();
    session.EndLimit();
    SessionStateSetup::creatingSugarTask(session) = 2;
    SessionStateSetup::countOfEachTargetCount(session)[3] = 12;
    SessionStateSetup::colorMask(session) = {1, 2, 3, 4, 5, 0};
    session.GetMovementID();

    SessionAssistant::Reset();
    SessionAssistant::Reset();  // twice is the same as once
    LevelProfile::SetMain(nullptr);

    EXPECT_EQ(session.animate() + session.gravity() + session.matching(), 0);
    // These six holds were raised before the Reset. If they still lowered the counters, the sum
    // would drop from 0 to -6.
    holds.clear();
    EXPECT_EQ(session.animate() + session.gravity() + session.matching(), 0)
        << "holds raised for the board before a Reset give nothing back to the next one";
    EXPECT_EQ(session.eventCount, 0);
    EXPECT_EQ(session.score(), 0);
    EXPECT_EQ(session.swapEvent(), 0);
    EXPECT_EQ(session.movesCount(), 17);
    EXPECT_EQ(session.GetMovesCount(), 17);
    EXPECT_FLOAT_EQ(session.timeLeft(), 45.0f);
    EXPECT_TRUE(session.firstChipGeneration());
    EXPECT_TRUE(session.isPlaying());
    EXPECT_FALSE(session.outOfLimit() || session.reachedTheTarget() || session.targetRoutineIsOver() ||
                 session.limitationRoutineIsOver());
    EXPECT_EQ(session.creatingSugarTask(), 0);
    // The outer parentheses keep the comma of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ(session.countOfEachTargetCount(), (std::array<int, 6>{}));
    EXPECT_EQ(session.colorMask(), (std::array<int, 6>{1, 2, 3, 4, 5, 0})) << "the mask belongs to the field";
    // One number was already drawn before the Reset, so a 1 here shows that the numbering starts
    // again.
    EXPECT_EQ(session.GetMovementID(), 1);
    EXPECT_EQ(session.GetMovementID(), 2);
}

TEST_F(SessionState, SingleInstanceClearsOnlyItself) {
    EXPECT_EQ(SessionAssistant::main(), &session);
    SessionAssistant& second = scene().CreateObject("Second").AddComponent<SessionAssistant>();
    EXPECT_EQ(SessionAssistant::main(), &second);
    // The fixture's `session` refers to a component of this object, so it must not be used after
    // the next frame.
    scene().Destroy(&session.gameObject());
    RunFrame();
    EXPECT_EQ(SessionAssistant::main(), &second) << "a dying older instance leaves the newer one";
    scene().Destroy(&second.gameObject());
    RunFrame();
    EXPECT_EQ(SessionAssistant::main(), nullptr);
    EXPECT_EQ(SessionAssistant::scoreC, 10);
}

// A kind whose removal holds `matching` for one wait, then destroys its piece.
class ProbeKind : public ChipKind {
public:
    std::string_view KindName() const override { return "ProbeKind"; }
    int removals = 0;

protected:
    engine::Routine DestroyChipFunction() override {
        // Counted before the first wait, so a test can read it as soon as the message returns.
        ++removals;
        BusyHold busy = HoldMatching();
        co_await engine::Wait::Seconds(0.1);
        busy.Lower();
        scene().Destroy(&gameObject());
    }
};

TEST_F(SessionState, KindsPairTheMatchingCounterOnEveryPath) {
    engine::GameObject& piece = scene().CreateObject("piece");
    Chip& chip = piece.AddComponent<Chip>();
    EXPECT_EQ(chip.chipType, "None");
    ProbeKind& kind = piece.AddComponent<ProbeKind>();
    EXPECT_EQ(chip.chipType, "ProbeKind");
    EXPECT_EQ(kind.chip.get(), &chip);

    {
        BusyHold first = kind.HoldMatching();
        BusyHold second = kind.HoldMatching();
        EXPECT_TRUE(kind.matching());
        EXPECT_FALSE(second.held()) << "a kind already matching raises nothing more";
        EXPECT_EQ(session.matching(), 1);
        // `first` is empty after the move, so the end of this block gives back one unit, not two.
        BusyHold moved = std::move(first);
        EXPECT_EQ(session.matching(), 1) << "moving a hold keeps one unit";
    }
    EXPECT_FALSE(kind.matching());
    EXPECT_EQ(session.matching(), 0);

    // The message starts the removal routine, which holds the counter for its first part.
    EXPECT_TRUE(piece.SendMessage("DestroyChipFunction"));
    EXPECT_EQ(kind.removals, 1);
    EXPECT_EQ(session.matching(), 1);
    // Longer than the removal's 0.1 s wait; from here on `piece`, `chip` and `kind` refer to
    // destroyed objects.
    RunSeconds(0.2);
    EXPECT_EQ(session.matching(), 0);
    EXPECT_EQ(scene().Find("piece"), nullptr);

    // Destroyed while the flag is set: the counter is given back.
    engine::GameObject& other = scene().CreateObject("other");
    other.AddComponent<Chip>();
    other.AddComponent<ProbeKind>();
    other.SendMessage("DestroyChipFunction");
    EXPECT_EQ(session.matching(), 1);
    scene().Destroy(&other);
    RunFrame();
    EXPECT_EQ(session.matching(), 0);
}

TEST_F(SessionState, ChipRecordDefaultsAndColours) {
    Chip& chip = scene().CreateObject("piece").AddComponent<Chip>();
    EXPECT_EQ(chip.impulsParent, engine::Vector3(0, 0, -1));
    EXPECT_FLOAT_EQ(chip.acceleration, 10);
    EXPECT_FLOAT_EQ(Chip::velocityLimit, 8);
    EXPECT_TRUE(chip.destroyable());
    for (const engine::Color& c : Chip::colors) EXPECT_FLOAT_EQ(c.a, 1);
    EXPECT_EQ(Chip::colors[2], engine::Color(0.3f, 0.5f, 0.75f, 1));
}

}  // namespace
