#pragma once
#include <vector>

#include "content/TemplateKit.hpp"

// One builder per family of the board's templates; each appends its family to
// the catalogue. content/BoardTemplates.cpp calls them in catalogue order.
namespace board_templates {

// The cell, the sugar exit's arrow, the teleport marks and the wall.
void AddCellTemplates(std::vector<Item>& items);
// Jelly, blocks, weed and branches.
void AddObstacleTemplates(std::vector<Item>& items);
// The 24 coloured pieces and bombs, stone and sugar.
void AddPieceTemplates(std::vector<Item>& items);
// The lightning bolt and the score bubble.
void AddPlayEffectTemplates(std::vector<Item>& items);
// The bursts of cleared pieces and broken obstacles.
void AddCrushTemplates(std::vector<Item>& items);
// The bursts of the three bombs going off.
void AddBlastTemplates(std::vector<Item>& items);
// The effects of two bombs swapped together.
void AddMixEffectTemplates(std::vector<Item>& items);

}  // namespace board_templates
