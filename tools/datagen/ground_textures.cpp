#include "ground_textures.h"

#include "noise.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kS = kTextureSize;

struct Colour {
  double r, g, b;
};

Colour operator*(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Colour Mix(Colour a, Colour b, double t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)}; }

int WrapPixel(int v) { return ((v % kS) + kS) % kS; }

// A picture in floating point that wraps at its edges, so whatever is drawn across one edge comes
// back in at the other and the texture tiles.
class Canvas {
public:
  Canvas() : pixels_(kS * kS) {}
  Colour &At(int x, int y) { return pixels_[WrapPixel(y) * kS + WrapPixel(x)]; }
  void Blend(int x, int y, Colour c, double alpha) {
    Colour &p = At(x, y);
    p = Mix(p, c, alpha);
  }
  // Spreads one sample of coverage alpha over the four pixels around (x, y), for smooth strokes.
  void Splat(double x, double y, Colour c, double alpha);
  Image ToImage() const;

private:
  std::vector<Colour> pixels_;
};

void Canvas::Splat(double x, double y, Colour c, double alpha) {
  const double fx = x - 0.5;
  const double fy = y - 0.5;
  const int ix = static_cast<int>(fx < 0 ? fx - 1 : fx);
  const int iy = static_cast<int>(fy < 0 ? fy - 1 : fy);
  const double u = fx - ix;
  const double v = fy - iy;
  Blend(ix, iy, c, alpha * (1 - u) * (1 - v));
  Blend(ix + 1, iy, c, alpha * u * (1 - v));
  Blend(ix, iy + 1, c, alpha * (1 - u) * v);
  Blend(ix + 1, iy + 1, c, alpha * u * v);
}

Image Canvas::ToImage() const {
  Image image(kS, kS);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      const Colour &c = pixels_[y * kS + x];
      image.Set(x, y, c.r, c.g, c.b);
    }
  return image;
}

// Fractal noise whose lattice cells are cellPixels wide and wrap with the texture; cellPixels must
// divide the texture size.
double Tiled(int x, int y, int cellPixels, std::uint64_t seed, int octaves) {
  return FractalNoise((x + 0.5) / cellPixels, (y + 0.5) / cellPixels, seed, octaves, kS / cellPixels);
}

CellDistances TiledCells(int x, int y, int cellPixels, std::uint64_t seed) {
  return CellNoise((x + 0.5) / cellPixels, (y + 0.5) / cellPixels, seed, kS / cellPixels);
}

// Independent noise per pixel, in [-1, 1).
double Grain(int x, int y, std::uint64_t seed) { return 2 * UnitInterval(LatticeHash(seed, x, y)) - 1; }

// A rounded stone lit from the upper left, with a soft shadow to the lower right.
void DrawPebble(Canvas &canvas, double cx, double cy, double radius, Colour colour) {
  const int reach = static_cast<int>(radius) + 3;
  const int x0 = static_cast<int>(cx);
  const int y0 = static_cast<int>(cy);
  for (int pass = 0; pass < 2; ++pass) {
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const double px = x0 + dx + 0.5 - cx;
        const double py = y0 + dy + 0.5 - cy;
        if (pass == 0) {
          const double sx = px - 0.35 * radius;
          const double sy = py - 0.35 * radius;
          const double shadow = 1 - SmoothStep(radius * 0.6, radius * 1.2, std::sqrt(sx * sx + sy * sy));
          canvas.Blend(x0 + dx, y0 + dy, canvas.At(x0 + dx, y0 + dy) * 0.6, 0.6 * shadow);
        } else {
          const double d = std::sqrt(px * px + py * py);
          const double cover = 1 - SmoothStep(radius - 0.7, radius + 0.3, d);
          if (cover <= 0)
            continue;
          const double light =
              1.05 - 0.35 * (px + py) / (radius * 1.4142) - 0.15 * (d / radius) * (d / radius);
          canvas.Blend(x0 + dx, y0 + dy, colour * light, cover);
        }
      }
    }
  }
}

} // namespace

Image MakeSandTexture(std::uint64_t seed) {
  const Colour pale = {226, 204, 154};
  const Colour warm = {206, 170, 118};
  Canvas canvas;
  for (int y = 0; y < kS; ++y) {
    for (int x = 0; x < kS; ++x) {
      const double tone = Tiled(x, y, 64, seed, 4);
      // Wind ripples about 13 pixels apart; their wave vector (3, 20) per texture width keeps
      // them periodic. Each ripple rises gently and drops steeply on its lee side.
      const double warp = 0.5 * Tiled(x, y, 32, seed + 1, 2);
      double phase = (3.0 * x + 20.0 * y) / kS + warp;
      phase -= std::floor(phase);
      const double crest = phase < 0.7 ? SmoothStep(0, 0.7, phase) : 1 - SmoothStep(0.7, 1, phase);
      const double rippleStrength = 0.5 + 0.5 * Tiled(x, y, 128, seed + 2, 1);
      double light = 1 + 0.05 * tone + rippleStrength * 0.07 * (crest - 0.5) + 0.05 * Grain(x, y, seed + 3);
      const double speck = UnitInterval(LatticeHash(seed + 4, x, y));
      // Darker and lighter grains; mild, since modes 1, 3 and 4 stretch one texel over a cell.
      if (speck < 0.02)
        light *= 0.88;
      else if (speck > 0.985)
        light *= 1.08;
      canvas.At(x, y) = Mix(pale, warm, 0.35 + 0.35 * tone) * light;
    }
  }
  return canvas.ToImage();
}

