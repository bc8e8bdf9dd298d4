// A temporary working directory for tests of code that reads data/height_map.raw: the test writes
// the bytes it needs (or no file at all), and the directory is removed with the fixture. The
// directory itself is the shared WorkDirectory of tests/support.
#pragma once

#include "work_directory.h"

#include <string>
#include <vector>

class HeightMapDirectory {
public:
  // Creates the directory and changes into it; the file is written only when bytes are given.
  HeightMapDirectory();
  explicit HeightMapDirectory(const std::vector<unsigned char> &bytes);

  bool Ok() const { return ok_; }

private:
  WorkDirectory directory_{"korvale-heightmap"};
  bool ok_ = false;
};

// A full 65,536-byte map: byte j * 256 + i is sample S(i, j), filled by the given function.
template <typename SampleOf> std::vector<unsigned char> MakeHeightMap(SampleOf sampleOf) {
  std::vector<unsigned char> bytes(256 * 256);
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i)
      bytes[j * 256 + i] = static_cast<unsigned char>(sampleOf(i, j));
  return bytes;
}
