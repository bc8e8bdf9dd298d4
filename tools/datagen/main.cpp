// korvale-datagen: writes the six run-time data files into a directory, the same bytes for the same
// seed on every machine with the same Debian packages (FreeType and the DejaVu fonts).
//
//   korvale-datagen DIRECTORY [--seed N] [--regular-font PATH] [--bold-font PATH]
//   korvale-datagen --icon FILE [--size N] [--seed N]
//   korvale-datagen --icon-header FILE [--size N] [--seed N]
//   korvale-datagen --ico FILE [--seed N]
//
// The committed data/ folder is its output with the default seed; `cmake --build build --target
// regenerate-data` writes it again. The second form writes only the program's icon, a PNG picture
// of the same terrain (256 x 256 unless --size says otherwise), which the build makes for
// installing; the third the same picture as a C++ header, which the viewer embeds as its window's
// icon; the fourth the picture as the Windows program's .ico (packaging/windows/korvale.ico is its
// output).
#include "font_sheet.h"
#include "ground_textures.h"
#include "height_map.h"
#include "ico.h"
#include "icon.h"
#include "image.h"
#include "noise.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kDefaultRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char *const kDefaultBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// Every line stays below 99 characters: the settings reader splits longer lines, and the rest of a
// split comment would be read as a setting.
const char kSettingsText[] =
    "// Korvale start-up settings, read once when the program starts.\n"
    "// Each line holds one key = value; a slash starts a comment. Spaces and tabs are ignored\n"
    "// everywhere, letters in keys may be of either case, and a later line overrides an earlier one.\n"
    "// Without this file the program uses 800 x 600 at 16 bits and asks about full screen.\n"
    "\n"
    "// Size of the window's drawing area, or of the display mode in full screen, in pixels.\n"
    "width = 1024\n"
    "height = 768\n"
    "\n"
    "// Colour depth in bits per pixel, for the rendering context and the full-screen display mode.\n"
    "colorbit = 32\n"
    "\n"
    "// Full screen, by the first letter of the value:\n"
    "//   Y or A  full screen: the display is switched to the size and depth above\n"
    "//   N       a framed window on the desktop; the display mode stays as it is\n"
    "//   M       ask at every start (Yes for full screen, No for a window)\n"
    "// This example starts framed, so the display mode of a desktop is never changed unasked.\n"
    "// F1 switches between full screen and window while the program runs.\n"
    "fullscreen = N\n";

struct Options {
  std::string directory;
  std::string icon;
  std::string ico;
  bool iconHeader = false;
  int iconSize = kIconSize;
  std::uint64_t seed = kDefaultSeed;
  std::string regularFont = kDefaultRegularFont;
  std::string boldFont = kDefaultBoldFont;
};

bool ParseOptions(int argc, char **argv, Options &options) {
  for (int k = 1; k < argc; ++k) {
    const bool hasValue = k + 1 < argc;
    if (std::strcmp(argv[k], "--seed") == 0 && hasValue) {
      char *end = nullptr;
      options.seed = std::strtoull(argv[++k], &end, 0);
      if (*end != '\0')
        return false;
    } else if (std::strcmp(argv[k], "--regular-font") == 0 && hasValue) {
      options.regularFont = argv[++k];
    } else if (std::strcmp(argv[k], "--bold-font") == 0 && hasValue) {
      options.boldFont = argv[++k];
    } else if ((std::strcmp(argv[k], "--icon") == 0 || std::strcmp(argv[k], "--icon-header") == 0) &&
               hasValue) {
      options.iconHeader = std::strcmp(argv[k], "--icon-header") == 0;
      options.icon = argv[++k];
    } else if (std::strcmp(argv[k], "--ico") == 0 && hasValue) {
      options.ico = argv[++k];
    } else if (std::strcmp(argv[k], "--size") == 0 && hasValue) {
      char *end = nullptr;
      const long size = std::strtol(argv[++k], &end, 10);
      if (*end != '\0' || size < 1 || size > 4096)
        return false;
      options.iconSize = static_cast<int>(size);
    } else if (argv[k][0] != '-' && options.directory.empty()) {
      options.directory = argv[k];
    } else {
      return false;
    }
  }
  return !options.directory.empty() + !options.icon.empty() + !options.ico.empty() == 1;
}

int WriteIcon(const char *program, const Options &options) {
  const RgbaImage icon = DrawIcon(options.iconSize, options.seed);
  std::vector<std::uint8_t> bytes;
  if (options.iconHeader) {
    const std::string text = EncodeHeader(icon, "kWindowIconRgba");
    bytes.assign(text.begin(), text.end());
  } else {
    std::string error;
    bytes = EncodePng(icon, error);
    if (bytes.empty()) {
      std::fprintf(stderr, "%s: PNG encoding failed: %s\n", program, error.c_str());
      return 1;
    }
  }
  if (!WriteFile(options.icon, bytes)) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, options.icon.c_str());
    return 1;
  }
  return 0;
}

int WriteWindowsIcon(const char *program, const Options &options) {
  std::string error;
  const std::vector<std::uint8_t> ico = EncodeIco(DrawIcon(kIconSize, options.seed), error);
  if (ico.empty()) {
    std::fprintf(stderr, "%s: PNG encoding failed: %s\n", program, error.c_str());
    return 1;
  }
  if (!WriteFile(options.ico, ico)) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, options.ico.c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s DIRECTORY [--seed N] [--regular-font PATH] [--bold-font PATH]\n"
                 "       %s --icon FILE [--size N] [--seed N]\n"
                 "       %s --icon-header FILE [--size N] [--seed N]\n"
                 "       %s --ico FILE [--seed N]\n",
                 argv[0], argv[0], argv[0], argv[0]);
    return 2;
  }
  if (!options.icon.empty())
    return WriteIcon(argv[0], options);
  if (!options.ico.empty())
    return WriteWindowsIcon(argv[0], options);
  Image font(0, 0);
  std::string error;
  if (!MakeFontSheet(options.regularFont, options.boldFont, font, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  const std::string text = kSettingsText;
  const struct {
    const char *name;
    std::vector<std::uint8_t> bytes;
  } files[] = {
      {"height_map.raw", MakeHeightMap(options.seed)},
      {"piesok.bmp", EncodeBmp(MakeSandTexture(SeedFor(options.seed, 1)))},
      {"trava.bmp", EncodeBmp(MakeGrassTexture(SeedFor(options.seed, 2)))},
      {"hneda.bmp", EncodeBmp(MakeEarthTexture(SeedFor(options.seed, 3)))},
      {"hneda2.bmp", EncodeBmp(MakeDarkRockTexture(SeedFor(options.seed, 4)))},
      {"font.bmp", EncodeBmp(font)},
      {"init.txt", std::vector<std::uint8_t>(text.begin(), text.end())},
  };
  for (const auto &file : files) {
    const std::string path = options.directory + "/" + file.name;
    if (!WriteFile(path, file.bytes)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