Image MakeGrassTexture(std::uint64_t seed) {
  const Colour soil = {58, 80, 30};
  const Colour green = {88, 152, 50};
  const Colour yellowish = {140, 162, 62};
  const Colour bluish = {64, 130, 56};
  Canvas canvas;
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x)
      canvas.At(x, y) = soil * (1 + 0.15 * Tiled(x, y, 32, seed, 3) + 0.08 * Grain(x, y, seed + 1));

  // Blades grow upwards in the picture from a root, leaning and bending a little, darker at the
  // root than at the tip; later blades cover earlier ones.
  Random random(seed + 2);
  for (int blade = 0; blade < 4200; ++blade) {
    const double rootX = random.Between(0, kS);
    const double rootY = random.Between(0, kS);
    const double length = random.Between(6, 16);
    const double lean = random.Between(-0.4, 0.4);
    const double bend = random.Between(-0.02, 0.02);
    const double pick = random.Uniform();
    const Colour hue = pick < 0.15 ? yellowish : pick < 0.35 ? bluish : green;
    const double brightness = random.Between(0.7, 1.2);
    for (double t = 0; t <= length; t += 0.5) {
      const double along = t / length;
      const Colour c = hue * (brightness * (0.55 + 0.6 * along));
      canvas.Splat(rootX + lean * t + bend * t * t, rootY - t, c, 0.9);
    }
  }
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x)
      canvas.At(x, y) =
          canvas.At(x, y) * (1 + 0.1 * Tiled(x, y, 64, seed + 3, 3) + 0.04 * Grain(x, y, seed + 4));
  return canvas.ToImage();
}

Image MakeEarthTexture(std::uint64_t seed) {
  const Colour soil = {128, 87, 54};
  const Colour dark = {96, 64, 40};
  // Lumpy soil: a height field of clods, domes about 16 and 8 pixels across, on fractal
  // roughness, lit from the upper left.
  std::vector<double> height(kS * kS);
  for (int y = 0; y < kS; ++y) {
    for (int x = 0; x < kS; ++x) {
      const CellDistances clod = TiledCells(x, y, 16, seed);
      const CellDistances crumb = TiledCells(x, y, 8, seed + 1);
      const double clods =
          SmoothStep(0, 0.5, clod.second - clod.nearest) * (0.6 + 0.4 * UnitInterval(clod.id));
      const double crumbs = SmoothStep(0, 0.4, crumb.second - crumb.nearest);
      height[y * kS + x] = 0.5 * clods + 0.25 * crumbs + 0.45 * Tiled(x, y, 16, seed + 2, 4);
    }
  }
  Canvas canvas;
  for (int y = 0; y < kS; ++y) {
    for (int x = 0; x < kS; ++x) {
      const double h = height[y * kS + x];
      const double slope =
          height[WrapPixel(y - 1) * kS + WrapPixel(x - 1)] - height[WrapPixel(y + 1) * kS + WrapPixel(x + 1)];
      const double tone = Tiled(x, y, 64, seed + 3, 3);
      const double light = (1 + 0.9 * slope) * (0.88 + 0.2 * h) * (1 + 0.1 * Grain(x, y, seed + 4));
      canvas.At(x, y) = Mix(soil, dark, 0.5 + 0.5 * tone) * light;
    }
  }
  Random random(seed + 5);
  for (int pebble = 0; pebble < 70; ++pebble) {
    const double cx = random.Between(0, kS);
    const double cy = random.Between(0, kS);
    const double radius = random.Between(1.2, 3.2);
    const double grey = random.Between(0.7, 1.05);
    const Colour stone = Mix(Colour{150, 128, 104}, Colour{128, 118, 108}, random.Uniform()) * grey;
    DrawPebble(canvas, cx, cy, radius, stone);
  }
  return canvas.ToImage();
}

Image MakeDarkRockTexture(std::uint64_t seed) {
  const Colour rock = {88, 68, 55};
  const Colour grey = {74, 66, 61};
  // Rough stone: a height field of craggy ridges and fractal roughness, lit from the upper left,
  // with thin dark cracks along the crests of another ridged noise.
  std::vector<double> height(kS * kS);
  std::vector<double> cracks(kS * kS);
  for (int y = 0; y < kS; ++y) {
    for (int x = 0; x < kS; ++x) {
      const double crags = RidgedNoise((x + 0.5) / 32, (y + 0.5) / 32, seed, 4, 8);
      const double crack =
          SmoothStep(0.88, 0.98, RidgedNoise((x + 0.5) / 64, (y + 0.5) / 64, seed + 1, 3, 4));
      cracks[y * kS + x] = crack;
      height[y * kS + x] = 1.0 * crags + 0.6 * Tiled(x, y, 16, seed + 2, 4) - 0.3 * crack;
    }
  }
  Canvas canvas;
  for (int y = 0; y < kS; ++y) {
    for (int x = 0; x < kS; ++x) {
      const double slope =
          height[WrapPixel(y - 1) * kS + WrapPixel(x - 1)] - height[WrapPixel(y + 1) * kS + WrapPixel(x + 1)];
      const double tone = Tiled(x, y, 32, seed + 3, 4);
      double light = (1 + 1.5 * slope) * (0.9 + 0.15 * height[y * kS + x]) * (1 - 0.4 * cracks[y * kS + x]) *
                     (1 + 0.07 * Grain(x, y, seed + 4));
      if (UnitInterval(LatticeHash(seed + 5, x, y)) < 0.006)
        light *= 1.45;
      canvas.At(x, y) = Mix(rock, grey, 0.5 + 0.6 * tone) * light;
    }
  }
  return canvas.ToImage();
}
