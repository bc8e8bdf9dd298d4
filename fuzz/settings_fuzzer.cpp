// The settings reader on any bytes as data/init.txt: no crash, no sanitizer report, and the sizes it
// leaves are never 0 (0 always becomes the default).
#include "app/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // fmemopen needs a buffer of at least one byte; the copy also keeps the input read-only.
  std::vector<char> bytes(data, data + size);
  bytes.push_back('\0');
  std::FILE *file = fmemopen(bytes.data(), size == 0 ? 1 : size, "rb");
  if (file == nullptr)
    std::abort();
  if (size == 0)
    std::fgetc(file); // An empty file: the one byte of the buffer is consumed first.
  DisplaySettings = DisplaySettingsRecord{};
  ApplySettings(file);
  std::fclose(file);
  if (DisplaySettings.width == 0 || DisplaySettings.height == 0 || DisplaySettings.colorBits == 0)
    std::abort();
  return 0;
}
