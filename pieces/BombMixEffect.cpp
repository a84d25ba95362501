/*
 * Runs the combination of two bombs from the table lookup to the removal of the effect piece.
 * Initialize must have filled the table first, or Mix finds no pair and does nothing. Mix makes
 * the piece and puts it in the cell; OnStart then starts MixEffect, which waits for a cell and the
 * gate, awaits the subclass's Work with matching held, and removes the piece. Until that end
 * destroingLock makes DestroyChipFunction cancel each destruction instead of carrying it out.
 */
#include "pieces/BombMixEffect.hpp"

#include <stdexcept>

#include "board/BusyHold.hpp"
#include "board/Chip.hpp"
#include "board/ContentAssistant.hpp"
#include "board/FieldAssistant.hpp"
#include "board/SessionState.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "pieces/Bombs.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"

thread_local std::unordered_map<BombPair, std::string> BombMixEffect::data;

namespace {
// The comma expression exists for its side effect: it registers the reset during static
// initialization and yields true. The reset empties the table, which makes the next Initialize
// fill it again.
const bool kRegistered = (engine::Scene::AddStaticReset([] { BombMixEffect::data.clear(); }), true);

constexpr const char* kClip = "Mix";
}  // namespace

void BombMixEffect::Initialize() {
    // Once per scene: the swap animator of each new scene asks again.
    if (!data.empty()) return;
    const std::pair<BombPair, const char*> entries[] = {
        {{"CrossBomb", "CrossBomb"}, "CrossCrossMixEffect"},
        {{"SimpleBomb", "SimpleBomb"}, "SimpleSimpleMixEffect"},
        {{"ColorBomb", "ColorBomb"}, "ColorColorMixEffect"},
        {{"CrossBomb", "SimpleBomb"}, "SimpleCrossMixEffect"},
        {{"CrossBomb", "ColorBomb"}, "CrossColorMixEffect"},
        {{"SimpleBomb", "ColorBomb"}, "SimpleColorMixEffect"},
    };
    // emplace keeps the first entry and reports false for a key already present, so a pair listed
    // twice throws instead of being lost unnoticed.
    for (const auto& [pair, key] : entries)
        if (!data.emplace(pair, key).second) throw std::logic_error("combination listed twice: " + pair.a + " + " + pair.b);
}

bool BombMixEffect::ContainsPair(std::string_view pa, std::string_view pb) {
    return ContainsPair(BombPair(std::string(pa), std::string(pb)));
}

bool BombMixEffect::ContainsPair(const BombPair& pair) { return data.contains(pair); }

void BombMixEffect::Mix(std::string_view pa, std::string_view pb, Slot* cell) {
    Mix(BombPair(std::string(pa), std::string(pb)), cell);
}

void BombMixEffect::Mix(const BombPair& pair, Slot* cell) {
    const auto entry = data.find(pair);
    // An unknown pair or a missing cell is passed over quietly, while a template without a Chip,
    // checked below, is a setup error and throws.
    if (entry == data.end() || !cell || !cell->slotForChip || !ContentAssistant::main()) return;
    // Made on its cell, so the piece has no way to travel there.
    BombMixEffect* effect =
        ContentAssistant::main()->GetItem<BombMixEffect>(entry->second, cell->transform().position());
    Chip* piece = effect ? effect->GetChip() : nullptr;
    if (!piece) throw std::logic_error("combination template without an effect piece: " + entry->second);
    cell->slotForChip->SetChip(piece);
}

Chip* BombMixEffect::GetChip() {
    // Looked up on first use and kept; an empty reference is looked up again at the next call.
    if (!chip) chip = GetComponent<Chip>();
    return chip.get();
}

void BombMixEffect::DestroyChipFunction() {
    if (destroingLock) {
        // Chip::DestroyChip marked the piece; it stays fully alive, so it still
        // travels and rests (and gives back the gravity it holds meanwhile).
        if (Chip* piece = GetChip()) piece->CancelDestroy();
        return;
    }
    if (Chip* piece = GetChip()) {
        piece->BeginDestroy();
        piece->ParentRemove();
    }
    scene().Destroy(&gameObject());
}

void BombMixEffect::OnStart() { StartRoutine(MixEffect()); }

bool BombMixEffect::OnMessage(std::string_view name) {
    // A destruction request can also arrive as a message with this name; false leaves any other
    // message unhandled.
    if (name != "DestroyChipFunction") return false;
    DestroyChipFunction();
    return true;
}

bool BombMixEffect::Gate() const { return BoardBusy::main()->CanIMatch(); }

void BombMixEffect::PlayAnimation() {
    if (auto* animation = GetComponent<engine::Animation>(); animation && animation->HasClip(kClip))
        animation->Play(kClip);
}

bool BombMixEffect::AnimationPlaying() const {
    const auto* animation = GetComponent<engine::Animation>();
    return animation && animation->HasClip(kClip) && animation->IsPlaying(kClip);
}

void BombMixEffect::StrikeCell(int x, int y) {
    FieldAssistant& board = *FieldAssistant::main();
    Slot* cell = board.GetSlot(x, y);
    board.BlockCrush(x, y, false);
    board.JellyCrush(x, y);
    // The piece is read after the block and jelly hits, so it is whatever the cell holds by then.
    // Outside the board there is no slot and this step is skipped.
    if (Chip* piece = cell ? cell->GetChip() : nullptr) BombKind::Hit(*piece, 0.5f);
}

engine::Routine BombMixEffect::MixEffect() {
    co_await engine::Wait::NextFrame();
    Chip* piece = GetChip();
    // Without a piece there is never a cell to wait for, so the object removes itself at once.
    if (!piece) {
        scene().Destroy(&gameObject());
        co_return;
    }
    // Whatever takes the piece out of its cell meanwhile, the effect starts from a cell.
    while (true) {
        while (!piece->parentSlot) co_await engine::Wait::NextFrame();
        transform().SetPosition(piece->parentSlot->transform().position());
        while (!Gate()) co_await engine::Wait::NextFrame();
        // The piece can lose its cell while the gate is awaited, and then both waits start over.
        // The loop is left only with a cell and an open gate in the same frame.
        if (piece->parentSlot) break;
    }

    // Raised with no wait after the gate was seen open, so no other routine can run in between.
    BusyHold busy(Busy::Matching);
    // Counted before any strike, because a Block takes no second hit under the same event count.
    SessionState::main()->EventCounter();
    // The cell the piece holds now: gravity may have moved it while it waited.
    const Slot& centre = *piece->parentSlot->slot;
    // Copied, since Work spans many frames and the piece may move; the closing hits below go to
    // the cell where the effect began.
    const int sx = centre.x, sy = centre.y;
    co_await Work(sx, sy);
    // Lowered before the wait for the clip, so the rest of the animation does not hold up the
    // match loop.
    busy.Lower();

    if (WaitsForClip())
        while (AnimationPlaying()) co_await engine::Wait::NextFrame();
    // The growing shapes leave out the centre, so its block is hit here. Its jelly is hit only if
    // the subclass asks for it, as Work may have done that already.
    FieldAssistant::main()->BlockCrush(sx, sy, false);
    if (HitsCentreJelly()) FieldAssistant::main()->JellyCrush(sx, sy);
    // The lock has to open first; otherwise the call below would only cancel the destruction and
    // the piece would stay on the board.
    destroingLock = false;
    DestroyChipFunction();
}
