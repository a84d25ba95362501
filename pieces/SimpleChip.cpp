/*
 * Clears a plain piece with a burst of shards and a tumbling fall, which other kinds can reuse
 * through PlayFlyOff with their own settings. Matching is held only for the first wait; after that
 * the piece is off its cell and flies on its own.
 */
#include "pieces/SimpleChip.hpp"

#include <algorithm>

#include "board/BoardSounds.hpp"
#include "board/BusyHold.hpp"
#include "board/Chip.hpp"
#include "board/Colours.hpp"
#include "board/ContentAssistant.hpp"
#include "board/FieldAssistant.hpp"
#include "pieces/SetSortingLayer.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"

using engine::Vector3;

// The kind must have a chip and outlive the routine, which keeps references to both; the settings
// are copied.
engine::Routine PlayFlyOff(ChipKind& kind, FlyOff settings) {
    Chip& chip = *kind.chip;
    engine::Transform& t = kind.transform();
    const engine::Time& time = kind.time();

    BusyHold matching = kind.HoldMatching();
    BoardSounds::Shot("ChipCrush");
    co_await engine::Wait::Seconds(settings.firstWait);
    matching.Lower();
    chip.ParentRemove();

    float velocity = 0;
    const float r1 = engine::Random::Range(-3.0f, 3.0f);
    const float r2 = engine::Random::Range(1.0f, 5.0f);
    // Pushes stored on the chip by blasts add to the random jump.
    const Vector3 impuls = Vector3(r1, r2, 0) + chip.TakeImpulse();
    if (auto* sprite = kind.GetComponent<engine::SpriteRenderer>()) sprite->SetSortingLayer("Foreground");
    if (settings.frontChildren)
        if (auto* layer = kind.GetComponentInChildren<SetSortingLayer>()) {
            layer->sortingLayerName = "Foreground";
            layer->Refresh();
        }
    const float rotationSpeed = engine::Random::Range(-settings.rotationLimit, settings.rotationLimit);
    const float growSpeed = engine::Random::Range(0.2f, 0.8f);

    // Pushes from several blasts can outrun the fall; the piece is out of sight long before this.
    constexpr float flightLimit = 3.0f;
    float flight = 0;
    while (true) {
        if (t.position().y <= -10 || flight >= flightLimit) {
            kind.scene().Destroy(&kind.gameObject());
            co_return;
        }
        const float dt = time.deltaTime();
        flight += dt;
        // Falling speed gains 20 a second and is capped at 40 after 2 seconds. A jump of 5 with no
        // push turns downwards after 0.25 seconds.
        velocity = std::min(velocity + 20 * dt, 40.0f);
        const float s = t.localScale().x;
        // Movement is scaled by the piece's size, so it speeds up as the piece grows.
        t.SetPosition(t.position() + impuls * dt * s + Vector3(0, -1, 0) * dt * velocity * s);
        t.SetLocalRotation(t.localRotation() + rotationSpeed * dt);
        t.SetLocalScale(t.localScale() + Vector3(1.0f) * growSpeed * dt);
        co_await engine::Wait::NextFrame();
    }
}

// Not a coroutine itself: the shards are created during the call, and PlayFlyOff's routine is
// handed back to the caller.
engine::Routine SimpleChip::DestroyChipFunction() {
    // Shards of its colour burst where the piece was cleared, while the piece itself flies off.
    if (chip && IsColour(chip->id) && ContentAssistant::main())
        ContentAssistant::main()->GetItem("SimpleChipCrush" + FieldAssistant::chipTypes[static_cast<size_t>(chip->id)],
                                        transform().position());
    return PlayFlyOff(*this, FlyOff{});
}
