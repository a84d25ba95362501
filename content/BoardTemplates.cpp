/*
 * Gathers the template catalogue: each family appends to one shared list, which keeps the order of
 * the calls, cells first and mix effects last.
 */
#include "content/BoardTemplates.hpp"

#include "content/TemplateFamilies.hpp"

std::vector<ContentAssistant::ContentAssistantItem> BoardTemplates() {
    using namespace board_templates;
    std::vector<Item> items;
    AddCellTemplates(items);
    AddObstacleTemplates(items);
    AddPieceTemplates(items);
    AddPlayEffectTemplates(items);
    AddCrushTemplates(items);
    AddBlastTemplates(items);
    AddMixEffectTemplates(items);
    return items;
}
