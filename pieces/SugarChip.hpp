#pragma once
#include "board/ChipKind.hpp"

// A sugar piece: untouchable by matches and blasts; it leaves the board only
// when it comes to rest on an exit cell.
class SugarChip : public ChipKind {
public:
    std::string_view KindName() const override { return "SugarChip"; }

protected:
    engine::Routine DestroyChipFunction() override;
    void OnUpdate() override;
};
