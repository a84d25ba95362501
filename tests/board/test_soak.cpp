#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "board/Chip.hpp"
#include "board/ChipKind.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelFile.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "board/SlotGravity.hpp"
#include "board/SlotTeleport.hpp"
#include "pieces/Weed.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "session/AnimationAssistant.hpp"
#include "tests/common/BoardFixture.hpp"
#include "tests/common/RandomLevels.hpp"

namespace {

using testing_support::Dice;
using testing_support::RandomProfile;

// Sized so the whole soak stays well under 20 s in a Debug + sanitizer build.
constexpr int kProfiles = 80;
constexpr int kRounds = 8;

class Soak : public testing_support::BoardTest {
protected:
    // The session's own idea of rest: the counters at zero on many frames in a
    // row. One zero frame alone can fall between a piece leaving its cell and the
    // piece above starting to fall, or inside a teleport, which holds no counter.
    static constexpr int kRestFrames = 30;
    static constexpr int kFrameLimit = 60 * 30;

    // Builds the board, lets it settle, then knocks pieces and obstacles out
    // round after round. Stops at the first broken round and prints the level
    // as JSON, so the board can be rebuilt with BuildOnly.
    void Play(const LevelProfile& level, Dice& dice, int rounds, const std::string& name) {
        BuildProfile(level);
        for (int round = 0; round <= rounds; ++round) {
            if (round > 0) Disturb(dice);
            std::vector<std::string> problems;
            if (Settle(problems)) {
                CheckPlacement(problems);
                CheckFilled(problems);
            }
            if (!problems.empty()) {
                std::string report = name + ", round " + std::to_string(round) + ":\n";
                for (size_t i = 0; i < problems.size() && i < 12; ++i) report += "  " + problems[i] + "\n";
                ADD_FAILURE() << report << "board (top row first):\n" << Picture() << "level:\n" << WriteLevel(profile);
                return;
            }
        }
    }

    std::vector<Slot*> Cells() {
        std::vector<Slot*> cells;
        for (int x = 0; x < board().width(); ++x)
            for (int y = 0; y < board().height(); ++y)
                if (Slot* s = SlotAt(x, y)) cells.push_back(s);
        return cells;
    }

    static std::string At(const Slot& s) { return "(" + std::to_string(s.x) + ", " + std::to_string(s.y) + ")"; }

    void Disturb(Dice& dice) {
        session().EventCounter();  // a new board event: each obstacle may take one more hit
        if (!Weed::all.empty() && dice.Chance(0.3)) Weed::Grow();
        const std::vector<Slot*> cells = Cells();
        const int n = static_cast<int>(cells.size());
        const int actions = 1 + dice.Below(std::max(1, n / 3));
        // Some rounds hit pieces that are still falling from the first hits.
        const int pauseAt = dice.Chance(0.3) ? actions / 2 : -1;
        for (int i = 0; i < actions; ++i) {
            if (i == pauseAt) RunFrames(1 + dice.Below(20));
            Slot& cell = *cells[static_cast<size_t>(dice.Below(n))];
            const int kind = dice.Below(100);
            if (kind < 70) {
                if (Chip* c = cell.GetChip()) c->DestroyChip();
            } else if (kind < 85) {
                board().BlockCrush(cell.x, cell.y, dice.Chance(0.5));
            } else if (kind < 95) {
                RemoveChip(cell.x, cell.y);
            } else {
                AnimationAssistant::main()->Explode(cell.transform().position(), 1.5f, 4.0f);
            }
        }
    }

    // Every unit of the counters belongs to a piece that is travelling or being
    // removed; a unit without an owner would freeze the board, a missing one
    // would let pieces match while others still fall.
    std::string LedgerProblem() {
        int travelling = 0, removing = 0;
        for (Chip* c : scene().FindObjectsOfType<Chip>()) {
            if (c->move()) ++travelling;
            if (const ChipKind* kind = c->GetComponent<ChipKind>(); kind && kind->matching()) ++removing;
        }
        travelling += AnimationAssistant::main()->teleporting();
        const SessionAssistant& s = session();
        if (s.gravity() == travelling && s.matching() == removing && s.animate() == 0) return {};
        return "counters gravity " + std::to_string(s.gravity()) + ", matching " + std::to_string(s.matching()) +
               ", animate " + std::to_string(s.animate()) + " but " + std::to_string(travelling) +
               " pieces travel and " + std::to_string(removing) + " are being removed (frame " +
               std::to_string(scene().time().frameCount()) + ")";
    }

    bool Settle(std::vector<std::string>& problems) {
        int quiet = 0;
        for (int frame = 0; frame < kFrameLimit; ++frame) {
            if (std::string p = LedgerProblem(); !p.empty()) {
                problems.push_back(p);
                return false;
            }
            quiet = session().CanIWait() ? quiet + 1 : 0;
            if (quiet > kRestFrames) return true;
            RunFrame();
        }
        problems.push_back("no rest after " + std::to_string(kFrameLimit) + " frames: gravity " +
                           std::to_string(session().gravity()) + ", matching " + std::to_string(session().matching()));
        return false;
    }

