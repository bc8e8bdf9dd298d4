#include "terrain/height_field.h"

#include "core/key_state.h"
#include "formats/regular_file.h"
#include "platform/winapi.h"
#include "terrain/no_memory.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>

namespace {

constexpr int kGridSize = 256;
constexpr int kSampleCount = kGridSize * kGridSize;
constexpr int kLastIndex = kGridSize - 1;
const char kPath[] = "data/height_map.raw";

// Grid index of a sampling coordinate u >= 0: indices above 255 become 0, kept in double until
// then so that a huge or non-finite coordinate never reaches an int conversion.
int GridIndex(double u) {
  double index = std::floor(u);
  return index <= kLastIndex ? static_cast<int>(index) : 0;
}

} // namespace

HeightField::HeightField() : samples(new (std::nothrow) unsigned char[kSampleCount]()) {
  if (samples == nullptr) {
    ReportNoMemory();
    return;
  }
  // Only a regular file: a FIFO would block the open for good, and a directory reads as nothing.
  RegularFileResult opened = OpenRegularFile(kPath, "rb");
  if (opened.file == nullptr) {
    std::fprintf(stderr, "korvale: %s: %s\n", kPath, opened.error);
    MessageBoxA(nullptr, "Nemozem otvorit data/height_map.raw !", "Chyba", MB_ICONERROR);
    RequestFailureExit();
    return;
  }
  std::FILE *file = opened.file;
  // The box reports only a file that cannot be opened; a wrong size still gives a terrain, which
  // is then not the one the user meant.
  if (opened.size != kSampleCount)
    std::fprintf(stderr, "korvale: %s has %lld bytes; %d were expected (256 x 256 samples)\n", kPath,
                 static_cast<long long>(opened.size), kSampleCount);
  // Byte items, so that a short file leaves exactly its own bytes in front of the zeros. The count
  // is of no interest (the size was checked above); it is kept in a name only because the C
  // library marks fread's result as one to use, and a cast to void does not satisfy GCC.
  [[maybe_unused]] const std::size_t bytesRead = std::fread(samples, 1, kSampleCount, file);
  std::fclose(file);
}

HeightField::~HeightField() { delete[] samples; }

HeightField::SamplePlace HeightField::PlaceOf(float w) {
  double u = std::fabs((w + 50.0) * 0.01) * 255.0;
  int index = GridIndex(u);
  return {index, index < kLastIndex ? index + 1 : kLastIndex, std::fmod(u, 1.0)};
}

int HeightField::GroundClassAt(int column, int row) const {
  if (samples == nullptr)
    return 2;
  // Modulo 256 for the indices callers pass; the mask also keeps a negative index inside the grid.
  column &= kLastIndex;
  row &= kLastIndex;
  return GroundClassOf(samples[row * kGridSize + column]);
}
