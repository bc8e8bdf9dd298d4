#include "height_map.h"

#include "noise.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kN = kHeightSamples;
constexpr double kCentre = 127.5;

double Distance(double x0, double y0, double x1, double y1) {
  return std::sqrt((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1));
}

// Raw relief in arbitrary units: warped rolling hills, and ridged ranges where a slow mask allows
// them.
std::vector<double> RawRelief(std::uint64_t seed) {
  std::vector<double> field(kN * kN);
  for (int j = 0; j < kN; ++j) {
    for (int i = 0; i < kN; ++i) {
      const double x = i;
      const double y = j;
      const double wx = x + 16 * FractalNoise(x / 64, y / 64, seed + 10, 3);
      const double wy = y + 16 * FractalNoise(x / 64 + 5.3, y / 64 + 1.7, seed + 20, 3);
      const double ranges = SmoothStep(-0.25, 0.45, FractalNoise(x / 140, y / 140, seed + 50, 2));
      const double hills = FractalNoise(wx / 100, wy / 100, seed + 30, 5);
      const double ridges = RidgedNoise(wx / 80, wy / 80, seed + 40, 6);
      const double detailed = 0.45 * hills + 1.3 * ranges * ridges * ridges;
      // Around the start only the broad shapes remain, so the first steps lead over gentle ground.
      const double broadRidges = RidgedNoise(wx / 80, wy / 80, seed + 40, 2);
      const double broad =
          0.45 * FractalNoise(wx / 100, wy / 100, seed + 30, 2) + 1.3 * ranges * broadRidges * broadRidges;
      const double calm = SmoothStep(3, 20, Distance(x, y, kCentre, kCentre));
      field[j * kN + i] = Lerp(broad, detailed, calm);
    }
  }
  return field;
}

// Share of the cells below each class boundary, lowest first: grass (samples 10..100), sand
// (101..150), brown earth (151..200), dark rock (201..255).
constexpr double kShareBelow[3] = {0.44, 0.66, 0.86};
// The sample values that the boundaries map to, halfway between the classes' last and first values.
constexpr double kLevels[5] = {10, 100.5, 150.5, 200.5, 255};

// Monotone cubic through the knots, with harmonic-mean tangents (which meet the Fritsch-Carlson
// condition): continuous in slope, so the remap adds no crease along the class boundaries, and
// never overshoots, so no sample leaves 10..255.
class MonotoneCurve {
public:
  MonotoneCurve(const double *x, const double *y, int n) : x_(x, x + n), y_(y, y + n), m_(n) {
    std::vector<double> secant(n - 1);
    for (int k = 0; k + 1 < n; ++k)
      secant[k] = x[k + 1] > x[k] ? (y[k + 1] - y[k]) / (x[k + 1] - x[k]) : 0;
    m_[0] = secant[0];
    m_[n - 1] = secant[n - 2];
    for (int k = 1; k + 1 < n; ++k)
      m_[k] = secant[k - 1] * secant[k] <= 0 ? 0 : 2 / (1 / secant[k - 1] + 1 / secant[k]);
  }

  double operator()(double v) const {
    int k = 0;
    while (k + 2 < static_cast<int>(x_.size()) && v > x_[k + 1])
      ++k;
    const double h = x_[k + 1] - x_[k];
    if (h <= 0)
      return y_[k + 1];
    const double t = std::min(1.0, std::max(0.0, (v - x_[k]) / h));
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y_[k] + (t3 - 2 * t2 + t) * h * m_[k] + (-2 * t3 + 3 * t2) * y_[k + 1] +
           (t3 - t2) * h * m_[k + 1];
  }

private:
  std::vector<double> x_, y_, m_;
};

// Thermal erosion: wherever a sample stands more than kTalus above a neighbour, part of the excess
// slides down to it. Slopes settle near the talus angle, as scree does, and the ground stays
// walkable. Material only moves downhill, so no sample leaves the range of the samples around it;
// the class shares shift by a few percent, mostly from the peaks to the slopes.
constexpr double kTalus = 3.0; // sample units per sample spacing: 0.3 world units over 0.39
constexpr double kSlideShare = 0.25;

void Slump(std::vector<double> &h, int passes) {
  std::vector<double> change(h.size());
  const int offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(change.begin(), change.end(), 0.0);
    for (int j = 0; j < kN; ++j) {
      for (int i = 0; i < kN; ++i) {
        for (const auto &o : offsets) {
          const int ni = i + o[0];
          const int nj = j + o[1];
          if (ni < 0 || nj < 0 || ni >= kN || nj >= kN)
            continue;
          const double excess = h[j * kN + i] - h[nj * kN + ni] - kTalus;
          if (excess > 0) {
            change[j * kN + i] -= kSlideShare * excess;
            change[nj * kN + ni] += kSlideShare * excess;
          }
        }
      }
    }
    for (std::size_t k = 0; k < h.size(); ++k)
      h[k] += change[k];
  }
}

// Pulls the ground around the start towards its mean height, a level terrace about 4 units
// across from which the first steps lead in any direction.
void LevelStart(std::vector<double> &h) {
  constexpr double kFlat = 5;   // samples from the origin where the levelling is strongest
  constexpr double kReach = 25; // samples from the origin where it ends
  double sum = 0;
  int count = 0;
  for (int j = 0; j < kN; ++j)
    for (int i = 0; i < kN; ++i)
      if (Distance(i, j, kCentre, kCentre) <= kFlat) {
        sum += h[j * kN + i];
        ++count;
      }
  const double level = sum / count;
  for (int j = 0; j < kN; ++j)
    for (int i = 0; i < kN; ++i) {
      const double weight = 1 - SmoothStep(kFlat, kReach, Distance(i, j, kCentre, kCentre));
      h[j * kN + i] = Lerp(h[j * kN + i], level, weight);
    }
}

} // namespace

std::vector<std::uint8_t> MakeHeightMap(std::uint64_t seed) {
  const std::vector<double> field = RawRelief(seed);
  std::vector<double> sorted = field;
  std::sort(sorted.begin(), sorted.end());
  const int count = kN * kN;
  double knots[5] = {sorted.front(), 0, 0, 0, sorted.back()};
  for (int k = 0; k < 3; ++k)
    knots[k + 1] = sorted[static_cast<int>(kShareBelow[k] * count)];
  const MonotoneCurve remap(knots, kLevels, 5);
  std::vector<double> heights(count);
  for (int k = 0; k < count; ++k)
    heights[k] = remap(field[k]);
  // Settle the slopes, level the start, then let the terrace's rim settle a little too.
  Slump(heights, 200);
  LevelStart(heights);
  Slump(heights, 20);
  std::vector<std::uint8_t> samples(count);
  for (int k = 0; k < count; ++k)
    samples[k] = static_cast<std::uint8_t>(std::floor(heights[k] + 0.5));
  return samples;
}
