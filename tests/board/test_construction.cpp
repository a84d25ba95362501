/*
 * Checks that a level turns into the right scene objects and that the board's operations keep
 * objects, slots and the Field arrays in step. Tests build from JSON, then find things by
 * generated names such as Block_2x2 or through SlotAt, with x first and y counted from the bottom.
 * They go on to hit blocks and jellies, replace or remove the board, and try the template
 * catalogue and the piece factories. Destroyed objects leave the scene with the next frame, so a
 * RunFrame often stands before a lookup that expects them gone.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "board/ContentAssistant.hpp"
#include "pieces/Block.hpp"
#include "board/Jelly.hpp"
#include "pieces/StoneChip.hpp"
#include "platform/GameObject.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::Layer;
using testing_support::PatternChips;

namespace {

class Construction : public testing_support::BoardTest {};

TEST_F(Construction, EveryCellObstacleAndJellyHasItsNamedObject) {
    // Row r of a layer is board row 3 - r: the gap in "#.##" (row 1) is cell (1, 2), and the 2 in
    // "...2" (row 2) is the jelly at (3, 1).
    Build(R"({"width": 4, "height": 4, "slot": ["####", "#.##", "####", "####"],)"
          R"("block": ["....", "..2.", "B...", "..W."], "jelly": ["1...", "....", "...2", "...."]})");
    engine::GameObject* root = scene().Find("Slots");
    ASSERT_NE(root, nullptr);
    // 4 * 4 cells less the missing one.
    EXPECT_EQ(root->children().size(), 15u);
    EXPECT_EQ(scene().Find("Slot_1x2"), nullptr) << "the missing cell";
    EXPECT_EQ(scene().Find("Slot_3x3")->parent(), root);

    // Block code 2: a level-2 block, no chip, no gravity.
    Block* block = scene().Find("Block_2x2")->GetComponent<Block>();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->level, 2);
    EXPECT_EQ(SlotAt(2, 2)->GetBlock(), block);
    EXPECT_EQ(block->slot.get(), SlotAt(2, 2));
    EXPECT_EQ(ChipAt(2, 2), nullptr);
    EXPECT_FALSE(SlotAt(2, 2)->gravity);
    // The data array has to agree with the scene: -1 stands for no chip, although the level asked
    // for a random one here.
    EXPECT_EQ(board().field->chips[2][2], -1);
    // A branch keeps its chip; a weed takes the cell.
    EXPECT_NE(scene().Find("Branch_0x1"), nullptr);
    EXPECT_NE(ChipAt(0, 1), nullptr);
    EXPECT_NE(scene().Find("Weed_2x0"), nullptr);
    EXPECT_EQ(ChipAt(2, 0), nullptr);

    engine::GameObject* jelly = scene().Find("Jelly_3x1");
    ASSERT_NE(jelly, nullptr);
    EXPECT_EQ(jelly->parent(), &SlotAt(3, 1)->gameObject());
    EXPECT_EQ(SlotAt(3, 1)->GetJelly()->level, 2);
    EXPECT_EQ(SlotAt(0, 3)->GetJelly()->level, 1);
    EXPECT_EQ(session().eventCount, 1);
    EXPECT_TRUE(session().enabled());
}

TEST_F(Construction, StonesNeedAFreeCellButColoursMayStandInABranch) {
    // The top row holds the three cases: a stone code under a branch, a colour on a free cell, and
    // a stone code under a level-1 block.
    Build(R"({"width": 3, "height": 2, "generator": ["...", "..."], "chip": ["S2S", "???"], "block": ["B.1", "..."]})");
    ASSERT_NE(ChipAt(0, 1), nullptr) << "a branch never stands empty";
    EXPECT_EQ(ChipAt(0, 1)->chipType, "SimpleChip") << "a stone code under a branch makes a caged coloured piece";
    EXPECT_NE(ChipAt(1, 1), nullptr);
    EXPECT_EQ(ChipAt(2, 1), nullptr) << "nothing under a block";
    // With no chip given, a branch cell still gets a random one.
    Build(R"({"width": 2, "height": 1, "generator": [".."], "chip": ["--"], "block": ["B."]})");
    EXPECT_NE(ChipAt(0, 0), nullptr);
    // The exception is for the branch alone: "-" leaves this plain cell empty, and there is no
    // generator to fill it.
    EXPECT_EQ(ChipAt(1, 0), nullptr);
}

TEST_F(Construction, SugarExitsOnlyOnSugarLevels) {
    // The tail of a level text: it starts with a comma and closes the object, so both levels below
    // differ in their target but not in their exits.
    const std::string exits = R"(, "sugarDrop": ["...", "...", "SSS"]})";
    Build(R"({"width": 3, "height": 3, "target": "Score")" + exits);
    EXPECT_EQ(scene().Find("SugarDrop"), nullptr);
    EXPECT_FALSE(SlotAt(0, 0)->sugarDropSlot);
    Build(R"({"width": 3, "height": 3, "target": "SugarDrop", "targetSugarDropsCount": 2)" + exits);
    EXPECT_TRUE(SlotAt(1, 0)->sugarDropSlot);
    ASSERT_NE(scene().Find("SugarDrop"), nullptr);
    // The exit hangs on a slot, and that slot on the root, hence two steps up.
    EXPECT_EQ(scene().Find("SugarDrop")->parent()->parent(), scene().Find("Slots"));
}

TEST_F(Construction, PowerupsTakeTheColourOfTheirChip) {
    Build(R"({"width": 3, "height": 3, "chip": )" + PatternChips(3, 3, {{1, 1, '1'}}) +
          R"(, "powerup": [".*.", ".+.", "..."]})");
    Chip& cross = *ChipAt(1, 1);
    EXPECT_EQ(cross.chipType, "CrossBomb");
    EXPECT_EQ(cross.powerId, 1);
    // Level code 1 is the first colour, which the mask turns into the index the piece really has.
    EXPECT_EQ(cross.id, session().colorMask()[0]);
    EXPECT_EQ(cross.gameObject().name(), "CrossBomb_" + FieldAssistant::chipTypes[static_cast<size_t>(cross.id)]);
    EXPECT_EQ(ChipAt(1, 2)->chipType, "ColorBomb");
    EXPECT_EQ(board().field->powerUps[1][1], 1);
    EXPECT_EQ(scene().FindObjectsOfType<Chip>().size(), 9u) << "the replaced chips are gone";

    // A red chip turned into a red cross bomb, in the same cell.
    RemoveChip(0, 0);
    // The factory takes the final index without the mask, so 0 is red here whatever this board's
    // mask is.
    board().GetNewSimpleChip(0, 0, SlotAt(0, 0)->transform().position(), 0);
    Chip* bomb = board().AddPowerup(0, 0, Powerup::CrossBomb);
    RunFrame();
    ASSERT_EQ(ChipAt(0, 0), bomb);
    EXPECT_EQ(bomb->id, 0);
    EXPECT_EQ(bomb->gameObject().name(), "CrossBomb_Red");
    ASSERT_TRUE(RunUntilRest());
}

TEST_F(Construction, BlockCrushReachesAcrossWallsAndStones) {
    Build(R"({"width": 3, "height": 1, "generator": ["..."], "chip": ["1S1"], "wallV": ["|.."]})");
    // A stone's chipType reads "SimpleChip" as well, so the StoneChip component is what tells it
    // apart.
    ASSERT_NE(ChipAt(1, 0)->GetComponent<StoneChip>(), nullptr);
    board().BlockCrush(0, 0, false);
    EXPECT_FALSE(ChipAt(1, 0)->destroing()) << "without radius only the cell itself";
    board().BlockCrush(0, 0, true);
    EXPECT_TRUE(ChipAt(1, 0)->destroing()) << "the wall does not shield the stone";
    EXPECT_FALSE(ChipAt(2, 0)->destroing()) << "plain chips around are not hit";
}

TEST_F(Construction, BlocksTakeOneHitPerEvent) {
    Build(R"({"width": 3, "height": 1, "generator": ["..."], "chip": ["1-1"], "block": [".3."]})");
    Block& block = *SlotAt(1, 0)->GetBlock()->gameObject().GetComponent<Block>();
    session().EventCounter();
    // The two calls reach the block from its left and its right within one event, so it goes from
    // 3 to 2 and not to 1.
    board().BlockCrush(0, 0, true);
    board().BlockCrush(2, 0, true);
    EXPECT_EQ(block.level, 2) << "two hits in one event count once";
    EXPECT_EQ(board().field->blocks[1][0], 2);
    for (int i = 0; i < 2; ++i) {
        // Each further hit needs a new event to count: 2 to 1, then 1 to gone.
        session().EventCounter();
        board().BlockCrush(1, 0, false);
    }
    RunFrame();
    EXPECT_EQ(scene().Find("Block_1x0"), nullptr);
    EXPECT_TRUE(SlotAt(1, 0)->gravity);
    EXPECT_EQ(board().field->blocks[1][0], 0);
}

TEST_F(Construction, JellyLosesALayerPerHit) {
    Build(R"({"width": 2, "height": 1, "jelly": ["2."]})");
    board().JellyCrush(1, 0);  // no jelly there: nothing happens
    board().JellyCrush(0, 0);
    EXPECT_EQ(SlotAt(0, 0)->GetJelly()->level, 1);
    // No EventCounter between the hits: unlike a block, jelly loses a layer with each call, even
    // within one event.
    board().JellyCrush(0, 0);
    RunFrame();
    EXPECT_EQ(scene().Find("Jelly_0x0"), nullptr);
    EXPECT_EQ(SlotAt(0, 0)->GetJelly(), nullptr);
}

TEST_F(Construction, RebuildingReplacesTheWholeBoard) {
    Build(R"({"width": 3, "height": 3, "jelly": ["1..", "...", "..."]})");
    engine::Ref<engine::GameObject> oldRoot(scene().Find("Slots"));
    Build(R"({"width": 2, "height": 2})");
    EXPECT_FALSE(oldRoot);
    EXPECT_EQ(scene().FindObjectsOfType<Chip>().size(), 4u);
    // 2 * 2 slots; leftovers of the old board would add up to nine more.
    EXPECT_EQ(scene().FindObjectsOfType<Slot>().size(), 4u);
    EXPECT_EQ(scene().Find("Jelly_0x2"), nullptr);
    // Pieces of the old board that kept their gravity count would show here and block play on the
    // new one.
    EXPECT_EQ(session().gravity(), 0);
    board().RemoveField();
    RunFrame();
    EXPECT_EQ(scene().Find("Slots"), nullptr);
    EXPECT_TRUE(scene().FindObjectsOfType<Chip>().empty());
}

TEST_F(Construction, CatalogueHoldsEveryBoardTemplate) {
    ContentAssistant& content = *ContentAssistant::main();
    for (const char* prefix : {"SimpleChip", "SimpleBomb", "CrossBomb", "ColorBomb"})
        for (const std::string& colour : FieldAssistant::chipTypes) EXPECT_TRUE(content.Has(prefix + colour));
    for (const char* key : {"SlotEmpty", "SugarDrop", "Jelly", "Block", "Weed", "Branch", "Wall", "Stone", "Sugar",
                            "Lightning", "ScoreBubble", "BlockCrush", "BranchCrush", "WeedCrush", "JellyCrush",
                            "StoneCrush"})
        EXPECT_TRUE(content.Has(key)) << key;
    // An unknown key throws instead of giving back nothing, so a misspelt name shows at once.
    EXPECT_THROW(content.GetItem("NoSuchTemplate"), std::logic_error);

    engine::GameObject& o = content.GetItem("SimpleChipBlue", {1, 2, 0});
    // zObj refers to the object GetItem made last, so the next GetItem call replaces it.
    EXPECT_EQ(content.zObj.get(), &o);
    EXPECT_EQ(o.GetComponent<Chip>()->id, 2);
    EXPECT_EQ(o.GetComponent<Chip>()->chipType, "SimpleChip");
    EXPECT_EQ(content.GetItem<Chip>("Stone")->chipType, "SimpleChip") << "a stone carries the plain kind name";
    // A negative id keeps a stone apart from the colour indexes 0 to 5.
    EXPECT_LT(content.GetItem<Chip>("Stone")->id, 0);
    EXPECT_FALSE(content.GetItem<Chip>("Sugar")->destroyable());
}

TEST_F(Construction, DuplicateTemplateNamesAreReported) {
    std::vector<ContentAssistant::ContentAssistantItem> items{{{"Twice", nullptr}, "a"}, {{"Twice", nullptr}, "b"}};
    scene().CreateObject("Other").AddComponent<ContentAssistant>(std::move(items));
    const auto errors = TakeErrors();
    // A repeated name does not throw; it is logged as one error that contains the name.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Twice"), std::string::npos);
}

}  // namespace

namespace {

// Every factory names its pieces and picks its template by colour; the names
// are what the scene's lookups and saved scenarios see.
TEST_F(Construction, FactoriesNameEveryKindAndColour) {
    // One cell without a generator: nothing falls in between RemoveChip and the next factory call.
    Build(R"({"width": 1, "height": 1, "generator": ["."]})");
    using Factory = Chip* (FieldAssistant::*)(int, int, const engine::Vector3&, int);
    // The four factories share one signature, so a member pointer lets a single loop cover them; a
    // new kind needs just another row here.
    const struct {
        Factory make;
        const char* prefix;
        const char* kind;
    } kinds[] = {{&FieldAssistant::GetNewSimpleChip, "Chip_", "SimpleChip"},
                 {&FieldAssistant::GetNewBomb, "Bomb_", "SimpleBomb"},
                 {&FieldAssistant::GetNewCrossBomb, "CrossBomb_", "CrossBomb"},
                 {&FieldAssistant::GetNewColorBomb, "ColorBomb", "ColorBomb"}};
    for (const auto& k : kinds) {
        for (int id = 0; id < 6; ++id) {
            // The last piece still holds the cell, so it has to go before the next one is made.
            RemoveChip(0, 0);
            Chip* c = (board().*k.make)(0, 0, SlotAt(0, 0)->transform().position(), id);
            ASSERT_NE(c, nullptr);
            // The prefix is joined to the colour as it stands: id 0 gives "Chip_Red", but
            // "ColorBombRed" without an underscore.
            EXPECT_EQ(c->gameObject().name(), std::string(k.prefix) + FieldAssistant::chipTypes[static_cast<size_t>(id)]);
            EXPECT_EQ(c->chipType, k.kind);
            EXPECT_EQ(c->id, id);
            EXPECT_EQ(ChipAt(0, 0), c);
        }
    }
    RemoveChip(0, 0);
    // Stones and sugar have no colour, so their names are fixed. The zero position does not
    // matter, as only the name is checked.
    EXPECT_EQ(board().GetNewStone(0, 0, {})->gameObject().name(), "Stone");
    RemoveChip(0, 0);
    EXPECT_EQ(board().GetSugarChip(0, 0, {})->gameObject().name(), "Sugar");
    RunFrame();
}

}  // namespace
