#pragma once
#include <array>
#include <string>
#include <utility>

#include "board/BusyHold.hpp"
#include "board/CellLink.hpp"
#include "board/Colours.hpp"
#include "board/Utils.hpp"
#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"

class SlotForChip;

// What every piece on the board carries, whatever its kind: colour, its cell,
// its travel to that cell, the wobble after a push, destruction and scoring.
// The kind component beside it (ChipKind) writes its name into chipType.
class Chip : public engine::Component {
public:
    static constexpr float velocityLimit = 8;
    // Display colour per colour id.
    static const std::array<engine::Color, kColourCount> colors;

    // The cell holding this chip; only the cell side writes the pair (SlotForChip).
    CellLink<SlotForChip> parentSlot;
    std::string chipType = "None";
    int id = 0;
    int powerId = 0;
    engine::Vector3 impulsParent{0.0f, 0.0f, -1.0f};  // z of -1: no anchor
    engine::Vector3 moveVector{0.0f};
    float velocity = 1;
    float acceleration = 10;
    engine::Vector3 lastPosition{0.0f};

    // Travelling, and holding one unit of the session's gravity counter meanwhile.
    bool move() const { return move_; }
    // Whether the chip may take part in a match now; at rest that is every coloured chip.
    bool IsMatcheble() const {
        if (id < 0 || destroing_) return false;
        if (BoardBusy::main()->gravity() == 0) return true;
        return IsMatchebleWhileMoving();
    }
    int GetPotencial() const { return GetPotencial(powerId); }
    static int GetPotencial(int i);
    void Swap(Side side);
    // The one way a match, a bomb or an effect removes a piece.
    void DestroyChip();
    // Whether DestroyChip takes it: a sugar piece leaves only through an exit.
    bool destroyable() const { return destroyable_; }
    void KeepUntilExit() { destroyable_ = false; }
    void ReleaseAtExit() { destroyable_ = true; }
    // On its way out: a removal has begun and has not been called off.
    bool destroing() const { return destroing_; }
    // A removal that does not go through DestroyChip (a booster's cut, a combination's
    // pieces) marks the piece itself; one called off (a bomb refusing in its birth event,
    // a combination letting its pieces go) leaves it on the board again.
    void BeginDestroy() { destroing_ = true; }
    // The push of an explosion still working on the piece; it wobbles until it settles.
    const engine::Vector3& impulse() const { return impulse_; }
    void Push(const engine::Vector3& impulse) { impulse_ += impulse; }
    // The push so far, for a piece flying off; the piece keeps none of it.
    engine::Vector3 TakeImpulse() { return std::exchange(impulse_, engine::Vector3(0.0f)); }
    // The play's stamp of this piece's last move: the newest moved piece of a shape leads it.
    int movementID() const { return movementID_; }
    // Takes the play's next stamp (a swap, or coming to rest).
    void StampMovement();
    void CancelDestroy() { destroing_ = false; }
    // Removes the piece silently: no kind routine runs.
    void HideChip();
    void ParentRemove();
    void SetScore(float s);
    void Flashing(int eventCount);
    engine::Routine FlashingUntil(int eventCount);

protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;

private:
    bool destroyable_ = true;

    bool IsMatchebleWhileMoving() const;
    void SetMove(bool moving) {
        if (!moving) gravityHold_.Lower();
        else if (!move_) gravityHold_ = BusyHold(Busy::Gravity, &move_);
    }
    void Wobble(float dt);
    void Travel(float dt);
    void ComeToRest();

    bool move_ = false;
    bool destroing_ = false;
    engine::Vector3 impulse_{0.0f};
    int movementID_ = 0;
    BusyHold gravityHold_;  // held exactly while move_ is set
};
