/*
 * Draws a jagged bolt between two objects and removes it when an end disappears. CreateLightning
 * fills in the settings, OnStart builds the glow and core lines from them, and OnUpdate follows
 * the ends, rerolls the bends and redraws. When an end is lost, FadeOut takes over while drawing
 * goes on from the last known points.
 */
#include "pieces/Lightning.hpp"

#include <algorithm>

#include "board/ContentAssistant.hpp"
#include "board/ParticleEffect.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"

Lightning* Lightning::CreateLightning(int bend, engine::GameObject* start, engine::GameObject* end,
                                      engine::Color color) {
    Lightning* bolt = ContentAssistant::main()->GetItem<Lightning>("Lightning");
    // OnStart sizes the lines from bend and color, so these must be set before it runs.
    bolt->bend = bend;
    bolt->start = start;
    bolt->end = end;
    bolt->color = color;
    return bolt;
}

void Lightning::OnStart() {
    line = GetComponent<engine::LineRenderer>();
    bendPoint.assign(static_cast<size_t>(std::max(bend, 0)), engine::Vector3(0.0f));
    if (engine::LineRenderer* l = line.get()) {
        l->startColor = color;
        l->endColor = color;
        // The bends plus both ends: a bend of 3 makes 5 points.
        l->SetPositionCount(bend + 2);
        // Kept apart because Draw overwrites the line's width on each update.
        width_ = l->startWidth;
        l->SetSortingLayer(sortingLayer);
        l->sortingOrder = sortingOrder;
        engine::GameObject& child = scene().CreateObject("Core", &gameObject());
        engine::LineRenderer& c = child.AddComponent<engine::LineRenderer>();
        c.SetPositionCount(bend + 2);
        c.SetSortingLayer(sortingLayer);
        c.sortingOrder = sortingOrder + 1;
        core = &c;
    }
    ParticleEffect::KeepWithBoard(gameObject());
}

void Lightning::OnUpdate() {
    engine::GameObject* from = start.get();
    engine::GameObject* to = end.get();
    const bool endGone = !to || !to->activeInHierarchy() || !from || !from->activeInHierarchy();
    // The next branch dereferences both ends, so FadeOut must have set destroing by the time
    // StartRoutine returns.
    if (endGone && !destroing) StartRoutine(FadeOut());
    if (!destroing) {
        a = from->transform().position();
        b = to->transform().position();
    }
    distance = glm::length(a - b);
    const float now = time().time();
    // At a frequency of 3 the bends change about three times a second; lastTime starts at -100 so
    // that the first update already rolls them.
    if (now > lastTime + 1 / frequency) {
        lastTime = now;
        for (engine::Vector3& p : bendPoint) {
            const float r1 = engine::Random::Value();
            const float r2 = engine::Random::Value();
            // Offsets reach a tenth of the length either way: a bolt 4 units long bends by up to
            // 0.4 on x and y.
            p = {distance * 0.1f * (2 * r1 - 1), distance * 0.1f * (2 * r2 - 1), 0};
        }
    }
    Draw();
}

void Lightning::Draw() {
    engine::LineRenderer* l = line.get();
    if (!l) return;
    const float strength = std::clamp(transform().localScale().x, 0.0f, 1.0f);
    // The glow lets the pieces under it show through; the core gives the light.
    l->startColor = l->endColor = engine::Color(color.r, color.g, color.b, color.a * strength * glowOpacity);
    l->startWidth = l->endWidth = width_ * strength;
    l->SetPosition(0, a);
    for (int i = 1; i <= bend; ++i) {
        // Spaces the bends evenly: with 3 of them f is 0.25, 0.5 and 0.75.
        const float f = std::clamp(static_cast<float>(i) / static_cast<float>(bend + 1), 0.0f, 1.0f);
        l->SetPosition(i, a + (b - a) * f + bendPoint[static_cast<size_t>(i - 1)]);
    }
    l->SetPosition(bend + 1, b);
    if (engine::LineRenderer* c = core.get()) {
        // Moves each channel towards white: 0.2 becomes 0.2 + 0.8 * 0.7 = 0.76.
        const engine::Color light = color + (engine::Color(1.0f) - color) * coreWhiteness;
        c->startColor = c->endColor = engine::Color(light.r, light.g, light.b, strength);
        c->startWidth = c->endWidth = coreWidth * strength;
        c->SetPositions(l->points());
    }
}

engine::Routine Lightning::FadeOut() {
    if (destroing) co_return;
    destroing = true;
    // A clip still running is allowed to end before the fade; without an Animation the bolt goes
    // at once.
    engine::Animation* animation = GetComponent<engine::Animation>();
    while (animation && animation->isPlaying()) co_await engine::Wait::NextFrame();
    if (animation) animation->Play("LightningFadeOut");
    while (animation && animation->IsPlaying("LightningFadeOut")) co_await engine::Wait::NextFrame();
    scene().Destroy(&gameObject());
}
