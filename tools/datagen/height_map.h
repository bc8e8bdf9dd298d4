// The 256 x 256 height samples: fractal terrain remapped so that each ground class gets a chosen
// share of the cells, eroded to walkable slopes, with a level terrace where the camera starts.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kHeightSamples = 256;

// Row j, column i at byte j * 256 + i; rows run along world z, columns along x, the origin lies
// between samples 127 and 128, and a sample h stands for h * 0.1 world units of height.
std::vector<std::uint8_t> MakeHeightMap(std::uint64_t seed);
