// The Windows program's icon file: the icon picture at the sizes Windows shows, from the 16 x 16 of
// a title bar to the 256 x 256 of a large Explorer view, in one .ico.
#pragma once

#include "icon.h"

#include <cstdint>
#include <string>
#include <vector>

// The sizes in the file, smallest first.
const std::vector<int> &IcoSizes();

// The picture scaled to size x size by averaging the pixels each target pixel covers, weighted by
// their opacity, so that transparent corners do not darken the edge.
RgbaImage ScaleIcon(const RgbaImage &picture, int size);

// The bytes of the .ico: the 256-pixel entry as PNG, the smaller ones as 32-bit bitmaps with their
// mask, which every Windows version reads. Empty when the PNG encoder fails.
std::vector<std::uint8_t> EncodeIco(const RgbaImage &picture, std::string &error);
