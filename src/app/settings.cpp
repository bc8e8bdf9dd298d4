#include "app/settings.h"

#include "formats/regular_file.h"
#include "platform/winapi.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kPath[] = "data/init.txt";
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Ample for a settings file; anything larger is no settings file.
constexpr std::size_t kLargestSettingsFile = std::size_t{1} << 20;

// Lines that set nothing are named one by one up to this many; the rest are only counted.
constexpr int kNamedLines = 3;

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
void CheckWindowSide(const char *name, const char *key, int side) {
  if (side < 1 || side > kLargestWindowSide)
    std::fprintf(stderr, "korvale: %s: %s = %d is outside 1..%d pixels; no window can have that size\n", name,
                 key, side, kLargestWindowSide);
}

// The line up to its comment as a diagnostic shows it: in double quotes, without the spaces and the
// line end after it, a long line cut short.
std::string Quoted(const std::string &line) {
  constexpr std::size_t kShown = 60;
  std::string body = line.substr(0, line.find('/'));
  while (!body.empty() &&
         (body.back() == '\n' || body.back() == '\r' || body.back() == ' ' || body.back() == '\t'))
    body.pop_back();
  if (body.size() > kShown)
    return "\"" + body.substr(0, kShown) + "...\"";
  return "\"" + body + "\"";
}

// The edits (an insertion, a deletion, a change or a swap of neighbours) that turn one word into the
// other.
std::size_t EditDistance(const std::string &a, const std::string &b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i)
    d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j)
    d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// Whether a line that sets nothing may be shown: plain printable text up to its comment, whose
// letters up to the first other character (spaces and tabs dropped) are one of the keys or a slip of
// one ("widht = 800", "width 800"). Any other line is named by its number alone, so that a settings
// name linked to some other file never prints that file.
bool LooksLikeASetting(const std::string &line) {
  std::string word;
  bool inWord = true;
  for (char c : line) {
    if (c == '/' || c == '\n')
      break;
    if (c == ' ' || c == '\t' || c == '\r')
      continue;
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E)
      return false;
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (inWord && lower >= 'a' && lower <= 'z')
      word.push_back(lower);
    else
      inWord = false;
  }
  constexpr std::size_t kSlips = 2;
  if (word.size() <= kSlips)
    return false;
  for (const char *key : {"width", "height", "colorbit", "fullscreen"})
    if (EditDistance(word, key) <= kSlips)
      return true;
  return false;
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

bool ApplySettings(const std::string &text, const std::string &fileName) {
  const char *name = fileName.c_str();
  bool ask = false;
  std::string key;
  std::string value;
  // A byte-order mark, which some Windows editors write, is no part of the first key.
  std::size_t at =
      text.compare(0, sizeof kByteOrderMark - 1, kByteOrderMark) == 0 ? sizeof kByteOrderMark - 1 : 0;
  bool nulSaid = false;
  // One line of standard error for each of the first few lines worth a word; the rest are counted.
  int said = 0;
  long unsaid = 0;
  auto say = [&](int number, auto what) {
    if (said++ < kNamedLines)
      std::fprintf(stderr, "korvale: %s:%d: %s\n", name, number, std::string(what()).c_str());
    else
      ++unsaid;
  };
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
        say(number, [] { return "holds NUL bytes (UTF-16 text?); only single-byte text is read"; });
      nulSaid = true;
    } else if (!sets && HasUsefulText(line)) {
      say(number, [&] {
        return LooksLikeASetting(line) ? Quoted(line) + " sets nothing"
                                       : "sets nothing (the keys are width, height, colorbit and fullscreen)";
      });
    }
  }
  if (unsaid > 0)
    std::fprintf(stderr, "korvale: %s: %ld more line%s set nothing\n", name, unsaid, unsaid == 1 ? "" : "s");
  if (DisplaySettings.width == 0)
    DisplaySettings.width = 800;
  if (DisplaySettings.height == 0)
    DisplaySettings.height = 600;
  if (DisplaySettings.colorBits == 0)
    DisplaySettings.colorBits = 16;
  CheckWindowSide(name, "width", DisplaySettings.width);
  CheckWindowSide(name, "height", DisplaySettings.height);
  return ask;
}

std::string SettingsFileName() {
#ifndef _WIN32
  char target[4096];
  const ssize_t length = readlink(kPath, target, sizeof target);
  if (length > 1 && static_cast<std::size_t>(length) < sizeof target && target[0] == '/' &&
      std::none_of(target, target + length, [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return std::string(target, static_cast<std::size_t>(length));
#endif
  return kPath;
}

bool ReadSettings() {
  const std::string name = SettingsFileName();
  // Only a regular file: a FIFO in its place would block the open for good.
  RegularFileResult opened = OpenRegularFile(kPath, "rb");
  if (opened.file == nullptr) {
    // A missing file is the ordinary case of built-in settings; anything else is worth a word.
    if (opened.systemError != ENOENT)
      std::fprintf(stderr, "korvale: %s: %s; using the built-in settings\n", name.c_str(), opened.error);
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
    std::fprintf(stderr, "korvale: %s: %s; using the built-in settings\n", name.c_str(),
                 std::strerror(error));
    return true;
  }
  if (text.size() > kLargestSettingsFile) {
    std::fprintf(stderr, "korvale: %s: larger than %zu bytes; using the built-in settings\n", name.c_str(),
                 kLargestSettingsFile);
    return true;
  }
  return ApplySettings(text, name);
}
