#include "icon.h"

#include "ground_textures.h"
#include "height_map.h"

#include <png.h>

#include <algorithm>
#include <cmath>

// The viewer's ground classes; the header is self-contained and its function inline.
#include "../../src/terrain/height_field.h"

namespace {

constexpr int kSamples = 256;
constexpr double kSampleSpacing = 100.0 / 255; // World units between height samples.
constexpr double kHeightUnit = 0.1;            // World units per height step.
constexpr double kSky = 0.6 * 255;             // The viewer's clear and fog grey.

// The view: from above the southern edge (+z) towards -z, tilted down a little, so that the whole
// square lies in the picture and its far hills reach into the fog.
constexpr double kEyeX = 0, kEyeY = 60, kEyeZ = 95;
constexpr double kHalfFovTangent = 0.42;
constexpr double kHorizonRow = 0.05; // Of the picture's height, from the top.
constexpr double kFogStart = 80, kFogEnd = 190;
constexpr double kCornerRadius = 0.11; // Of the picture's size.

struct Colour {
  double r, g, b;
};

Colour MeanColour(const Image &image) {
  double sum[3] = {0, 0, 0};
  for (std::size_t k = 0; k < image.rgb.size(); ++k)
    sum[k % 3] += image.rgb[k];
  const double count = std::max<std::size_t>(1, image.rgb.size() / 3);
  return {sum[0] / count, sum[1] / count, sum[2] / count};
}

class Terrain {
public:
  explicit Terrain(const std::vector<std::uint8_t> &heights) : heights_(heights) {}

  // Sample value at fractional grid position (column u, row v), bilinear, clamped to the grid.
  double Sample(double u, double v) const {
    u = std::clamp(u, 0.0, kSamples - 1.0);
    v = std::clamp(v, 0.0, kSamples - 1.0);
    const int i = std::min(static_cast<int>(u), kSamples - 2);
    const int j = std::min(static_cast<int>(v), kSamples - 2);
    const double fu = u - i, fv = v - j;
    const double top = At(i, j) * (1 - fu) + At(i + 1, j) * fu;
    const double bottom = At(i, j + 1) * (1 - fu) + At(i + 1, j + 1) * fu;
    return top * (1 - fv) + bottom * fv;
  }

private:
  double At(int i, int j) const { return heights_[static_cast<std::size_t>(j) * kSamples + i]; }
  const std::vector<std::uint8_t> &heights_;
};

// Columns drawn front to back: each step along the ray paints the rows between the highest point
// drawn so far and its own screen row, so nearer ground hides what lies behind it.
std::vector<Colour> Render(const Terrain &terrain, const Colour classColour[5], int size) {
  std::vector<Colour> pixels(static_cast<std::size_t>(size) * size, Colour{kSky, kSky, kSky});
  const double focal = size / 2.0 / kHalfFovTangent;
  const double horizon = kHorizonRow * size;
  // Light from the upper left and a little from behind the viewer.
  const double light[3] = {-0.55, 0.70, 0.45};
  for (int x = 0; x < size; ++x) {
    const double slope = ((x + 0.5) / size * 2 - 1) * kHalfFovTangent;
    int lowestFree = size; // Rows from here down are painted.
    for (double depth = 2; depth < kFogEnd && lowestFree > 0; depth += 0.02 + depth * 0.002) {
      const double wx = kEyeX + slope * depth, wz = kEyeZ - depth;
      const double u = (wx + 50) / kSampleSpacing, v = (wz + 50) / kSampleSpacing;
      if (u < 0 || v < 0 || u > kSamples - 1 || v > kSamples - 1)
        continue;
      const double sample = terrain.Sample(u, v);
      const double row = horizon - (sample * kHeightUnit - kEyeY) / depth * focal;
      const int top = std::max(0, static_cast<int>(std::ceil(row)));
      if (top >= lowestFree)
        continue;
      // Normal from the height differences one sample apart, in world units.
      const double dx = (terrain.Sample(u + 1, v) - terrain.Sample(u - 1, v)) * kHeightUnit;
      const double dz = (terrain.Sample(u, v + 1) - terrain.Sample(u, v - 1)) * kHeightUnit;
      double normal[3] = {-dx, 2 * kSampleSpacing, -dz};
      const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
      const double lambert =
          std::max(0.0, (normal[0] * light[0] + normal[1] * light[1] + normal[2] * light[2]) / length);
      const double shade = 0.45 + 0.7 * lambert;
      const Colour &ground = classColour[HeightField::GroundClassOf(sample)];
      const double fog = std::clamp((depth - kFogStart) / (kFogEnd - kFogStart), 0.0, 1.0);
      const Colour colour = {ground.r * shade * (1 - fog) + kSky * fog,
                             ground.g * shade * (1 - fog) + kSky * fog,
                             ground.b * shade * (1 - fog) + kSky * fog};
      for (int y = top; y < lowestFree; ++y)
        pixels[static_cast<std::size_t>(y) * size + x] = colour;
      lowestFree = top;
    }
  }
  return pixels;
}

// Share of the pixel (x, y) inside the square with rounded corners, from 4 x 4 points.
double Coverage(int x, int y, int size) {
  const double radius = kCornerRadius * size;
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
      const double cx = std::clamp(px, radius, size - radius), cy = std::clamp(py, radius, size - radius);
      inside += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
    }
  return inside / 16.0;
}

} // namespace

