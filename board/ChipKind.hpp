#pragma once
#include <string_view>

#include "board/Chip.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"
#include "board/BusyHold.hpp"

// Base of every kind component (plain chip, stone, sugar, bombs, combination
// effects): it names its kind on the Chip beside it, keeps the matching flag
// paired with the session's matching counter, and plays the kind's removal when
// the Chip sends "DestroyChipFunction".
class ChipKind : public engine::Component {
public:
    engine::Ref<Chip> chip;

    bool matching() const { return mMatching; }
    // Sets the flag and raises the session's matching counter for as long as the
    // hold lives; keep it as a local of the removal routine, so stopping the
    // routine or destroying the piece clears both. Empty while already matching.
    BusyHold HoldMatching();

    // The kind's name as written into Chip::chipType.
    virtual std::string_view KindName() const = 0;
    // A plain coloured piece, which a bomb dropped on the board may replace.
    virtual bool TakesPowerup() const { return false; }
    // Broken by a blast on a neighbouring cell (a stone).
    virtual bool BreaksNextToBlast() const { return false; }
    // Lowers its colour's goal tally itself, once it really goes (a bomb may
    // refuse to go off in the event of its birth).
    virtual bool CountsItselfWhenGone() const { return false; }

protected:
    // Removal: set matching for its first part, ParentRemove the chip, destroy the object.
    virtual engine::Routine DestroyChipFunction() = 0;

    // Derived classes that override these call the base first.
    void OnCreate() override;
    bool OnMessage(std::string_view name) override;

private:
    bool mMatching = false;
};
