#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/LevelFile.hpp"
#include "platform/Random.hpp"
#include "session/AnimationAssistant.hpp"
#include "sim/SwapFinder.hpp"
#include "tests/common/BoardFixture.hpp"

namespace {

// FNV-1a over the values that make up a run's outcome.
class Digest {
public:
    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (v >> (8 * i)) & 0xff;
            hash_ *= 0x100000001b3ull;
        }
    }
    void Add(int v) { Add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
    void Add(float v) { Add(static_cast<uint64_t>(std::bit_cast<uint32_t>(v))); }
    void Add(const std::string& s) {
        for (char c : s) Add(static_cast<uint64_t>(static_cast<unsigned char>(c)));
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

// A seeded level played headless, swap by swap, with every line the swaps and
// the falls make cleared: the same seed, frame time and moves must give the
// same board and session state bit for bit, on every machine and build.
class Determinism : public testing_support::BoardTest {
protected:
    // At rest for a tenth of a second: a removed piece leaves its cell a frame
    // before the pieces above set off, and the board looks at rest in between.
    bool Settle() {
        int quiet = 0;
        return RunUntil([&] { return (quiet = session().CanIWait() ? quiet + 1 : 0) > 6; }, 60 * 30);
    }

    // Clears every line on the board at rest, as many rounds as the falls make.
    int ClearLines() {
        int rounds = 0;
        while (true) {
            std::set<std::pair<int, int>> cells;
            for (int x = 0; x < board().width(); ++x)
                for (int y = 0; y < board().height(); ++y) {
                    Slot* slot = SlotAt(x, y);
                    const auto s = slot ? slot->slotForChip->MatchAnaliz() : std::nullopt;
                    if (!s) continue;
                    if (s->h)
                        for (int dx = -s->negH; dx <= s->posH; ++dx) cells.insert({x + dx, y});
                    if (s->v)
                        for (int dy = -s->negV; dy <= s->posV; ++dy) cells.insert({x, y + dy});
                }
            if (cells.empty()) return rounds;
            ++rounds;
            session().EventCounter();
            for (auto [x, y] : cells) {
                if (Chip* c = ChipAt(x, y)) c->SetScore(1);
                if (ChipAt(x, y)) SlotAt(x, y)->CrushChip();
            }
            if (!Settle()) return rounds;
        }
    }

    uint64_t BoardDigest() {
        Digest d;
        for (int x = 0; x < board().width(); ++x)
            for (int y = 0; y < board().height(); ++y) {
                d.Add(board().field->chips[x][y]);
                const Chip* c = ChipAt(x, y);
                if (!c) {
                    d.Add(-1000);
                    continue;
                }
                d.Add(c->id);
                d.Add(c->powerId);
                d.Add(c->chipType);
                d.Add(c->movementID());
                const engine::Vector3 p = c->transform().position();
                d.Add(p.x);
                d.Add(p.y);
            }
        const SessionAssistant& s = session();
        for (int v : {s.score(), s.movesCount(), s.eventCount, s.lastMovementId, s.swapEvent()}) d.Add(v);
        for (int v : s.countOfEachTargetCount()) d.Add(v);
        for (int v : s.colorMask()) d.Add(v);
        d.Add(static_cast<uint64_t>(scene().time().frameCount()));
        d.Add(engine::Random::Range(0, 1 << 30));  // where the generator's stream stands
        return d.value();
    }
};

TEST_F(Determinism, ASeededLevelWithCascadesEndsInThePinnedState) {
    LevelSetResult set = LoadLevelSet(TESSAROO_LEVELS_DIR "/manifest.json");
    ASSERT_FALSE(set.levels.empty());
    BuildProfile(set.levels[0]);
    ASSERT_TRUE(Settle());

    int swaps = 0, rounds = 0;
    for (int turn = 0; turn < 12; ++turn) {
        const std::optional<SwapChoice> swap = FindLineSwap(board());
        if (!swap) break;
        const int x = swap->x, y = swap->y;
        ChipAt(x, y)->Swap(swap->side);
        ASSERT_EQ(session().animate(), 1) << "swap " << turn << " at " << x << "x" << y << " refused";
        ASSERT_TRUE(Settle());
        ++swaps;
        rounds += ClearLines();
    }
    EXPECT_EQ(swaps, 12);
    EXPECT_GT(rounds, swaps) << "the run should include cascades";

    // A change that alters play on purpose changes this value: check the new
    // run is right, then pin the value it prints.
    const uint64_t digest = BoardDigest();
    char printed[32];
    std::snprintf(printed, sizeof printed, "0x%016llx", static_cast<unsigned long long>(digest));
    EXPECT_EQ(std::string(printed), "0x2fe8ded559d6ebc1") << "board now:\n" << Picture();
}

}  // namespace
