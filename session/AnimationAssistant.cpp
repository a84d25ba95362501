/*
 * Animates pieces on the board as coroutines that advance one frame at a time, and writes the
 * result into the cells with SetChip. A swap passes MaySwap, slides both pieces, then either hands
 * a special pair to CommitMix or exchanges the cells and slides back when no line results. A
 * teleport shrinks the piece, changes its cell and grows it again. Busy holds mark the board as
 * occupied meanwhile, and weak Refs are tested again after waits because pieces and cells can
 * vanish between frames.
 */
#include "session/AnimationAssistant.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/Chip.hpp"
#include "board/Colours.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "pieces/BombMixEffect.hpp"
#include "pieces/Lightning.hpp"
#include "platform/GameObject.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "session/AudioAssistant.hpp"
#include "session/SessionAssistant.hpp"

using engine::Ref;
using engine::Vector3;


namespace {

// A piece without a cell counts as unblocked, so callers test parentSlot separately.
bool HoldsBlock(const Chip& c) {
    const SlotForChip* holder = c.parentSlot.get();
    return holder && holder->slot->GetBlock();
}

// The pieces in the lines the two cells' pieces make, 0 for none.
int MatchedCount(const SlotForChip& a, const SlotForChip& b) {
    int n = 0;
    for (const SlotForChip* cell : {&a, &b})
        if (auto s = cell->MatchAnaliz()) n += s->count;
    return n;
}
}  // namespace

// Claimed under both types, so the same object is found as the concrete class and through the
// BoardAnimator interface; OnDestroy has to release both.
void AnimationAssistant::OnCreate() {
    engine::SceneInstance<AnimationAssistant>::Claim(this);
    BoardAnimator::Claim(this);
}

void AnimationAssistant::OnStart() { BombMixEffect::Initialize(); }

void AnimationAssistant::OnDestroy() {
    engine::SceneInstance<AnimationAssistant>::Release(this);
    BoardAnimator::Release(this);
}

void AnimationAssistant::SwapTwoItem(Chip* a, Chip* b) {
    if (SessionAssistant::main()->isPlaying()) StartRoutine(SwapTwoItemRoutine(a, b));
}

void AnimationAssistant::EndBoardRoutines() {
    // Every routine here moves pieces of the current board; none may outlive it.
    StopAllRoutines();
    // MaySwap refuses every swap while this is set, so it must be down before the new board is
    // played.
    swaping = false;
}

