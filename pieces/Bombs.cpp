/*
 * Runs a bomb from its creation payout to the blast that clears cells. Creation records the
 * session's event count, which later decides whether the bomb refuses to go off. The three
 * DestroyChipFunction routines share one path: Start may end it early, then the routine holds
 * matching, takes the bomb off its cell, waits, strikes its targets, lowers the hold and finishes
 * in Leave. Struck pieces go through DestroyChip, so one bomb can set off another.
 */
#include "pieces/Bombs.hpp"

#include "board/BoardAnimator.hpp"
#include "board/BoardSounds.hpp"
#include "board/BusyHold.hpp"
#include "board/Colours.hpp"
#include "board/ContentAssistant.hpp"
#include "board/FieldAssistant.hpp"
#include "board/SessionState.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "pieces/CoinPurse.hpp"
#include "pieces/Lightning.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"

void BombKind::OnCreate() {
    ChipKind::OnCreate();
    // Without a session birth stays 0, and BornThisEvent answers false, so such a bomb does not
    // refuse.
    if (SessionState::main()) birth = SessionState::main()->eventCount;
    BoardSounds::Shot(creationSound_);
    // Every bomb pays, whoever made it: a match, a booster, the level itself.
    if (CoinPurse::main()) CoinPurse::main()->AddCoin(coins_);
}

void ColorBomb::OnCreate() {
    // White stands for "no colour chosen": a white bomb with id 2 gets Chip::colors[2], while one
    // whose id is no colour keeps white bolts.
    BombKind::OnCreate();
    // The bolts take the bomb's own colour unless its template chose another.
    if (color == engine::Color(1.0f) && chip && IsColour(chip->id))
        color = Chip::colors[static_cast<size_t>(chip->id)];
}

bool BombKind::BornThisEvent() const { return SessionState::main() && birth == SessionState::main()->eventCount; }

bool BombKind::RefusesNow(const Chip& piece) {
    // False here means only that no newborn bomb stands in the way, not that the piece can be
    // destroyed.
    if (piece.destroing() || !piece.destroyable()) return false;
    const BombKind* bomb = piece.GetComponent<BombKind>();
    return bomb && bomb->BornThisEvent();
}

void BombKind::Hit(Chip& piece, float weight) {
    // The score is set before DestroyChip, while the piece is still untouched by the removal.
    if (!RefusesNow(piece)) piece.SetScore(weight);
    piece.DestroyChip();
}

bool BombKind::GoOff(const char* sound) {
    Chip& self = *chip;
    // This test comes before the count, clip and sound, so a refusal has only the destruction
    // itself to cancel.
    if (BornThisEvent()) {
        self.CancelDestroy();
        return false;
    }
    // Chip::DestroyChip leaves a bomb's colour goal to here, so a refused bomb is counted once.
    if (IsColour(self.id)) SessionState::main()->CountCleared(self.id);
    // A bomb without this clip still goes off; ClipPlaying is then false and Leave removes it
    // without waiting.
    if (auto* animation = GetComponent<engine::Animation>(); animation && animation->HasClip(clip_))
        animation->Play(clip_);
    BoardSounds::Shot(sound);
    return true;
}

SlotForChip* BombKind::Start(const char* sound) {
    if (!GoOff(sound)) return nullptr;
    SlotForChip* holder = chip->parentSlot.get();
    // GoOff has already counted the bomb and played its sound, so callers just stop on null.
    if (!holder) scene().Destroy(&gameObject());  // off the board already: nothing to blast from
    return holder;
}

engine::Routine BombKind::Leave() {
    while (ClipPlaying()) co_await engine::Wait::NextFrame();
    scene().Destroy(&gameObject());
}

void BombKind::Blast(const char* effect) {
    if (ContentAssistant::main()) ContentAssistant::main()->GetItem(effect, transform().position());
}

bool BombKind::ClipPlaying() const {
    const auto* animation = GetComponent<engine::Animation>();
    return animation && animation->HasClip(clip_) && animation->IsPlaying(clip_);
}

void SimpleBomb::NeighborMustDie(int x, int y) {
    FieldAssistant& board = *FieldAssistant::main();
    Slot* cell = board.GetSlot(x, y);
    // Off the board or over a hole nothing is struck, so a bomb in a corner reaches at most three
    // neighbours.
    if (!cell) return;
    if (Chip* piece = cell->GetChip()) Hit(*piece, 0.5f);
    board.BlockCrush(x, y, false);
    board.JellyCrush(x, y);
}

