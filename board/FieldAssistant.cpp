/*
 * Builds the scene objects of a level from its profile and afterwards serves lookups, new pieces
 * and hits on obstacles. CreateField fills the Field arrays, then the cell table, and then hangs
 * jellies, blocks, walls and chips on the cells, with bombs last. Later steps reach a cell through
 * GetSlot, which needs both the field's size and the filled table. Pieces of every kind pass
 * through CreateChip, which makes the object from a catalogue template and hands it to its slot.
 * Colours drawn during play go through the session's colour mask, which GenerateChips sets.
 */
#include "board/FieldAssistant.hpp"

#include "board/BlockInterface.hpp"
#include "board/BoardAnimator.hpp"
#include "board/BoardHost.hpp"
#include "board/Chip.hpp"
#include "board/ChipKind.hpp"
#include "board/Colours.hpp"
#include "board/ContentAssistant.hpp"
#include "board/Jelly.hpp"
#include "board/SessionState.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "board/SlotGenerator.hpp"
#include "board/SlotGravity.hpp"
#include "board/SlotTeleport.hpp"
#include "board/Wall.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"

using engine::GameObject;
using engine::Vector3;

// The names are also the endings of catalogue keys: id 2 gives "SimpleChipBlue". Renaming or
// reordering an entry therefore changes which template a colour id finds.
const std::array<std::string, kColourCount> FieldAssistant::chipTypes{"Red", "Green", "Blue", "Yellow", "Purple", "Orange"};

namespace {

// Dereferenced without a check, so the scene must have its ContentAssistant before a board is
// built or a piece is made.
ContentAssistant& Content() { return *ContentAssistant::main(); }

bool BreaksNextToBlast(const Chip& chip) {
    const ChipKind* kind = chip.GetComponent<ChipKind>();
    return kind && kind->BreaksNextToBlast();
}
}  // namespace

void FieldAssistant::OnCreate() { engine::SceneInstance<FieldAssistant>::Claim(this); }

void FieldAssistant::OnDestroy() {
    engine::SceneInstance<FieldAssistant>::Release(this);
}

// Falls back to a default-constructed profile when none is current. That one is static, so the
// returned reference stays valid after the call.
const LevelProfile& FieldAssistant::Profile() const {
    static const LevelProfile defaults;
    return LevelProfile::main() ? *LevelProfile::main() : defaults;
}

// Cell (3, 4) with "Jelly_" gives "Jelly_3x4". JellyCrush finds its object by this name, so
// creation and lookup must share the format.
std::string FieldAssistant::CellName(const char* prefix, int x, int y) {
    return prefix + std::to_string(x) + "x" + std::to_string(y);
}

Slot* FieldAssistant::GetNearSlot(int x, int y, Side side) const {
    return GetSlot(x + Utils::SideOffsetX(side), y + Utils::SideOffsetY(side));
}

Jelly* FieldAssistant::GetJelly(int x, int y) const {
    const Slot* s = GetSlot(x, y);
    return s ? s->GetJelly() : nullptr;
}

BlockInterface* FieldAssistant::GetBlock(int x, int y) const {
    const Slot* s = GetSlot(x, y);
    return s ? s->GetBlock() : nullptr;
}

// Centres the board on the origin. With nine columns and the default offset of 0.7, x = 0 lands at
// -2.8, x = 4 at 0 and x = 8 at 2.8; with eight columns the origin falls between two cells.
Vector3 FieldAssistant::SlotPosition(int x, int y) const {
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    return {(x - (w - 1) / 2) * slotoffset, (y - (h - 1) / 2) * slotoffset, 0};
}

Vector3 FieldAssistant::WallVPosition(int x, int y) const { return SlotPosition(x, y) + Vector3(slotoffset / 2, 0, 0); }

Vector3 FieldAssistant::WallHPosition(int x, int y) const { return SlotPosition(x, y) + Vector3(0, slotoffset / 2, 0); }

