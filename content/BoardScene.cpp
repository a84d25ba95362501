/*
 * Creates one object for each board manager and adds its component.
 */
#include "content/BoardScene.hpp"

#include "board/ContentAssistant.hpp"
#include "board/FieldAssistant.hpp"
#include "content/AudioContent.hpp"
#include "content/BoardTemplates.hpp"
#include "platform/Scene.hpp"
#include "session/AnimationAssistant.hpp"
#include "session/AudioAssistant.hpp"
#include "session/SessionAssistant.hpp"

void BuildBoardScene(engine::Scene& scene) {
    scene.CreateObject("Session").AddComponent<SessionAssistant>();
    // The catalogue receives the full template list as it is constructed, so no separate filling
    // step is needed before pieces are requested from it.
    scene.CreateObject("Content").AddComponent<ContentAssistant>(BoardTemplates());
    scene.CreateObject("Field").AddComponent<FieldAssistant>();
    scene.CreateObject("Animation").AddComponent<AnimationAssistant>();
    SetUpAudio(scene.CreateObject("Audio").AddComponent<AudioAssistant>());
}