engine::Routine SimpleBomb::DestroyChipFunction() {
    SlotForChip* holder = Start("BombCrush");
    if (!holder) co_return;
    BusyHold busy = HoldMatching();
    // The coordinates are copied out because the bomb leaves its cell before the blast uses them.
    const int sx = holder->slot->x, sy = holder->slot->y;
    chip->ParentRemove();
    co_await engine::Wait::Seconds(0.1);

    Blast("SimpleBombBlast");
    FieldAssistant::main()->JellyCrush(sx, sy);
    // Clockwise from the top.
    NeighborMustDie(sx, sy + 1);
    NeighborMustDie(sx + 1, sy + 1);
    NeighborMustDie(sx + 1, sy);
    NeighborMustDie(sx + 1, sy - 1);
    NeighborMustDie(sx, sy - 1);
    NeighborMustDie(sx - 1, sy - 1);
    NeighborMustDie(sx - 1, sy);
    NeighborMustDie(sx - 1, sy + 1);
    if (BoardAnimator::main()) BoardAnimator::main()->Explode(transform().position(), 3, 25);
    co_await engine::Wait::Seconds(0.1);
    // Lowered before Leave, so that matching need not wait for the rest of the clip.
    busy.Lower();
    co_await Leave();
}

engine::Routine CrossBomb::DestroyChipFunction() {
    SlotForChip* holder = Start("CrossBombCrush");
    if (!holder) co_return;
    BusyHold busy = HoldMatching();
    const int sx = holder->slot->x, sy = holder->slot->y;
    chip->ParentRemove();
    co_await engine::Wait::Seconds(0.3);

    FieldAssistant& board = *FieldAssistant::main();
    const int width = board.width(), height = board.height();
    Blast("CrossBombBlast");
    board.JellyCrush(sx, sy);
    // By coordinates, edge to edge: holes and walls do not stop the line.
    auto strike = [&board](int x, int y) {
        // The block is crushed before the piece is looked up, so the hit lands on whatever the
        // cell holds afterwards; NeighborMustDie hits the piece first.
        Slot* cell = board.GetSlot(x, y);
        board.BlockCrush(x, y, false);
        board.JellyCrush(x, y);
        if (Chip* piece = cell ? cell->GetChip() : nullptr) Hit(*piece, 0.5f);
    };
    // On a 9 by 9 board the two loops strike 8 + 8 = 16 cells, leaving out the bomb's own.
    for (int x = 0; x < width; ++x)
        if (x != sx) strike(x, sy);
    for (int y = 0; y < height; ++y)
        if (y != sy) strike(sx, y);
    if (BoardAnimator::main()) BoardAnimator::main()->Explode(transform().position(), 5, 10);
    co_await engine::Wait::Seconds(0.1);
    busy.Lower();
    co_await Leave();
    board.BlockCrush(sx, sy, false);
    board.JellyCrush(sx, sy);
}

engine::Routine ColorBomb::DestroyChipFunction() {
    SlotForChip* holder = Start("ColorBombCrush");
    if (!holder) co_return;
    BusyHold busy = HoldMatching();
    FieldAssistant& board = *FieldAssistant::main();
    const int width = board.width(), height = board.height();
    const int sx = holder->slot->x, sy = holder->slot->y;
    board.JellyCrush(sx, sy);
    chip->ParentRemove();

    // Any kind of piece with the bomb's id is a target, other bombs included.
    const int colour = chip->id;
    auto target = [&](int c, int r) -> Chip* {
        // The bomb has left this cell, so a piece that falls into it during the aim is spared.
        if (c == sx && r == sy) return nullptr;
        Slot* cell = board.GetSlot(c, r);
        Chip* piece = cell ? cell->GetChip() : nullptr;
        return piece && piece->id == colour ? piece : nullptr;
    };
    for (int c = 0; c < width; ++c)
        for (int r = 0; r < height; ++r)
            if (Chip* piece = target(c, r)) Lightning::CreateLightning(3, &gameObject(), &piece->gameObject(), color);
    co_await engine::Wait::Seconds(0.3);

    Blast("ColorBombBlast");
    // Again, as the board is now: pieces may have fallen in or away during the aim.
    for (int c = 0; c < width; ++c)
        for (int r = 0; r < height; ++r) {
            Chip* piece = target(c, r);
            if (!piece) continue;
            engine::Ref<Chip> hit = piece;
            // The steps of Hit are split here: the score must be set before BlockCrush, which may
            // already destroy the piece.
            if (!RefusesNow(*piece)) piece->SetScore(1.0f);
            board.BlockCrush(c, r, true);
            board.JellyCrush(c, r);
            // A stone blown up by the radius can leave nothing to hit here.
            if (hit) hit->DestroyChip();
        }
    co_await engine::Wait::Seconds(0.1);
    busy.Lower();
    co_await Leave();
}
