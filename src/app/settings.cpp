#include "app/settings.h"

#include "formats/regular_file.h"
#include "platform/winapi.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kPath[] = "data/init.txt";
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Ample for a settings file; anything larger is no settings file.
constexpr std::size_t kLargestSettingsFile = std::size_t{1} << 20;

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

// A line as a diagnostic shows it: in double quotes, without its line end, control bytes escaped and
// a long line cut short.
std::string Quoted(const std::string &line) {
  constexpr std::size_t kShown = 60;
  std::string body = line;
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
    body.pop_back();
  std::string quoted = "\"";
  for (std::size_t i = 0; i < body.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      quoted += escaped;
    } else {
      quoted.push_back(static_cast<char>(c));
    }
  }
  if (body.size() > kShown)
    quoted += "...";
  return quoted + "\"";
}

// Whether the line holds anything before its comment other than spaces, tabs and its line end:
// blank lines and comment lines set nothing and are not worth a word.
bool HasUsefulText(const std::string &line) {
  for (char c : line) {
    if (c == '/' || c == '\n')
      return false;
    if (c != ' ' && c != '\t' && c != '\r')
      return true;
  }
  return false;
}

} // namespace

bool ReadSettingLine(const std::string &text, std::size_t &at, std::string &key, std::string &value) {
  key.clear();
  value.clear();
  if (at >= text.size())
    return false;
  // The whole line is consumed, whatever its length; a line feed, a slash or a NUL ends its useful
  // part.
  bool useful = true;
  std::string *side = &key;
  for (; at < text.size() && text[at] != '\n'; ++at) {
    const char c = text[at];
    if (!useful)
      continue;
    if (c == '/' || c == '\0') {
      useful = false;
    } else if (c == '=') {
      side = &value;
    } else if (c != ' ' && c != '\t') {
      side->push_back(c);
    }
  }
  if (at < text.size())
    ++at; // The line feed.
  return true;
}

bool ApplySettings(const std::string &text) {
  bool ask = false;
  std::string key;
  std::string value;
  // A byte-order mark, which some Windows editors write, is no part of the first key.
  std::size_t at =
      text.compare(0, sizeof kByteOrderMark - 1, kByteOrderMark) == 0 ? sizeof kByteOrderMark - 1 : 0;
  bool nulSaid = false;
  for (int number = 1; at < text.size(); ++number) {
    const std::size_t lineStart = at;
    ReadSettingLine(text, at, key, value);
    const std::string line = text.substr(lineStart, at - lineStart);
    const int integer = LeadingInteger(value.c_str());
    LowerAsciiLetters(key);
    bool sets = true;
    if (key == "width") {
      DisplaySettings.width = integer;
    } else if (key == "height") {
      DisplaySettings.height = integer;
    } else if (key == "colorbit") {
      DisplaySettings.colorBits = integer;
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
    } else {
      sets = false;
    }
    if (line.find('\0') != std::string::npos) {
      // A UTF-16 file holds a NUL in every line; one word for the file is enough.
      if (!nulSaid)
        std::fprintf(stderr,
                     "korvale: %s:%d: %s holds NUL bytes (UTF-16 text?); only single-byte text is read\n",
                     kPath, number, Quoted(line).c_str());
      nulSaid = true;
    } else if (!sets && HasUsefulText(line)) {
      std::fprintf(stderr, "korvale: %s:%d: %s sets nothing\n", kPath, number, Quoted(line).c_str());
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
  // Read up to the limit and one byte more, whatever size the file claims: a procfs file of size 0
  // can stream without end, and a huge file would hold up the start for as long as it is read.
  std::string text;
  char chunk[65536];
  std::size_t got = 0;
  while (text.size() <= kLargestSettingsFile &&
         (got = std::fread(chunk, 1, std::min(sizeof chunk, kLargestSettingsFile + 1 - text.size()),
                           opened.file)) > 0)
    text.append(chunk, got);
  const bool failed = std::ferror(opened.file) != 0;
  const int error = errno;
  std::fclose(opened.file);
  if (failed) {
    std::fprintf(stderr, "korvale: %s: %s; using the built-in settings\n", kPath, std::strerror(error));
    return true;
  }
  if (text.size() > kLargestSettingsFile) {
    std::fprintf(stderr, "korvale: %s: larger than %zu bytes; using the built-in settings\n", kPath,
                 kLargestSettingsFile);
    return true;
  }
  return ApplySettings(text);
}
