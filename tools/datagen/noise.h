// Integer hashing and the noise fields built on it. Only integer operations and IEEE-exact
// arithmetic (+, -, *, /, sqrt, floor) are used, and the target is built without contracted
// multiply-adds, so every machine computes the same values and the data files the same bytes.
#pragma once

#include <cstdint>

// A well-mixed 64-bit function of its argument (the SplitMix64 finaliser).
std::uint64_t Mix64(std::uint64_t x);

// Among the first dozen seeds, this one gives the start view (from the origin towards -z) the most
// to see: a sand terrace, a grass valley, and a hill of sand, brown earth and rock into the fog.
constexpr std::uint64_t kDefaultSeed = 3;

// Each file draws its own stream of numbers from the seed, so changing one generator leaves the
// other files as they were. file: 1 to 4 for the ground textures.
inline std::uint64_t SeedFor(std::uint64_t seed, int file) { return Mix64(seed * 16 + file); }

// A hash of a seed and three lattice coordinates, spread over all 64 bits.
std::uint64_t LatticeHash(std::uint64_t seed, int a, int b, int c = 0);

// The top 53 bits of a hash as a double in [0, 1).
double UnitInterval(std::uint64_t hash);

// A sequence of pseudo-random numbers from a seed (SplitMix64).
class Random {
public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  double Uniform() { return UnitInterval(Next()); } // [0, 1)
  double Between(double low, double high) { return low + (high - low) * Uniform(); }

private:
  std::uint64_t state_;
};

double SmoothStep(double edge0, double edge1, double x);
double Lerp(double a, double b, double t);

// Gradient noise with unit lattice spacing, roughly in [-1, 1]. With period > 0 the lattice wraps
// every period units, so the field tiles with that period in x and y.
double GradientNoise(double x, double y, std::uint64_t seed, int period = 0);

// Sum of octaves of gradient noise, each of twice the frequency and half the amplitude of the one
// before, normalised to roughly [-1, 1]. A period > 0 (in units of x and y) makes it tile.
double FractalNoise(double x, double y, std::uint64_t seed, int octaves, int period = 0);

// Octaves of 1 - |noise|, squared and weighted by the octave before: sharp crests along the zero
// lines of the noise, in [0, 1].
double RidgedNoise(double x, double y, std::uint64_t seed, int octaves, int period = 0);

// Distances from a point to the nearest and second-nearest of one random feature point per unit
// cell, with the cell lattice wrapping every period cells; id identifies the nearest point's cell
// and (pointX, pointY) is where that point lies, in the caller's coordinates.
struct CellDistances {
  double nearest;
  double second;
  std::uint64_t id;
  double pointX;
  double pointY;
};
CellDistances CellNoise(double x, double y, std::uint64_t seed, int period);
