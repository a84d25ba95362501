#pragma once
namespace engine {
class Scene;
}

// Puts the board's managers into a scene: session state, catalogue, board
// builder, animation and sound. What a level needs before CreateField.
void BuildBoardScene(engine::Scene& scene);
