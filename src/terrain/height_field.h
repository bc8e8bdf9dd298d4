// The 256 x 256 grid of 8-bit height samples from data/height_map.raw.
#pragma once

class HeightField {
public:
  // Allocates the samples and reads the file; failures are reported and request the exit.
  HeightField();
  ~HeightField();
  HeightField(const HeightField &) = delete;
  HeightField &operator=(const HeightField &) = delete;

  // Where one world coordinate falls on the sample grid: the sample index, the neighbour toward
  // +x or +z (held at the last sample) and the fraction between them.
  struct SamplePlace {
    int index;
    int next;
    double fraction;
  };
  static SamplePlace PlaceOf(float w);

  // Ground height at a world point; x and z from -50 to 50 span the grid, samples 100/255 apart.
  float HeightAt(float x, float z) const { return HeightAt(PlaceOf(x), PlaceOf(z)); }
  // The same from the places of x and z, for callers that sample many points on a few lines. A
  // sample value h stands for h * 0.1 world units, the product taken with the single-precision 0.1.
  float HeightAt(const SamplePlace &x, const SamplePlace &z) const {
    if (samples == nullptr)
      return 0.0f;
    int h00 = samples[z.index * 256 + x.index];
    int h10 = samples[z.index * 256 + x.next];
    int h01 = samples[z.next * 256 + x.index];
    int h11 = samples[z.next * 256 + x.next];
    double a = h00 + x.fraction * (h10 - h00);
    double b = h01 + x.fraction * (h11 - h01);
    return static_cast<float>((a + z.fraction * (b - a)) * 0.1f);
  }

  // GroundClass 1..4 of sample (column, row); indices of 256 or more wrap.
  int GroundClassAt(int column, int row) const;

  // The GroundClass of a sample value: 4 rock above 200, 3 earth above 150, 1 sand above 100, else
  // 2 grass. A fractional value, as the icon generator interpolates, falls between the same
  // thresholds.
  static constexpr int GroundClassOf(double sample) {
    if (sample > 200)
      return 4;
    if (sample > 150)
      return 3;
    if (sample > 100)
      return 1;
    return 2;
  }

  // Sample S(i, j) of column i (along x) and row j (along z) is byte j * 256 + i. Null when the
  // allocation failed.
  unsigned char *samples;
};
