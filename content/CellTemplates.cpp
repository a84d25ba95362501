/*
 * Registers the templates for cells, walls, markers and obstacles. Each item pairs a name with a
 * builder that dresses a fresh object, and adds a group name. The builders only run later, when an
 * object is made from the template, so they must not rely on anything local to these functions
 * unless they capture it by value.
 */
#include <utility>

#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "board/SlotGravity.hpp"
#include "board/Wall.hpp"
#include "content/TemplateFamilies.hpp"
#include "pieces/Block.hpp"
#include "pieces/Branch.hpp"
#include "board/Jelly.hpp"
#include "pieces/Weed.hpp"
#include "platform/Animation.hpp"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::GameObject;

namespace board_templates {

void AddCellTemplates(std::vector<Item>& items) {
    items.push_back({{"SlotEmpty",
                      [](GameObject& o) {
                          // SlotGravity looks up Slot and SlotForChip in its OnCreate, so both are
                          // added before it. Without SlotForChip it would find no chip and never
                          // move one.
                          o.AddComponent<Slot>();
                          o.AddComponent<SlotForChip>();
                          o.AddComponent<SlotGravity>();
                          Sprite(o, "SlotEmpty", "Board");
                      }},
                     "Board"});
    // The exit's arrow is drawn over the pieces, at half a cell, on the cell's lower edge.
    items.push_back({{"SugarDrop",
                      [](GameObject& o) {
                          Sprite(o, "SugarDrop", "Chips", 6);
                          o.transform().SetLocalScale({0.5f, 0.5f, 1});
                      }},
                     "Board"});
    items.push_back({{"TeleportIn", [](GameObject& o) { Sprite(o, "TeleportIn", "Board", 3); }}, "Board"});
    items.push_back({{"TeleportOut", [](GameObject& o) { Sprite(o, "TeleportOut", "Board", 3); }}, "Board"});
    items.push_back({{"Wall",
                      [](GameObject& o) {
                          // The position and direction stay at Wall's defaults here, so they have
                          // to be set before Initialize reads them.
                          o.AddComponent<Wall>();
                          Sprite(o, "Wall", "Chips", 5);
                      }},
                     "Board"});
}

void AddObstacleTemplates(std::vector<Item>& items) {
    items.push_back({{"Jelly",
                      [](GameObject& o) {
                          // Jelly lies on the Board layer with the cell, while block, weed and
                          // branch are on the Chips layer with the pieces.
                          Sprite(o, "Jelly1", "Board", 2);
                          // One picture per layer count that level files can ask for (1 to 9).
                          o.AddComponent<Jelly>().sprites = {"Jelly1", "Jelly2", "Jelly3", "Jelly4", "Jelly5",
                                                             "Jelly6", "Jelly7", "Jelly8", "Jelly9"};
                      }},
                     "Obstacles"});
    // A hit block shakes and squashes, as if it cracked.
    AnimationClip shake{"BlockCrush", 0.25f, engine::WrapMode::Once, {}};
    // The block first goes wide and flat (1.08 by 0.9 at 0.06 s), then narrow and tall (0.95 by
    // 1.04 at 0.14 s). Every curve ends at its starting value, so a block that survives the hit
    // rests as it did before.
    shake.Curve(AnimatedProperty::LocalRotationZ, {{0, 0}, {0.05f, 7}, {0.12f, -6}, {0.19f, 3}, {0.25f, 0}})
        .Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {0.06f, 1.08f}, {0.14f, 0.95f}, {0.25f, 1}})
        .Curve(AnimatedProperty::LocalScaleY, {{0, 1}, {0.06f, 0.9f}, {0.14f, 1.04f}, {0.25f, 1}});
    // The clip is moved into the builder once and shared, so all blocks made from this template
    // play the same clip instead of each building its own.
    items.push_back({{"Block",
                      [shake = engine::ShareClip(std::move(shake))](GameObject& o) {
                          Sprite(o, "Block1", "Chips", 3);
                          o.AddComponent<Block>().sprites = {"Block1", "Block2", "Block3"};
                          o.AddComponent<engine::Animation>().AddClip(shake);
                      }},
                     "Obstacles"});
    items.push_back({{"Weed",
                      [](GameObject& o) {
                          Sprite(o, "Weed", "Chips", 3);
                          o.AddComponent<Weed>();
                      }},
                     "Obstacles"});
    items.push_back({{"Branch",
                      [](GameObject& o) {
                          // Order 4 puts the branch over blocks and weeds (3) and under walls (5)
                          // on the same layer.
                          Sprite(o, "Branch", "Chips", 4);
                          o.AddComponent<Branch>();
                      }},
                     "Obstacles"});
}

}  // namespace board_templates
