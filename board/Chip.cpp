/*
 * Runs one piece's life on the board: travel to its cell, wobble after a push, match readiness,
 * removal and scoring. While the play runs, OnUpdate hands the piece to either Wobble or Travel,
 * never both in one frame. SetMove ties move_ to one unit of the shared gravity counter, so the
 * unit must be lowered when the piece rests, is hidden or is destroyed. Removal sets destroing_,
 * which stops movement and matching; DestroyChip then leaves the rest to whichever component
 * answers its message.
 */
#include "board/Chip.hpp"

#include <cmath>

#include "board/Colours.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "board/BlockInterface.hpp"
#include "board/BoardAnimator.hpp"
#include "board/BoardSounds.hpp"
#include "board/ChipKind.hpp"
#include "board/ScoreBubble.hpp"
#include "board/SessionState.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"

using engine::Vector3;

// Indexed by colour id, so the order of the rows matters: id 3 is yellow.
const std::array<engine::Color, kColourCount> Chip::colors{{
    {0.75f, 0.3f, 0.3f, 1.0f},   // red
    {0.3f, 0.75f, 0.3f, 1.0f},   // green
    {0.3f, 0.5f, 0.75f, 1.0f},   // blue
    {0.75f, 0.75f, 0.3f, 1.0f},  // yellow
    {0.75f, 0.3f, 0.75f, 1.0f},  // purple
    {0.75f, 0.6f, 0.3f, 1.0f},   // orange
}};

namespace {
// Needs a play in the scene, since the pointer is not checked; Swap and the flashing loop test
// SessionState::main() first.
SessionState& Session() { return *SessionState::main(); }

bool CountsItselfWhenGone(const Chip& chip) {
    const ChipKind* kind = chip.GetComponent<ChipKind>();
    return kind && kind->CountsItselfWhenGone();
}
}  // namespace

void Chip::OnCreate() {
    // A new chip counts as moving until it first rests on its cell.
    velocity = 1;
    SetMove(true);
}

// A hidden piece cannot travel, so it must not keep the board busy; shown
// again away from its cell, it raises the counter anew as it sets off.
void Chip::OnDisable() { SetMove(false); }

void Chip::OnDestroy() { SetMove(false); }

int Chip::GetPotencial(int i) {
    switch (i) {
        case 0: return 1;
        case 1: return 7;
        case 2: return 12;
        case 3: return 30;
        default: return 0;
    }
}

// Reached from IsMatcheble only while something on the board travels. One empty straight neighbour
// that has gravity and no shadow is enough to refuse.
bool Chip::IsMatchebleWhileMoving() const {
    if (move_) return false;
    const SlotForChip* holder = parentSlot.get();
    if (!holder) return false;  // not in a cell: it cannot be resting on one
    if (!engine::SamePosition(transform().position(), holder->transform().position())) return false;
    if (velocity != 0) return false;
    const Slot& cell = *holder->slot;
    for (Side side : Utils::straightSides) {
        // A chip may still fall in next to this one.
        const Slot* near = cell[side];
        if (near && near->gravity && !near->GetShadow() && !near->GetChip()) return false;
    }
    return true;
}

void Chip::Swap(Side side) {
    SlotForChip* holder = parentSlot.get();
    if (!holder) return;
    Slot* neighbour = (*holder)[side];
    if (!neighbour) return;
    Chip* other = neighbour->GetChip();
    if (SessionState::main() && Session().isPlaying() && BoardAnimator::main())
        BoardAnimator::main()->SwapTwoItem(this, other);
}

void Chip::DestroyChip() {
    if (!destroyable_ || destroing_) return;
    if (SlotForChip* holder = parentSlot.get()) {
        if (BlockInterface* block = holder->slot->GetBlock()) {
            block->BlockCrush();  // the obstacle takes the hit; the chip stays
            return;
        }
    }
    // Set before the message, so a second DestroyChip call made while it is handled returns at the
    // first check.
    destroing_ = true;
    // A bomb may refuse to go off in the event of its birth; it counts itself once it really goes.
    if (IsColour(id) && !CountsItselfWhenGone(*this)) Session().CountCleared(id);
    gameObject().SendMessage("DestroyChipFunction", engine::SendOptions::DontRequireReceiver);
}

void Chip::HideChip() {
    if (destroing_) return;
    destroing_ = true;
    if (IsColour(id)) Session().CountCleared(id);
    // The cell is unlinked before the object is destroyed, so it no longer holds a piece on its
    // way out.
    ParentRemove();
    scene().Destroy(&gameObject());
}

void Chip::StampMovement() { movementID_ = Session().GetMovementID(); }

void Chip::ParentRemove() {
    if (SlotForChip* holder = parentSlot.get()) holder->Unlink();
}

void Chip::SetScore(float s) {
    if (!IsColour(id)) return;
    // Rounds to the nearest whole point, halves away from zero: a product of 2.5 scores 3.
    const int amount = static_cast<int>(std::lround(SessionState::scoreC * s));
    Session().AddScore(amount);
    ScoreBubble::Bubbling(amount, transform(), id);
}

void Chip::Flashing(int eventCount) { StartRoutine(FlashingUntil(eventCount)); }

