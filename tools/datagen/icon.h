// The program's icon: the terrain of the height map seen from above its southern edge, in the mean
// colours of the four ground textures, fading into the grey sky, on a square with rounded corners.
#pragma once

#include "image.h"
#include "noise.h"

#include <cstdint>
#include <string>
#include <vector>

// The size of the icon unless another is asked for, in pixels.
constexpr int kIconSize = 256;

// 8-bit red, green, blue and alpha, top row first.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The icon of size x size pixels (1 to 4096). heights: the 256 x 256 samples of MakeHeightMap;
// ground: the textures of ground classes 1..4 (sand, grass, earth, rock).
RgbaImage MakeIcon(const std::vector<std::uint8_t> &heights, const Image *const ground[4], int size);

// The icon of the data files made from seed: the one every build draws, for the desktop, the window
// and the Windows executable's resource alike.
RgbaImage DrawIcon(int size, std::uint64_t seed = kDefaultSeed);

// The bytes of a PNG file (8-bit RGBA, not interlaced); empty when the encoder fails.
std::vector<std::uint8_t> EncodePng(const RgbaImage &image, std::string &error);

// A C++ header that defines the picture as name (the bytes, RGBA, top row first) and nameSize.
std::string EncodeHeader(const RgbaImage &image, const std::string &name);
