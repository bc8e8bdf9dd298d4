#include "app/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr int kPieceSize = 100; // A piece holds at most 99 characters, so key and value always fit.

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
void LowerAsciiLetters(char *text) {
  for (; *text != '\0'; ++text)
    if (*text >= 'A' && *text <= 'Z')
      *text = static_cast<char>(*text - 'A' + 'a');
}

bool Equals(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

} // namespace

bool ReadSettingLine(char *line, std::FILE *file, char *key, char *value, int size) {
  // With room for no character fgets reports success without reading anything.
  if (size < 2 || std::fgets(line, size, file) == nullptr) {
    line[0] = '\0';
    return false;
  }
  char *side = key;
  int keyLength = 0;
  int valueLength = 0;
  bool onValueSide = false;
  for (const char *c = line; *c != '\0' && *c != '\n' && *c != '/'; ++c) {
    if (*c == ' ' || *c == '\t')
      continue;
    if (*c == '=') {
      onValueSide = true;
      side = value;
      continue;
    }
    if (onValueSide)
      side[valueLength++] = *c;
    else
      side[keyLength++] = *c;
  }
  key[keyLength] = '\0';
  value[valueLength] = '\0';
  return true;
}

bool ReadSettings() {
  bool ask = false;
  std::FILE *file = std::fopen("data/init.txt", "rb");
  if (file == nullptr)
    return true;

  char line[kPieceSize];
  char key[kPieceSize];
  char value[kPieceSize];
  while (ReadSettingLine(line, file, key, value, kPieceSize)) {
    int number = LeadingInteger(value);
    LowerAsciiLetters(key);
    if (Equals(key, "width")) {
      DisplaySettings.width = number;
    } else if (Equals(key, "height")) {
      DisplaySettings.height = number;
    } else if (Equals(key, "colorbit")) {
      DisplaySettings.colorBits = number;
    } else if (Equals(key, "fullscreen")) {
      switch (value[0]) {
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
  std::fclose(file);

  if (DisplaySettings.width == 0)
    DisplaySettings.width = 800;
  if (DisplaySettings.height == 0)
    DisplaySettings.height = 600;
  if (DisplaySettings.colorBits == 0)
    DisplaySettings.colorBits = 16;
  return ask;
}
