#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "board/Colours.hpp"
#include "board/Field.hpp"
#include "board/LevelProfile.hpp"
#include "board/Utils.hpp"
#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"
#include "platform/SceneInstance.hpp"

class BlockInterface;
class Chip;
class Jelly;
class Slot;

// Builds the board of LevelProfile::main() and tears it down; while a level runs
// it is the board's address book (the cell table) and its chip factory.
class FieldAssistant : public engine::Component {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static FieldAssistant* main() { return engine::SceneInstance<FieldAssistant>::get(); }
    static const std::array<std::string, kColourCount> chipTypes;  // colour names by colour id

    float slotoffset = 0.7f;  // distance between neighbouring cell centres
    std::unique_ptr<Field> field;
    engine::Ref<engine::GameObject> slotFolder;
    // The cell table, by coordinates (x + y * width) rather than by "x" "x" "y"
    // strings: the same answers, without building a string per lookup.
    std::vector<engine::Ref<Slot>> slots;

    int width() const { return field ? field->width : 0; }
    int height() const { return field ? field->height : 0; }

    // Missing cells hold null in the table, so the bounds are the only check.
    Slot* GetSlot(int x, int y) const {
        const int w = width();
        if (x < 0 || y < 0 || x >= w || y >= height()) return nullptr;
        const size_t index = static_cast<size_t>(x + y * w);
        return index < slots.size() ? slots[index].get() : nullptr;
    }
    Slot* GetNearSlot(int x, int y, Side side) const;
    Jelly* GetJelly(int x, int y) const;
    BlockInterface* GetBlock(int x, int y) const;

    engine::Vector3 SlotPosition(int x, int y) const;
    engine::Vector3 WallVPosition(int x, int y) const;
    engine::Vector3 WallHPosition(int x, int y) const;

    void CreateField();
    void RemoveField();

    Chip* GetNewSimpleChip(int x, int y, const engine::Vector3& position, int id);
    Chip* GetNewSimpleChip(int x, int y, const engine::Vector3& position);
    Chip* GetNewBomb(int x, int y, const engine::Vector3& position, int id);
    Chip* GetNewCrossBomb(int x, int y, const engine::Vector3& position, int id);
    Chip* GetNewColorBomb(int x, int y, const engine::Vector3& position, int id);
    Chip* GetNewStone(int x, int y, const engine::Vector3& position);
    Chip* GetSugarChip(int x, int y, const engine::Vector3& position);

    // Turns the chip of a cell into a bomb of its colour.
    Chip* AddPowerup(int x, int y, Powerup p);
    // Puts a bomb on a random plain chip whose matching flag is clear.
    void AddPowerup(Powerup p);
    // Hits the obstacle of a cell and, with radius, the obstacles and stones around it.
    void BlockCrush(int x, int y, bool radius);
    void JellyCrush(int x, int y);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    const LevelProfile& Profile() const;
    void GenerateSlots();
    void GenerateJelly();
    void GenerateBlocks();
    void GenerateWalls();
    // The swirls that show where pieces leave through a teleport and where they come out.
    void MarkTeleports();
    void GenerateChips();
    void GeneratePowerups();
    Chip* CreateChip(std::string_view templateName, const std::string& objectName, int x, int y,
                     const engine::Vector3& position);
    static std::string CellName(const char* prefix, int x, int y);
};
