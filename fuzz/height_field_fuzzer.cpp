// The height-field loader on any bytes as data/height_map.raw, and its two questions on any point.
// Input: 8 bytes, the world point (x, z) as two floats, then the file. Checked: the samples are the
// file's first 65,536 bytes followed by zeros, a finite point's height lies within 0..25.5, and
// every cell's class is 1..4.
#include "core/key_state.h"
#include "platform/winapi.h"
#include "terrain/height_field.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kPointBytes = 8;
constexpr std::size_t kSampleCount = 65536;

void WriteFile(const std::uint8_t *data, std::size_t size) {
  std::FILE *file = std::fopen("data/height_map.raw", "wb");
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
    std::abort();
}

} // namespace

// The loader reads relative to the working directory: one of its own for each process, since
// parallel jobs (-jobs) share the directory they are started in.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const std::string directory = "process-" + std::to_string(getpid());
  if (mkdir(directory.c_str(), 0755) != 0 || chdir(directory.c_str()) != 0 || mkdir("data", 0755) != 0)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  float x = 0.0f;
  float z = 0.0f;
  if (size >= kPointBytes) {
    std::memcpy(&x, data, sizeof x);
    std::memcpy(&z, data + sizeof x, sizeof z);
    data += kPointBytes;
    size -= kPointBytes;
  }
  WriteFile(data, size);
  KeyState[VK_ESCAPE] = 0;

  HeightField field;
  if (field.samples == nullptr || KeyState[VK_ESCAPE] != 0)
    std::abort();
  const std::size_t read = std::min(size, kSampleCount);
  if (std::memcmp(field.samples, data, read) != 0)
    std::abort();
  // A loop here would be instrumented byte by byte and cost most of the run.
  static const unsigned char kZeros[kSampleCount] = {};
  if (std::memcmp(field.samples + read, kZeros, kSampleCount - read) != 0)
    std::abort();

  const float height = field.HeightAt(x, z);
  if (std::isfinite(x) && std::isfinite(z) && !(height >= 0.0f && height <= 25.5f))
    std::abort();
  // Cells from the bits of the point, 0..1023, so that indices past the grid are asked too.
  std::uint32_t xBits = 0;
  std::uint32_t zBits = 0;
  std::memcpy(&xBits, &x, sizeof xBits);
  std::memcpy(&zBits, &z, sizeof zBits);
  const int column = static_cast<int>(xBits & 0x3FF);
  const int row = static_cast<int>(zBits & 0x3FF);
  const int groundClass = field.GroundClassAt(column, row);
  if (groundClass < 1 || groundClass > 4)
    std::abort();
  return 0;
}
