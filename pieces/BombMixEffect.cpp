#include "pieces/BombMixEffect.hpp"

void BombMixEffect::Initialize() {}

bool BombMixEffect::ContainsPair(std::string_view, std::string_view) { return false; }

void BombMixEffect::Mix(std::string_view, std::string_view, Slot*) {}
