/*
 * Turns a seed and integer lattice coordinates into repeatable pseudo-random values, and builds
 * smooth, fractal, ridged and cellular 2D fields from them. The field functions keep no state:
 * each lattice corner or cell is rehashed on demand through LatticeHash, so samples can be taken
 * in any order. Only Random carries state, and there the order of calls decides the values.
 * FractalNoise and RidgedNoise stack GradientNoise, while CellNoise works from the hash directly.
 */
#include "noise.h"

#include <cmath>

std::uint64_t Mix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::uint64_t LatticeHash(std::uint64_t seed, int a, int b, int c) {
  std::uint64_t h = Mix64(seed);
  // The cast to 32 bits keeps a negative coordinate from sign-extending over the upper half: -1
  // enters as 0xFFFFFFFF. Mixing between coordinates makes their order count, so (1, 2) and (2, 1)
  // get unrelated hashes.
  h = Mix64(h ^ static_cast<std::uint32_t>(a));
  h = Mix64(h ^ (std::uint64_t{static_cast<std::uint32_t>(b)} << 21));
  return Mix64(h ^ (std::uint64_t{static_cast<std::uint32_t>(c)} << 42));
}

double UnitInterval(std::uint64_t hash) {
  // The divisor is 2^53. The shifted hash is below that, so it converts to double exactly and the
  // result cannot round up to 1.
  return static_cast<double>(hash >> 11) * (1.0 / 9007199254740992.0);
}

std::uint64_t Random::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  return Mix64(state_);
}

double SmoothStep(double edge0, double edge1, double x) {
  double t = (x - edge0) / (edge1 - edge0);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return t * t * (3 - 2 * t);
}

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

namespace {

// Sixteen unit directions, k * 22.5 degrees, written out so that no library sine is involved.
const double kGradients[16][2] = {
    {1.0, 0.0},
    {0.92387953251128674, 0.38268343236508978},
    {0.70710678118654757, 0.70710678118654757},
    {0.38268343236508978, 0.92387953251128674},
    {0.0, 1.0},
    {-0.38268343236508978, 0.92387953251128674},
    {-0.70710678118654757, 0.70710678118654757},
    {-0.92387953251128674, 0.38268343236508978},
    {-1.0, 0.0},
    {-0.92387953251128674, -0.38268343236508978},
    {-0.70710678118654757, -0.70710678118654757},
    {-0.38268343236508978, -0.92387953251128674},
    {0.0, -1.0},
    {0.38268343236508978, -0.92387953251128674},
    {0.70710678118654757, -0.70710678118654757},
    {0.92387953251128674, -0.38268343236508978},
};

// The % operator keeps the sign of v, hence the correction: with period 4, v = -1 gives m = -1 and
// returns 3. A period of 0 or less means no wrapping.
int Wrap(int v, int period) {
  if (period <= 0)
    return v;
  const int m = v % period;
  return m < 0 ? m + period : m;
}

double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double CornerDot(std::uint64_t seed, int ix, int iy, int period, double dx, double dy) {
  const double *g = kGradients[LatticeHash(seed, Wrap(ix, period), Wrap(iy, period)) & 15];
  return g[0] * dx + g[1] * dy;
}

} // namespace

double GradientNoise(double x, double y, std::uint64_t seed, int period) {
  // Floor, unlike a bare cast, rounds down for negatives too: x = -0.3 lies in cell -1 with dx =
  // 0.7.
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double dx = x - fx;
  const double dy = y - fy;
  const double n00 = CornerDot(seed, ix, iy, period, dx, dy);
  const double n10 = CornerDot(seed, ix + 1, iy, period, dx - 1, dy);
  const double n01 = CornerDot(seed, ix, iy + 1, period, dx, dy - 1);
  const double n11 = CornerDot(seed, ix + 1, iy + 1, period, dx - 1, dy - 1);
  const double u = Fade(dx);
  const double v = Fade(dy);
  // The raw value stays within about +-0.71; scale it to about +-1.
  return 1.4 * Lerp(Lerp(n00, n10, u), Lerp(n01, n11, u), v);
}

double FractalNoise(double x, double y, std::uint64_t seed, int octaves, int period) {
  double sum = 0;
  double amplitude = 1;
  double norm = 0;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += amplitude * GradientNoise(x, y, seed + octave, period);
    norm += amplitude;
    amplitude *= 0.5;
    x *= 2;
    y *= 2;
    // The period must double along with x and y to keep the tiling: period 4 spans 8 lattice cells
    // in the second octave.
    period *= 2;
  }
  return sum / norm;
}

double RidgedNoise(double x, double y, std::uint64_t seed, int octaves, int period) {
  double sum = 0;
  double amplitude = 1;
  double norm = 0;
  double weight = 1;
  for (int octave = 0; octave < octaves; ++octave) {
    double n = 1 - std::fabs(GradientNoise(x, y, seed + octave, period));
    n = n * n * weight;
    // A low value here damps the next octave: noise of 0.5 gives n = 0.25, which then scales the
    // following octave's square.
    weight = n < 0 ? 0 : n > 1 ? 1 : n;
    sum += amplitude * n;
    norm += amplitude;
    amplitude *= 0.5;
    x *= 2;
    y *= 2;
    period *= 2;
  }
  return sum / norm;
}

CellDistances CellNoise(double x, double y, std::uint64_t seed, int period) {
  const int cx = static_cast<int>(std::floor(x));
  const int cy = static_cast<int>(std::floor(y));
  CellDistances result{1e9, 1e9, 0, 0, 0};
  for (int oy = -1; oy <= 1; ++oy) {
    for (int ox = -1; ox <= 1; ++ox) {
      const int gx = cx + ox;
      const int gy = cy + oy;
      const std::uint64_t h = LatticeHash(seed, Wrap(gx, period), Wrap(gy, period));
      // Only the hash uses wrapped coordinates; the position keeps the unwrapped gx, so distances
      // stay right across the seam.
      const double px = gx + UnitInterval(h);
      const double py = gy + UnitInterval(Mix64(h));
      const double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < result.nearest) {
        result.second = result.nearest;
        result.nearest = d;
        result.id = h;
        result.pointX = px;
        result.pointY = py;
      } else if (d < result.second) {
        result.second = d;
      }
    }
  }
  return result;
}