// Board routines are ended before the objects go. Only the folder is destroyed explicitly, since
// the cells and what is parented to them hang below it. The field data and the cell table are left
// for CreateField to replace.
void FieldAssistant::RemoveField() {
    if (BoardAnimator::main()) BoardAnimator::main()->EndBoardRoutines();
    if (GameObject* folder = slotFolder.get()) scene().Destroy(folder);
}

// The order matters. The field must exist before any GetSlot call, since it supplies the bounds,
// and the slots before everything that is attached to them. Power-ups come last because a bomb
// replaces a chip already in place and takes over its colour.
void FieldAssistant::CreateField() {
    RemoveField();
    slots.clear();
    field = std::make_unique<Field>(Field::FromProfile(Profile()));
    BoardHost::main()->NewBoard();
    GenerateSlots();
    GenerateJelly();
    GenerateBlocks();
    GenerateWalls();
    GenerateChips();
    GeneratePowerups();
    BoardHost::main()->BoardBuilt();
}

void FieldAssistant::GenerateSlots() {
    GameObject& folder = scene().CreateObject("Slots");
    slotFolder = &folder;
    // Filled with nulls first, so a cell the level leaves out keeps its null and GetSlot reports
    // it as missing.
    slots.assign(static_cast<size_t>(field->width * field->height), nullptr);
    const bool sugarLevel = Profile().target == FieldTarget::SugarDrop;
    for (int x = 0; x < field->width; ++x) {
        for (int y = 0; y < field->height; ++y) {
            if (!field->slots[x][y]) continue;
            GameObject& cell = Content().GetItem("SlotEmpty", SlotPosition(x, y));
            cell.SetName(CellName("Slot_", x, y));
            cell.SetParent(&folder);
            Slot& slot = *cell.GetComponent<Slot>();
            slot.x = x;
            slot.y = y;
            if (field->generator[x][y]) cell.AddComponent<SlotGenerator>();
            if (field->teleport[x][y] > 0) cell.AddComponent<SlotTeleport>().targetID = field->teleport[x][y];
            // The exit marks in the profile count only when the level's target is SugarDrop; on
            // other levels they are ignored.
            if (sugarLevel && field->sugarDrop[x][y]) {
                slot.sugarDropSlot = true;
                GameObject& exit = Content().GetItem("SugarDrop");
                exit.SetName("SugarDrop");
                exit.SetParent(&cell, false);
                // Below the cell, on its lower edge, so the piece resting in it never hides the arrow.
                exit.transform().SetLocalPosition(Vector3(0, -slotoffset * 0.5f, 0));
            }
            // Row by row: cell (2, 3) on a board nine wide is entry 29. GetSlot uses the same
            // formula, while FieldGrid stores its cells column by column.
            slots[static_cast<size_t>(x + y * field->width)] = &slot;
        }
    }
    // A separate pass, so that the table is already complete when the first slot's Initialize
    // runs.
    for (auto& slot : slots)
        if (slot) slot->Initialize();
    MarkTeleports();
}

void FieldAssistant::MarkTeleports() {
    for (int x = 0; x < field->width; ++x)
        for (int y = 0; y < field->height; ++y) {
            Slot* from = GetSlot(x, y);
            if (!from || field->teleport[x][y] <= 0) continue;
            // The teleport number encodes the target cell. If that cell is off the board or
            // missing, neither end gets a swirl.
            const int2 p = SlotTeleport::ConvertIDtoPosition(field->teleport[x][y]);
            Slot* to = GetSlot(p.x, p.y);
            if (!to) continue;
            Content().GetItem("TeleportIn", SlotPosition(x, y)).SetParent(&from->gameObject());
            Content().GetItem("TeleportOut", SlotPosition(p.x, p.y)).SetParent(&to->gameObject());
        }
}

