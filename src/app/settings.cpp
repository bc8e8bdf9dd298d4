#include "app/settings.h"

#include "platform/regular_file.h"
#include "platform/winapi.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const char kPath[] = "data/init.txt";

// The leading decimal integer of a value, as the C library reads it, held within int so that an
// absurdly long number cannot overflow.
int LeadingInteger(const char *text) {
  errno = 0;
  long number = std::strtol(text, nullptr, 10);
  if (number > INT_MAX)
    return INT_MAX;
  if (number < INT_MIN)
    return INT_MIN;
  return static_cast<int>(number);
}

// Only A..Z are lowered: the key comparison must not depend on the locale.
void LowerAsciiLetters(std::string &text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
}

// Reports a window side that no window can have; the value still goes to window creation, which
// then fails with its own message.
void CheckWindowSide(const char *key, int side) {
  if (side < 1 || side > kLargestWindowSide)
    std::fprintf(stderr, "korvale: %s: %s = %d is outside 1..%d pixels; no window can have that size\n",
                 kPath, key, side, kLargestWindowSide);
}

} // namespace

bool ReadSettingLine(std::FILE *file, std::string &key, std::string &value) {
  key.clear();
  value.clear();
  int c = std::getc(file);
  if (c == EOF)
    return false;
  // The whole line is consumed, whatever its length; a line feed, a slash or a NUL ends its useful
  // part.
  bool useful = true;
  std::string *side = &key;
  for (; c != EOF && c != '\n'; c = std::getc(file)) {
    if (!useful)
      continue;
    if (c == '/' || c == '\0') {
      useful = false;
    } else if (c == '=') {
      side = &value;
    } else if (c != ' ' && c != '\t') {
      side->push_back(static_cast<char>(c));
    }
  }
  return true;
}

bool ApplySettings(std::FILE *file) {
  bool ask = false;
  std::string key;
  std::string value;
  while (ReadSettingLine(file, key, value)) {
    int number = LeadingInteger(value.c_str());
    LowerAsciiLetters(key);
    if (key == "width") {
      DisplaySettings.width = number;
    } else if (key == "height") {
      DisplaySettings.height = number;
    } else if (key == "colorbit") {
      DisplaySettings.colorBits = number;
    } else if (key == "fullscreen") {
      switch (value.empty() ? '\0' : value[0]) {
      case 'A':
      case 'a':
      case 'Y':
      case 'y':
        DisplaySettings.fullscreen = true;
        break;
      case 'N':
      case 'n':
        DisplaySettings.fullscreen = false;
        break;
      case 'M':
      case 'm':
        ask = true;
        break;
      default:
        break;
      }
    }
  }
  if (DisplaySettings.width == 0)
    DisplaySettings.width = 800;
  if (DisplaySettings.height == 0)
    DisplaySettings.height = 600;
  if (DisplaySettings.colorBits == 0)
    DisplaySettings.colorBits = 16;
  CheckWindowSide("width", DisplaySettings.width);
  CheckWindowSide("height", DisplaySettings.height);
  return ask;
}

bool ReadSettings() {
  // Only a regular file: a FIFO in its place would block the open for good.
  RegularFileResult opened = OpenRegularFile(kPath, "rb");
  if (opened.file == nullptr) {
    // A missing file is the ordinary case of built-in settings; anything else is worth a word.
    if (opened.systemError != ENOENT)
      std::fprintf(stderr, "korvale: %s: %s; using the built-in settings\n", kPath, opened.error);
    return true;
  }
  std::FILE *file = opened.file;

  bool ask = ApplySettings(file);
  std::fclose(file);
  return ask;
}
