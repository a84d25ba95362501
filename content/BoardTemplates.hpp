#pragma once
#include <vector>

#include "board/ContentAssistant.hpp"

// Every template the board uses: cells, walls, the 24 coloured pieces and
// bombs, stone, sugar, obstacles, jelly, and their effects.
std::vector<ContentAssistant::ContentAssistantItem> BoardTemplates();