void FieldAssistant::GenerateJelly() {
    for (int x = 0; x < field->width; ++x) {
        for (int y = 0; y < field->height; ++y) {
            const int level = field->jellies[x][y];
            Slot* slot = GetSlot(x, y);
            if (!slot || level <= 0) continue;
            GameObject& object = Content().GetItem("Jelly", SlotPosition(x, y));
            object.SetName(CellName("Jelly_", x, y));
            object.SetParent(&slot->gameObject());
            Jelly& jelly = *object.GetComponent<Jelly>();
            jelly.level = level;
            // GetJelly answers from this link, whereas JellyCrush goes by the object's name; both
            // have to be set for a jelly to work fully.
            slot->SetJelly(&jelly);
        }
    }
}

void FieldAssistant::GenerateBlocks() {
    for (int x = 0; x < field->width; ++x) {
        for (int y = 0; y < field->height; ++y) {
            const int code = field->blocks[x][y];
            Slot* slot = GetSlot(x, y);
            if (!slot || code <= 0) continue;
            // Codes 1 to 3 are a block's levels; the obstacle sets itself up from its code.
            const char* key = code <= 3 ? "Block" : code == 4 ? "Weed" : code == 5 ? "Branch" : nullptr;
            // Codes above 5 have no template here, so the cell simply gets no obstacle.
            if (!key) continue;
            GameObject& object = Content().GetItem(key, SlotPosition(x, y));
            object.SetName(CellName((std::string(key) + "_").c_str(), x, y));
            object.SetParent(&slot->gameObject());
            BlockInterface& block = *object.GetComponent<BlockInterface>();
            // Slot and obstacle are linked both ways before Place, which is passed nothing but the
            // code.
            slot->SetBlock(&block);
            block.slot = slot;
            block.Place(code);
        }
    }
    // Run once after the loop, when all obstacles are registered with their slots.
    SlotGravity::Reshading();
}

void FieldAssistant::GenerateWalls() {
    const LevelProfile& profile = Profile();
    const int w = field->width, h = field->height;
    std::vector<Wall*> walls;
    auto place = [&](int x, int y, bool horizontal) {
        Slot* owner = GetSlot(x, y);
        // The bar's picture lies along x: a wall above a cell lies as drawn, one to its right stands up.
        GameObject& object = horizontal ? Content().GetItem("Wall", WallHPosition(x, y))
                                        : Content().GetItem("Wall", WallVPosition(x, y), 90);
        object.SetName(CellName(horizontal ? "WallH_" : "WallV_", x, y));
        // A wall on a missing cell stays a root object; Initialize removes it.
        if (owner) object.SetParent(&owner->gameObject());
        Wall& wall = *object.GetComponent<Wall>();
        wall.h = horizontal;
        wall.x = x;
        wall.y = y;
        walls.push_back(&wall);
    };
    // A wall stands between two cells, so the last column has none to its right, just as the top
    // row below has none above it.
    for (int x = 0; x + 1 < w; ++x)
        for (int y = 0; y < h; ++y) {
            field->wallsV[x][y] = profile.GetWallV(x, h - 1 - y);
            if (field->wallsV[x][y]) place(x, y, false);
        }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y + 1 < h; ++y) {
            field->wallsH[x][y] = profile.GetWallH(x, h - 2 - y);
            if (field->wallsH[x][y]) place(x, y, true);
        }
    // Initialize waits until all walls exist and carry their orientation and coordinates.
    for (Wall* wall : walls) wall->Initialize();
}

void FieldAssistant::GenerateChips() {
    // Converts the start codes and stores the mask in the session. This must precede the loop,
    // because a stone code under a branch draws its replacement through that mask.
    SessionState::main()->SetColorMask(field->FirstChipGeneration());
    // Starting pieces are all created at this one point, not at their cells' positions.
    const Vector3 entry(0, 2, 0);
    for (int x = 0; x < field->width; ++x) {
        for (int y = 0; y < field->height; ++y) {
            if (!GetSlot(x, y)) continue;
            // By now the value is -1, 9 or a colour id. A -1 matches none of the branches below,
            // so the cell stays empty.
            const int v = field->GetChip(x, y);
            const int block = field->blocks[x][y];
            if (v >= 0 && v != 9 && (block == 0 || block == 5))
                GetNewSimpleChip(x, y, entry, v);
            else if (v == 9 && block == 0)
                GetNewStone(x, y, entry);
            else if (v == 9 && block == 5)
                GetNewSimpleChip(x, y, entry);  // a branch always cages a piece, and a stone cannot be caged
        }
    }
}