engine::Routine AnimationAssistant::SwapTwoItemRoutine(Chip* aRaw, Chip* bRaw) {
    // Reached through a Ref: the session is another object, and this routine waits.
    const Ref<SessionAssistant> sessionRef = SessionAssistant::main();
    if (!sessionRef) co_return;
    SessionAssistant& session = *sessionRef;
    if (!MaySwap(session, aRaw, bRaw)) co_return;
    // The pieces and cells are held weakly: a piece may be destroyed, or the
    // board replaced, while the pieces slide.
    Ref<Chip> a = aRaw, b = bRaw;
    // Remembered now because SetChip changes which cell a piece belongs to, and a failed swap
    // needs the original pair to go back.
    Ref<SlotForChip> cellA = a->parentSlot.get(), cellB = b->parentSlot.get();
    const bool mix = BombMixEffect::ContainsPair(a->chipType, b->chipType);
    BusyHold animating(Busy::Animate, &swaping);
    int move = 0;

    const Vector3 posA = cellA->transform().position();
    const Vector3 posB = cellB->transform().position();
    // The sideways direction of the arc: pieces in one column travel vertically and bow along x,
    // others bow along y.
    const Vector3 normal = cellA->slot->x == cellB->slot->x ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    float progress = 0;
    auto place = [&](float sign) {
        // Clamped because the last frame can carry progress past either end of the leg.
        const float t = std::clamp(progress / swapDuration, 0.0f, 1.0f);
        // Half a sine wave, near 0 at both ends and 1 midway. With a duration of 0.2 and progress
        // 0.1, t is 0.5 and s about 1, so the pieces pass 0.2 to opposite sides of the midpoint.
        // In a mix only a moves, sliding onto b.
        const float s = std::sin(progress * 3.14f / swapDuration);
        if (a) a->transform().SetPosition(posA + (posB - posA) * t + normal * s * 0.2f * sign);
        if (b && !mix) b->transform().SetPosition(posB + (posA - posB) * t - normal * s * 0.2f * sign);
    };
    // The end of a leg: both pieces exactly on their spots, a first, then b, stamped.
    auto land = [&](const Vector3& atA, const Vector3& atB) {
        // Dereferences both pieces unchecked, so intact() must have returned true since the last
        // wait.
        a->transform().SetPosition(atA);
        if (!mix) b->transform().SetPosition(atB);
        a->StampMovement();
        b->StampMovement();
    };
    // A piece or cell gone mid-swap: whatever is left goes back where it was and no move is spent.
    auto intact = [&] {
        if (sessionRef && a && b && cellA && cellB) return true;
        if (a && a->parentSlot) a->transform().SetPosition(a->parentSlot->transform().position());
        if (b && b->parentSlot) b->transform().SetPosition(b->parentSlot->transform().position());
        return false;
    };
    while (progress < swapDuration) {
        place(1);
        progress += time().deltaTime();
        co_await engine::Wait::NextFrame();
    }
    if (!intact()) co_return;
    land(posB, posA);

    // Every swap attempt, a combination too, ends the level's first generation.
    session.EndFirstGeneration();
    if (mix) {
        CommitMix(session, *a, *b, *cellB->slot, animating);
        co_return;
    }
    // The cells are exchanged before matching, since MatchedCount asks the cells about the pieces
    // they now hold.
    cellB->SetChip(a.get());
    cellA->SetChip(b.get());
    move = 1;
    if (MatchedCount(*cellA, *cellB) == 0 && !forceSwap_) {
        AudioAssistant::Shot("SwapFailed");
        // Runs the same path backwards by counting progress down to 0; the negative sign bows the
        // pieces to the other side on the way home.
        while (progress > 0) {
            place(-1);
            progress -= time().deltaTime();
            co_await engine::Wait::NextFrame();
        }
        if (!intact()) co_return;
        land(posA, posB);
        cellB->SetChip(b.get());
        cellA->SetChip(a.get());
        move = 0;
    } else {
        AudioAssistant::Shot("SwapSuccess");
        session.CountSwap();
    }
    if (move) session.SpendMove();
    committedSwaps_ += move;
    // Reached by failed swaps as well as successful ones, but not by a mix, which returned
    // earlier.
    session.EventCounter();
}

bool AnimationAssistant::MaySwap(const SessionAssistant& session, const Chip* a, const Chip* b) const {
    const LevelProfile* level = LevelProfile::main();
    // A timed level is limited by its clock and any other by its moves; without a level profile
    // there is no limit.
    const bool outOfLimit = level && (level->limitation == Limitation::Time ? session.timeLeft() <= 0
                                                                              : session.movesCount() < 1);
    return !swaping && a && b && a->parentSlot && b->parentSlot && !HoldsBlock(*a) && !HoldsBlock(*b) &&
           session.gravity() == 0 && session.matching() == 0 && !outOfLimit;
}

void AnimationAssistant::CommitMix(SessionAssistant& session, Chip& a, Chip& b, Slot& at, BusyHold& animating) {
    // Copied before the pieces are hidden, so the effect does not depend on them still existing.
    const std::string typeA = a.chipType, typeB = b.chipType;
    a.HideChip();
    b.HideChip();
    animating.Lower();
    BombMixEffect::Mix(typeA, typeB, &at);
    session.SpendMove();
    ++committedSwaps_;
}

