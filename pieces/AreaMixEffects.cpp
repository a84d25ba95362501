/*
 * Gives three bomb combinations their shapes, each as a Work routine that BombMixEffect::MixEffect
 * awaits while matching is held. Each plays the clip and a sound, then strikes cells through
 * StrikeCell. The disc is struck in one go, while the cross and the rays grow outward by one cell
 * every 0.05 s. The growing shapes do not clip to the board, because StrikeCell accepts
 * coordinates outside it.
 */
#include "pieces/AreaMixEffects.hpp"

#include <cmath>

#include "board/BoardAnimator.hpp"
#include "board/BoardSounds.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "platform/GameObject.hpp"

namespace {
// Eleven steps reach the far edge of the largest board from any cell.
constexpr int kReach = 11;
}  // namespace

engine::Routine SimpleSimpleMixEffect::Work(int x, int y) {
    PlayAnimation();
    BoardSounds::Shot("BombCrush");
    sx = x;
    sy = y;
    FieldAssistant& board = *FieldAssistant::main();
    for (int cx = 0; cx < board.width(); ++cx)
        for (int cy = 0; cy < board.height(); ++cy) {
            const float dx = static_cast<float>(cx - sx), dy = static_cast<float>(cy - sy);
            // Measured between cell centres: an offset of (2, 2) is 2.83 away and is struck, (3,
            // 1) is 3.16 away and is not. The centre itself is struck, at distance 0.
            if (std::sqrt(dx * dx + dy * dy) <= 3.0f) StrikeCell(cx, cy);
        }
    if (BoardAnimator::main()) BoardAnimator::main()->Explode(transform().position(), 5, 30);
    // Matching is lowered only when Work ends, so this wait holds the match loop for another 0.6
    // s.
    co_await engine::Wait::Seconds(0.6);
}

engine::Routine SimpleCrossMixEffect::Work(int sx, int sy) {
    PlayAnimation();
    BoardSounds::Shot("CrossBombCrush");
    co_await engine::Wait::Seconds(0.3);
    FieldAssistant& board = *FieldAssistant::main();
    // The arms start one cell out and never strike the centre, so its jelly is hit here; its block
    // is hit by MixEffect at the close.
    board.JellyCrush(sx, sy);
    for (int i = 1; i <= kReach; ++i) {
        // The diagonal neighbours of the centre lie on a row and a column: struck twice at i = 1.
        const int cells[12][2] = {{sx + i, sy + 1}, {sx + i, sy}, {sx + i, sy - 1}, {sx - i, sy + 1},
                                  {sx - i, sy},     {sx - i, sy - 1}, {sx - 1, sy + i}, {sx, sy + i},
                                  {sx + 1, sy + i}, {sx - 1, sy - i}, {sx, sy - i},   {sx + 1, sy - i}};
        for (const auto& cell : cells) StrikeCell(cell[0], cell[1]);
        const int wave[4][2] = {{sx + i, sy}, {sx - i, sy}, {sx, sy + i}, {sx, sy - i}};
        // Only the middle cell of each arm sets off an explosion, and only where the board has a
        // slot.
        for (const auto& at : wave)
            if (Slot* cell = board.GetSlot(at[0], at[1]); cell && BoardAnimator::main())
                BoardAnimator::main()->Explode(cell->transform().position(), 3, 10);
        // Eleven steps make 0.55 s; with the waits before and after, the effect holds matching for
        // about 0.95 s.
        co_await engine::Wait::Seconds(0.05);
    }
    co_await engine::Wait::Seconds(0.1);
}

engine::Routine CrossCrossMixEffect::Work(int x, int y) {
    PlayAnimation();
    BoardSounds::Shot("CrossBombCrush");
    // The ray check below reads the centre from these members, so they must be set before the
    // first strike.
    sx = x;
    sy = y;
    co_await engine::Wait::Seconds(0.3);
    FieldAssistant::main()->JellyCrush(sx, sy);
    auto ray = [this](int cx, int cy) {
        // The last two tests are the diagonals: (sx + 2, sy + 2) keeps the difference of the
        // coordinates, (sx + 2, sy - 2) keeps their sum.
        if (cx == sx || cy == sy || cx - cy == sx - sy || cx + cy == sx + sy) StrikeCell(cx, cy);
    };
    for (int i = 1; i <= kReach; ++i) {
        ray(sx + i, sy + i);
        ray(sx + i, sy);
        ray(sx + i, sy - i);
        ray(sx, sy + i);
        ray(sx, sy - i);
        ray(sx - i, sy + i);
        ray(sx - i, sy);
        ray(sx - i, sy - i);
        co_await engine::Wait::Seconds(0.05);
    }
    co_await engine::Wait::Seconds(0.2);
}
