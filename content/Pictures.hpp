#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Image.hpp"

// Every picture the game shows, drawn at start-up at a given size per board
// cell. Pieces are one picture per colour and kind ("SimpleChipRed",
// "CrossBombBlue", ...), already in their colours.
class GamePictures : public engine::PictureSource {
public:
    explicit GamePictures(int cellPixels = 128, float cellWorldUnits = 0.7f);

    const engine::Image* Find(std::string_view id) const override;
    float WorldWidth(std::string_view id) const override;

    // Every id, in the fixed order of the contact sheet.
    const std::vector<std::string>& Ids() const { return order_; }
    int CellPixels() const { return cell_; }

private:
    void Add(std::string id, engine::Image image);

    int cell_;
    float cellWorld_;
    std::vector<std::string> order_;
    std::map<std::string, engine::Image, std::less<>> pictures_;
};

// All pictures in a grid of square tiles, one cell each, in Ids() order; larger
// pictures are scaled down to fit their tile. No labels: text needs a font.
engine::Image ContactSheet(const GamePictures& pictures, int columns = 10);

// PNG files through libpng. Writing returns an error message on failure;
// reading returns nothing for a missing or damaged file.
std::optional<std::string> WritePng(const engine::Image& image, const std::filesystem::path& file);
std::optional<engine::Image> ReadPng(const std::filesystem::path& file);
