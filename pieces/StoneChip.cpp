/*
 * Crushes a stone: it shrinks under a short matching hold, leaves its cell, throws out its crush
 * effect and is removed when the clip ends.
 */
#include "pieces/StoneChip.hpp"

#include "board/BoardSounds.hpp"
#include "board/BusyHold.hpp"
#include "board/ContentAssistant.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"

engine::Routine StoneChip::DestroyChipFunction() {
    BusyHold matching = HoldMatching();
    BoardSounds::Shot("ChipCrush");
    engine::Animation* animation = GetComponent<engine::Animation>();
    if (animation) animation->Play("Minimizing");
    co_await engine::Wait::Seconds(0.1);
    matching.Lower();
    // Done before the shrinking ends, so the cell is free while the rest plays.
    if (chip) chip->ParentRemove();
    ContentAssistant::main()->GetItem("StoneCrush", transform().position());
    while (animation && animation->IsPlaying("Minimizing")) co_await engine::Wait::NextFrame();
    scene().Destroy(&gameObject());
}
