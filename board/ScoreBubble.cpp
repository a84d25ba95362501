/*
 * Shows a score as a tinted label that removes itself. Bubbling creates the bubble from the
 * catalogue's template and then fills in its colour id and score, which OnStart copies to the
 * label. OnStart must therefore run after Bubbling has set them, or the label would show the
 * defaults. From then on OnUpdate watches the animation and destroys the object when it stops.
 */
#include "board/ScoreBubble.hpp"

#include <string>

#include "board/Colours.hpp"
#include "board/ContentAssistant.hpp"
#include "board/ParticleEffect.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"

// Indexed by colour id, so the order of the entries matters: id 2 gives the blue tint.
const std::array<engine::Color, kColourCount> ScoreBubble::colors{{
    {1.0f, 0.3f, 0.3f, 1.0f},  // red
    {0.3f, 1.0f, 0.3f, 1.0f},  // green
    {0.3f, 0.8f, 1.0f, 1.0f},  // blue
    {1.0f, 1.0f, 0.3f, 1.0f},  // yellow
    {1.0f, 0.3f, 1.0f, 1.0f},  // purple
    {1.0f, 0.6f, 0.3f, 1.0f},  // orange
}};

void ScoreBubble::Bubbling(int score, const engine::Transform& trans, int id) {
    ContentAssistant* content = ContentAssistant::main();
    // Scenes built without the board's catalogue (some tools, some tests) show no bubbles.
    if (!content || !content->Has("ScoreBubble")) return;
    ScoreBubble* bubble = content->GetItem<ScoreBubble>("ScoreBubble", trans.position());
    if (!bubble) {
        engine::Log::Error("ScoreBubble", "the template \"ScoreBubble\" has no ScoreBubble component");
        return;
    }
    bubble->colorID = id;
    bubble->score = score;
}

void ScoreBubble::OnCreate() { animationc = GetComponentInChildren<engine::Animation>(true); }

void ScoreBubble::OnStart() {
    if (engine::TextRenderer* label = text.get()) {
        label->text = std::to_string(score);
        // The lower bound is tested before the cast, because -1 as size_t would be a huge index.
        if (colorID >= 0 && colorID < static_cast<int>(colors.size()))
            label->color = colors[static_cast<size_t>(colorID)];
        else
            engine::Log::Error("ScoreBubble", DebugName() + ": colour id " + std::to_string(colorID) +
                                                  " is not one of 0 to 5; the label keeps its colour");
    }
    ParticleEffect::KeepWithBoard(gameObject());
}

void ScoreBubble::OnUpdate() {
    const engine::Animation* animation = animationc.get();
    // A bubble without an animation goes at its first update, since nothing would ever mark its
    // end.
    if (!animation || !animation->isPlaying()) scene().Destroy(&gameObject());
}
