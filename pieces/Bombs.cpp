#include "pieces/Bombs.hpp"

#include "pieces/SimpleChip.hpp"

engine::Routine SimpleBomb::DestroyChipFunction() { return PlayFlyOff(*this, FlyOff{}); }
engine::Routine CrossBomb::DestroyChipFunction() { return PlayFlyOff(*this, FlyOff{}); }
engine::Routine ColorBomb::DestroyChipFunction() { return PlayFlyOff(*this, FlyOff{}); }
