#pragma once
#include "platform/Image.hpp"
#include "platform/sdl/SvgPictures.hpp"

// `tessaroo contact-sheet FILE.png [--cell PIXELS]`: rasterises every picture
// and writes them in one grid to a PNG file. Returns the process exit code.
int ContactSheetCommand(int argc, char** argv);

// All pictures in a grid of square tiles, one cell each, in Ids() order; larger
// pictures are scaled down to fit their tile. No labels: text needs a font.
engine::Image ContactSheet(const engine::SvgPictures& pictures, int columns = 10);