void AnimationAssistant::SwapTwoItemNow(Chip* a, Chip* b) {
    // Unlike the animated swap, this checks neither limit nor matches and spends no move; only
    // missing, identical, cell-less or blocked pieces are refused.
    if (!a || !b || a == b || !a->parentSlot || !b->parentSlot || HoldsBlock(*a) || HoldsBlock(*b)) return;
    SlotForChip* cellA = a->parentSlot.get();
    SlotForChip* cellB = b->parentSlot.get();
    a->transform().SetPosition(cellB->transform().position());
    b->transform().SetPosition(cellA->transform().position());
    a->StampMovement();
    b->StampMovement();
    cellB->SetChip(a);
    cellA->SetChip(b);
}

void AnimationAssistant::TeleportChip(Chip* chip, Slot* target) { StartRoutine(TeleportChipRoutine(chip, target)); }

engine::Routine AnimationAssistant::TeleportChipRoutine(Chip* chipRaw, Slot* targetRaw) {
    Ref<Chip> chip = chipRaw;
    Ref<Slot> target = targetRaw;
    if (!chip || !chip->parentSlot) co_return;
    // The piece is in flight until it has grown back: the board is not at rest meanwhile.
    BusyHold travelling(Busy::Gravity);
    // Counts through its lifetime, so teleporting_ drops again on each early co_return and when
    // the routine is destroyed while waiting.
    struct InFlight {
        int& count;
        explicit InFlight(int& n) : count(++n) {}
        ~InFlight() { --count; }
    } inFlight(teleporting_);
    Ref<engine::TrailRenderer> trail = chip->GetComponentInChildren<engine::TrailRenderer>();
    const float trailTime = trail ? trail->lifetime : 0;
    if (trail) trail->lifetime = 0;  // no streak across the board
    const float defScale = chip->transform().localScale().x;
    float scale = defScale;
    while (scale > 0) {
        if (!chip) co_return;
        // Ten units of scale per second: a piece of scale 1 is gone in about 0.1 seconds.
        scale -= time().deltaTime() * 10;
        chip->transform().SetLocalScale(Vector3(scale));
        co_await engine::Wait::NextFrame();
    }
    // The target may have filled, or been overgrown, while the piece shrank.
    if (target && !target->GetChip() && !target->GetBlock() && chip && chip->parentSlot) {
        const int id = chip->id;
        // IsColour guards the table index; a piece without a colour gets a white bolt.
        const engine::Color colour = IsColour(id) ? Chip::colors[static_cast<size_t>(id)] : engine::Color(1.0f);
        Lightning* bolt = Lightning::CreateLightning(5, &chip->parentSlot->gameObject(), &target->gameObject(), colour);
        Ref<Lightning> boltRef = bolt;
        target->SetChip(chip.get());
        chip->transform().SetPosition(target->transform().position());
        co_await engine::Wait::NextFrame();
        if (boltRef) boltRef->end = nullptr;
    }
    co_await engine::Wait::NextFrame();
    // Restored only after the jump and a further frame, so the trail does not draw it. A piece
    // whose target was refused grows back in its own cell.
    if (trail) trail->lifetime = trailTime;
    scale = 0.2f;
    while (chip && scale < defScale) {
        scale += time().deltaTime() * 10;
        chip->transform().SetLocalScale(Vector3(scale));
        co_await engine::Wait::NextFrame();
    }
    // The last growth step may overshoot, so the starting scale is set exactly.
    if (chip) chip->transform().SetLocalScale(Vector3(defScale));
}

void AnimationAssistant::Explode(const Vector3& center, float radius, float force) {
    for (Chip* chip : scene().FindObjectsOfType<Chip>()) {
        const Vector3 offset = chip->transform().position() - center;
        const float d = glm::length(offset);
        if (d <= radius) {
            // Falls from 1 at the centre to 0 at the rim and is squared below. With radius 4 and
            // distance 2, k is 0.5 and the push is a quarter of offset times force. A piece
            // exactly at the centre has no offset and gets no push.
            const float k = (radius - d) / radius;
            chip->Push(offset * force * k * k);
        }
    }
}
