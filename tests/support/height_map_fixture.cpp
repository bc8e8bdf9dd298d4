#include "height_map_fixture.h"

HeightMapDirectory::HeightMapDirectory() : ok_(directory_.Ok()) {}

// An empty vector writes an empty file.
HeightMapDirectory::HeightMapDirectory(const std::vector<unsigned char> &bytes) : HeightMapDirectory() {
  if (ok_)
    ok_ = WorkDirectory::Write("data/height_map.raw", std::string(bytes.begin(), bytes.end()));
}