engine::Routine Chip::FlashingUntil(int eventCount) {
    engine::Animation* animation = GetComponent<engine::Animation>();
    if (!animation) co_return;
    animation->Play("Flashing");
    while (SessionState::main() && Session().eventCount == eventCount) co_await engine::Wait::NextFrame();
    // The routine dies with the chip, so reaching here means the chip is still there.
    const float length = animation->GetLength("Flashing");
    // Lets the current loop finish instead of cutting it: with a clip of length 1, time 2.4 leaves
    // 0.4 and waits, while 3.05 leaves 0.05 and goes on. A zero length skips the wait.
    while (length > 0 && std::fmod(animation->GetTime("Flashing"), length) > 0.1f)
        co_await engine::Wait::NextFrame();
    animation->SetTime("Flashing", 0);
    co_await engine::Wait::NextFrame();
    animation->Stop("Flashing");
}

void Chip::OnUpdate() {
    if (destroing_ || !Session().isPlaying()) return;
    const float dt = time().deltaTime();
    // A pushed piece with neither an anchor nor a cell has nothing to swing around, so it goes to
    // Travel instead.
    if (impulse_ != Vector3(0.0f) && (impulsParent.z != -1 || parentSlot)) {
        Wobble(dt);
        return;
    }
    Travel(dt);
}

void Chip::Wobble(float dt) {
    engine::Transform& t = transform();
    // The first frame of a wobble fixes the anchor at the cell's position and raises the gravity
    // counter; later frames reuse that anchor until the piece settles.
    if (impulsParent.z == -1) {
        SlotForChip* holder = parentSlot.get();
        if (!holder) {
            impulse_ = Vector3(0.0f);
            return;
        }
        SetMove(true);
        impulsParent = holder->transform().position();
    }
    Vector3 position = t.position();
    position += impulse_ * dt;
    position += (impulsParent - position) * dt;
    impulse_ -= impulse_ * dt;
    // The offset from the anchor works as a spring pulling the push back, and the next line damps
    // it: at dt 0.02 the factor is 0.88.
    impulse_ -= position - impulsParent;
    impulse_ *= 1 - 6 * dt;
    // Both distance and push must be small to settle; a piece swinging fast through its anchor has
    // little distance but still a large push.
    if (glm::length(position - impulsParent) >= 2 * dt || glm::length(impulse_) >= 2) {
        t.SetPosition(position);
        return;
    }
    impulse_ = Vector3(0.0f);
    t.SetPosition(impulsParent);
    impulsParent.z = -1;
    if (move_) BoardSounds::Shot("ChipHit");
    SetMove(false);
}

void Chip::Travel(float dt) {
    const BoardBusy& busy = *BoardBusy::main();
    // With swaps or matches running, this passes only if some piece already holds the gravity
    // counter, so no fall starts from a board at rest.
    if (!busy.CanIGravity()) return;
    if (busy.matching() >= 1 && !move_) return;  // a resting chip waits while matches resolve
    moveVector.x = 0;
    moveVector.y = 0;

    engine::Transform& t = transform();
    SlotForChip* holder = parentSlot.get();
    if (!holder || engine::SamePosition(t.position(), holder->transform().position())) {
        if (move_) ComeToRest();
        return;
    }
    if (!move_) {
        SetMove(true);
        velocity = 2;
    }
    // Starting from 2 with the default acceleration of 10, the limit of 8 is reached after 0.6
    // seconds.
    velocity = std::min(velocity + acceleration * dt, velocityLimit);
    Vector3 position = t.position();
    lastPosition = position;
    Vector3 target = holder->transform().position();
    // Each axis snaps once it is nearer than one frame's step, 0.16 at speed 8 and dt 0.02;
    // otherwise the piece could overshoot and swing about the target.
    if (std::fabs(position.x - target.x) < velocity * dt) position.x = target.x;
    if (std::fabs(position.y - target.y) < velocity * dt) position.y = target.y;
    t.SetPosition(position);

    if (engine::SamePosition(position, target)) {
        // The cell may hand the chip on at once; it then flows on without stopping.
        holder->gameObject().SendMessage("GravityReaction", engine::SendOptions::DontRequireReceiver);
        // The message may have moved the chip to another cell, so the holder is read again. With a
        // new target, the step starts over from lastPosition, so that the snap and the move below
        // do not add up in one frame.
        holder = parentSlot.get();
        if (!holder) return;
        target = holder->transform().position();
        if (!engine::SamePosition(position, target)) {
            position = lastPosition;
            t.SetPosition(position);
        }
    }
    // Only the sign matters, as the vector is normalised below: a diagonal at speed 8 moves about
    // 5.66 along each axis, no faster than a straight fall.
    auto towards = [](float from, float to) { return from < to ? 10.0f : from > to ? -10.0f : 0.0f; };
    moveVector.x = towards(position.x, target.x);
    moveVector.y = towards(position.y, target.y);
    if (moveVector.x != 0 || moveVector.y != 0) {
        const Vector3 direction = glm::normalize(Vector3(moveVector.x, moveVector.y, 0.0f));
        moveVector.x = direction.x * velocity;
        moveVector.y = direction.y * velocity;
        position.x += moveVector.x * dt;
        position.y += moveVector.y * dt;
        t.SetPosition(position);
    }
}

void Chip::ComeToRest() {
    SetMove(false);
    // IsMatchebleWhileMoving accepts only a velocity of zero.
    velocity = 0;
    StampMovement();
    BoardSounds::Shot("ChipHit");
}