void FieldAssistant::GeneratePowerups() {
    // Placing the first chips wrote their power ids over these entries; the codes come from the profile.
    const LevelProfile& profile = Profile();
    for (int x = 0; x < field->width; ++x) {
        for (int y = 0; y < field->height; ++y) {
            field->powerUps[x][y] = profile.GetPowerup(x, field->height - 1 - y);
            if (!GetSlot(x, y)) continue;
            // Codes other than 1, 2 and 3 place nothing, and AddPowerup itself declines cells
            // whose obstacle holds no chip.
            switch (field->powerUps[x][y]) {
                case 1: AddPowerup(x, y, Powerup::CrossBomb); break;
                case 2: AddPowerup(x, y, Powerup::SimpleBomb); break;
                case 3: AddPowerup(x, y, Powerup::ColorBomb); break;
                default: break;
            }
        }
    }
}

namespace {

// Template key and object name of one kind of coloured piece, by colour id.
// Built on first use and kept, so spawning a piece builds no string.
struct PieceNames {
    std::array<std::string, kColourCount> key;
    std::array<std::string, kColourCount> object;

    PieceNames(std::string_view keyPrefix, std::string_view objectPrefix) {
        for (size_t id = 0; id < key.size(); ++id) {
            key[id] = std::string(keyPrefix) + FieldAssistant::chipTypes[id];
            object[id] = std::string(objectPrefix) + FieldAssistant::chipTypes[id];
        }
    }
};

}  // namespace

// The cell must exist, since the slot is used unchecked. A template name missing from the
// catalogue throws before the slot is touched.
Chip* FieldAssistant::CreateChip(std::string_view templateName, const std::string& objectName, int x, int y,
                                 const Vector3& position) {
    GameObject& object = Content().GetNamedItem(templateName, objectName, position);
    Chip* chip = object.GetComponent<Chip>();
    GetSlot(x, y)->SetChip(chip);
    return chip;
}

// An id outside 0 to 5 throws from at(); a -1 does too, because the cast turns it into a huge
// index.
Chip* FieldAssistant::GetNewSimpleChip(int x, int y, const Vector3& position, int id) {
    static const PieceNames names("SimpleChip", "Chip_");
    const size_t colour = static_cast<size_t>(id);
    return CreateChip(names.key.at(colour), names.object.at(colour), x, y, position);
}

// With a chipCount of 4 the index is 0 to 3, so only the first four entries of the mask can
// appear. Going through the mask keeps new pieces within the colours of this play.
Chip* FieldAssistant::GetNewSimpleChip(int x, int y, const Vector3& position) {
    const int index = engine::Random::Range(0, field->chipCount);
    return GetNewSimpleChip(x, y, position, SessionState::main()->colorMask()[static_cast<size_t>(index)]);
}

// Id 0 uses the template "SimpleBombRed" and names the object "Bomb_Red".
Chip* FieldAssistant::GetNewBomb(int x, int y, const Vector3& position, int id) {
    static const PieceNames names("SimpleBomb", "Bomb_");
    const size_t colour = static_cast<size_t>(id);
    return CreateChip(names.key.at(colour), names.object.at(colour), x, y, position);
}

Chip* FieldAssistant::GetNewCrossBomb(int x, int y, const Vector3& position, int id) {
    static const PieceNames names("CrossBomb", "CrossBomb_");
    const size_t colour = static_cast<size_t>(id);
    return CreateChip(names.key.at(colour), names.object.at(colour), x, y, position);
}

Chip* FieldAssistant::GetNewColorBomb(int x, int y, const Vector3& position, int id) {
    static const PieceNames names("ColorBomb", "ColorBomb");
    const size_t colour = static_cast<size_t>(id);
    return CreateChip(names.key.at(colour), names.object.at(colour), x, y, position);
}