RgbaImage MakeIcon(const std::vector<std::uint8_t> &heights, const Image *const ground[4], int size) {
  Colour classColour[5] = {{0, 0, 0}};
  for (int k = 1; k <= 4; ++k)
    classColour[k] = MeanColour(*ground[k - 1]);
  const Terrain terrain(heights);
  // Rendered larger, then averaged: at least twice the size, and 256 pixels or more, so that the
  // small icons show the same shapes as the large one.
  const int supersample = std::max(2, 256 / std::max(1, size));
  const int big = size * supersample;
  const std::vector<Colour> pixels = Render(terrain, classColour, big);

  RgbaImage icon;
  icon.width = icon.height = size;
  icon.rgba.resize(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Colour sum = {0, 0, 0};
      for (int sy = 0; sy < supersample; ++sy)
        for (int sx = 0; sx < supersample; ++sx) {
          const Colour &c =
              pixels[static_cast<std::size_t>(y * supersample + sy) * big + x * supersample + sx];
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      const double n = supersample * supersample;
      std::uint8_t *out = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      out[0] = ToByte(sum.r / n);
      out[1] = ToByte(sum.g / n);
      out[2] = ToByte(sum.b / n);
      out[3] = ToByte(255 * Coverage(x, y, size));
    }
  return icon;
}

std::vector<std::uint8_t> EncodePng(const RgbaImage &image, std::string &error) {
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
      bytes.resize(size);
      return bytes;
    }
  }
  error = png.message;
  png_image_free(&png);
  return {};
}

RgbaImage DrawIcon(int size, std::uint64_t seed) {
  const Image sand = MakeSandTexture(SeedFor(seed, 1));
  const Image grass = MakeGrassTexture(SeedFor(seed, 2));
  const Image earth = MakeEarthTexture(SeedFor(seed, 3));
  const Image rock = MakeDarkRockTexture(SeedFor(seed, 4));
  const Image *const ground[4] = {&sand, &grass, &earth, &rock};
  return MakeIcon(MakeHeightMap(seed), ground, size);
}

std::string EncodeHeader(const RgbaImage &image, const std::string &name) {
  std::string text = "// Drawn by korvale-datagen; not to be edited.\n#pragma once\n\n";
  text += "constexpr int " + name + "Size = " + std::to_string(image.width) + ";\n";
  text += "constexpr unsigned char " + name + "[] = {";
  for (std::size_t k = 0; k < image.rgba.size(); ++k) {
    text += k % 16 == 0 ? "\n    " : " ";
    text += std::to_string(image.rgba[k]) + ",";
  }
  text += "\n};\n";
  return text;
}
