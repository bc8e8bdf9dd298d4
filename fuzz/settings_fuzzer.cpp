// The settings reader on any bytes as data/init.txt: no crash, no sanitizer report, and the sizes it
// leaves are never 0 (0 always becomes the default).
#include "app/settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  DisplaySettings = DisplaySettingsRecord{};
  ApplySettings(std::string(reinterpret_cast<const char *>(data), size));
  if (DisplaySettings.width == 0 || DisplaySettings.height == 0 || DisplaySettings.colorBits == 0)
    std::abort();
  return 0;
}