Chip* FieldAssistant::GetNewStone(int x, int y, const Vector3& position) {
    static const std::string name = "Stone";
    return CreateChip(name, name, x, y, position);
}

Chip* FieldAssistant::GetSugarChip(int x, int y, const Vector3& position) {
    static const std::string name = "Sugar";
    return CreateChip(name, name, x, y, position);
}

// Returns null when the cell is missing, has no chip holder, or has an obstacle that holds no
// chip. Otherwise the old chip is destroyed and a bomb is made at the slot's own position.
Chip* FieldAssistant::AddPowerup(int x, int y, Powerup p) {
    Slot* slot = GetSlot(x, y);
    SlotForChip* holder = slot ? slot->slotForChip.get() : nullptr;
    if (!holder) return nullptr;
    // A block or weed fills its cell and holds no piece: a bomb there could never be set off.
    if (const BlockInterface* block = slot->GetBlock(); block && !block->HoldsChip()) return nullptr;
    Chip* chip = holder->GetChip();
    // Only a coloured piece lends its colour; a stone, sugar or empty cell under a bomb code
    // gets a drawn one, through the play's colour mask like every random piece.
    const bool coloured = chip && IsColour(chip->id);
    // The id has to be read before the old chip is destroyed in the next step.
    const int id = coloured ? chip->id : SessionState::main()->colorMask()[static_cast<size_t>(
                                             engine::Random::Range(0, field->chipCount))];
    if (chip) scene().Destroy(&chip->gameObject());
    const Vector3 position = slot->transform().position();
    switch (p) {
        case Powerup::ColorBomb: return GetNewColorBomb(x, y, position, id);
        case Powerup::CrossBomb: return GetNewCrossBomb(x, y, position, id);
        case Powerup::SimpleBomb: return GetNewBomb(x, y, position, id);
    }
    return nullptr;
}

void FieldAssistant::AddPowerup(Powerup p) {
    // The plain coloured pieces, in creation order.
    std::vector<ChipKind*> chips = scene().FindObjectsOfType<ChipKind>();
    std::erase_if(chips, [](const ChipKind* kind) { return !kind->TakesPowerup(); });
    if (chips.empty()) return;
    const int count = static_cast<int>(chips.size());
    // Bounded: when every drawable chip is being destroyed, no bomb is placed.
    for (int attempt = 0; attempt < 64; ++attempt) {
        ChipKind* pick = chips[static_cast<size_t>(engine::Random::Range(0, count - 1))];
        // A chip already being matched is passed over and another is drawn, for up to 64 tries.
        if (pick->matching()) continue;
        SlotForChip* holder = pick->chip ? pick->chip->parentSlot.get() : nullptr;
        // A chip that sits in no slot ends the search, and no bomb is placed.
        if (!holder) return;
        AddPowerup(holder->slot->x, holder->slot->y, p);
        return;
    }
}

// With radius, the four straight neighbours are hit first and the cell itself last. A neighbour's
// obstacle is hit only if it accepts blasts from beside it; the cell's own obstacle is hit without
// that test.
void FieldAssistant::BlockCrush(int x, int y, bool radius) {
    if (radius) {
        for (Side side : Utils::straightSides) {
            // By coordinates: walls do not shield neighbours from the blast.
            Slot* near = GetSlot(x + Utils::SideOffsetX(side), y + Utils::SideOffsetY(side));
            if (!near) continue;
            if (BlockInterface* block = near->GetBlock(); block && block->CanBeCrushedByNearSlot()) block->BlockCrush();
            if (Chip* chip = near->GetChip(); chip && BreaksNextToBlast(*chip)) chip->DestroyChip();
        }
    }
    if (BlockInterface* block = GetBlock(x, y)) block->BlockCrush();
}

// Does nothing when no object bears the cell's jelly name. The message reaches Jelly::OnMessage,
// which takes off one layer.
void FieldAssistant::JellyCrush(int x, int y) {
    if (GameObject* jelly = scene().Find(CellName("Jelly_", x, y)))
        jelly->SendMessage("JellyCrush", engine::SendOptions::DontRequireReceiver);
}
