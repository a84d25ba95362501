#pragma once
#include <string_view>

#include "board/Chip.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"

// Base of every kind component (plain chip, stone, sugar, bombs, combination
// effects): it names its kind on the Chip beside it, holds the session's
// matching counter while its flag is set, and plays the kind's removal when the
// Chip sends "DestroyChipFunction".
class ChipKind : public engine::Component {
public:
    engine::Ref<Chip> chip;

    bool matching() const { return mMatching; }
    // Each change of the flag moves the session's matching counter by one.
    void SetMatching(bool value);

    // The kind's name as written into Chip::chipType.
    virtual std::string_view KindName() const = 0;

protected:
    // Removal: set matching for its first part, ParentRemove the chip, destroy the object.
    virtual engine::Routine DestroyChipFunction() = 0;

    // Derived classes that override these call the base first.
    void OnCreate() override;
    void OnDestroy() override;
    bool OnMessage(std::string_view name) override;

private:
    bool mMatching = false;
    int matchingHeldIn_ = -1;
};