    // No piece outside a cell: every live piece sits exactly on the cell that
    // holds it, and every cell's holder points back at its piece.
    void CheckPlacement(std::vector<std::string>& problems) {
        int live = 0;
        for (Chip* c : scene().FindObjectsOfType<Chip>()) {
            if (c->destroing() || c->gameObject().IsDestroying()) continue;
            ++live;
            const std::string who = c->gameObject().name();
            const SlotForChip* holder = c->parentSlot.get();
            if (!holder) {
                problems.push_back(who + " has no cell");
                continue;
            }
            const Slot& cell = *holder->slot;
            if (SlotAt(cell.x, cell.y) != &cell) problems.push_back(who + " is held by a cell of an old board");
            if (holder->GetChip() != c) problems.push_back(who + " points at " + At(cell) + ", which holds another");
            if (!engine::SamePosition(c->transform().position(), holder->transform().position()))
                problems.push_back(who + " rests away from its cell " + At(cell));
            if (c->gameObject().parent() != &holder->gameObject())
                problems.push_back(who + " is not a child of its cell " + At(cell));
            if (board().field->chips[cell.x][cell.y] != c->id)
                problems.push_back("the field's chips at " + At(cell) + " is " +
                                   std::to_string(board().field->chips[cell.x][cell.y]) + ", the piece's id " +
                                   std::to_string(c->id));
        }
        int held = 0;
        for (Slot* cell : Cells()) {
            const Chip* c = cell->GetChip();
            if (!c) continue;
            ++held;
            if (c->parentSlot.get() != cell->slotForChip.get())
                problems.push_back(At(*cell) + " holds a piece that names another cell");
            if (c->destroing() || c->gameObject().IsDestroying())
                problems.push_back(At(*cell) + " still holds a removed piece");
        }
        if (held != live)
            problems.push_back(std::to_string(live) + " live pieces but " + std::to_string(held) + " cells hold one");
    }

    // At rest, a cell that a generator keeps feeding holds a piece. Fed: a free
    // generator; the cell under a fed one; the target of a fed teleport; a
    // shadowed cell that a fed piece slides into over a fed cell below it.
    void CheckFilled(std::vector<std::string>& problems) {
        const std::vector<Slot*> cells = Cells();
        auto open = [](const Slot* s) { return s && !s->GetBlock() && s->gravity; };
        std::vector<const Slot*> fed;
        auto isFed = [&](const Slot* s) { return s && std::find(fed.begin(), fed.end(), s) != fed.end(); };
        auto feed = [&](const Slot* s, bool& grew) {
            if (open(s) && !isFed(s)) {
                fed.push_back(s);
                grew = true;
            }
        };
        for (bool grew = true; grew;) {
            grew = false;
            for (const Slot* s : cells) {
                if (!open(s)) continue;
                if (s->generator) feed(s, grew);
                if (!isFed(s)) continue;
                feed((*s)[Side::Bottom], grew);
                if (const SlotTeleport* t = s->gameObject().GetComponent<SlotTeleport>()) feed(t->target.get(), grew);
                const Slot* below = (*s)[Side::Bottom];
                if (!isFed(below)) continue;
                for (Side beside : {Side::Left, Side::Right}) {
                    const Slot* corner = (*s)[beside == Side::Left ? Side::BottomLeft : Side::BottomRight];
                    const Slot* side = (*s)[beside];
                    const bool way = (*below)[beside] || (side && (*side)[Side::Bottom]);
                    if (way && corner && corner->GetShadow()) feed(corner, grew);
                }
            }
        }
        for (const Slot* s : fed)
            if (!s->GetChip()) problems.push_back(At(*s) + " is fed from a generator but empty at rest");
    }
};

TEST_F(Soak, AuthoredLevelsSettleWithEveryPieceInItsCell) {
    const LevelSetResult set = LoadLevelSet(std::filesystem::path(TESSAROO_LEVELS_DIR) / "manifest.json");
    EXPECT_TRUE(set.errors.empty()) << set.errors.front();
    ASSERT_FALSE(set.levels.empty());
    Dice dice(7001);
    for (const LevelProfile& level : set.levels) {
        Play(level, dice, 12, "level " + std::to_string(level.level));
        if (HasFailure()) return;
    }
}

TEST_F(Soak, RandomBoardsSettleWithEveryPieceInItsCell) {
    Dice dice(424242);
    for (int i = 0; i < kProfiles; ++i) {
        const LevelProfile level = RandomProfile(dice);
        const LevelLoadResult check = ParseLevel(WriteLevel(level), "random profile " + std::to_string(i));
        ASSERT_TRUE(check.profile) << check.error;
        Play(level, dice, kRounds, "random profile " + std::to_string(i));
        if (HasFailure()) return;
    }
}

// A rebuild can come while the old board's pieces still fly in: they die after
// the reset and must not take their units from the new board's counters.
TEST_F(Soak, RebuildingWhilePiecesFallKeepsTheCountersBalanced) {
    const char* level = R"({"width": 5, "height": 5})";
    BuildOnly(level);
    RunFrames(5);
    ASSERT_GT(session().gravity(), 0) << "the first pieces should still be flying in";
    BuildOnly(level);
    const auto nothingTravels = [&] {
        const auto chips = scene().FindObjectsOfType<Chip>();
        return std::none_of(chips.begin(), chips.end(), [](const Chip* c) { return c->move(); });
    };
    ASSERT_TRUE(RunUntil(nothingTravels, 600));
    EXPECT_EQ(session().gravity(), 0) << "every piece has landed";
    EXPECT_TRUE(session().CanIWait()) << "so the board must be at rest";
}

}  // namespace
