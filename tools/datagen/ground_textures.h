// The four ground textures, 256 x 256 and periodic in both directions: one terrain cell shows a
// whole texture, rows of cells repeat it and neighbouring cells mirror it, so every edge must meet
// its own opposite edge and itself.
#pragma once

#include "image.h"

#include <cstdint>

constexpr int kTextureSize = 256;

Image MakeSandTexture(std::uint64_t seed);     // piesok: pale sand with wind ripples and grains
Image MakeGrassTexture(std::uint64_t seed);    // trava: a tangle of grass blades
Image MakeEarthTexture(std::uint64_t seed);    // hneda: brown soil with clods and pebbles
Image MakeDarkRockTexture(std::uint64_t seed); // hneda2: dark brown rock, faceted and cracked
