// Windows-1250 to UTF-8 through the system's own table of the code page: the C library's iconv on
// Linux, MultiByteToWideChar on Windows.
#include "formats/text_encoding.h"

#include <cerrno>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8.

} // namespace

#ifdef _WIN32
std::string Windows1250ToUtf8(const char *text) {
  std::string result;
  if (text == nullptr)
    return result;
  // Byte by byte, so that an undefined byte becomes one replacement and the rest still converts.
  for (const char *c = text; *c != '\0'; ++c) {
    wchar_t wide = 0;
    char utf8[4];
    int length = 0;
    if (MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, c, 1, &wide, 1) == 1)
      length = WideCharToMultiByte(CP_UTF8, 0, &wide, 1, utf8, sizeof utf8, nullptr, nullptr);
    if (length > 0)
      result.append(utf8, static_cast<std::size_t>(length));
    else
      result += kReplacement;
  }
  return result;
}
#else
std::string Windows1250ToUtf8(const char *text) {
  std::string result;
  if (text == nullptr)
    return result;
  // The code page agrees with ASCII below 0x80. The window title and most messages are ASCII, and
  // opening the converter loads the C library's code-page module, a cost the window's creation need
  // not pay.
  const char *end = text;
  while (*end != '\0' && static_cast<unsigned char>(*end) < 0x80)
    ++end;
  if (*end == '\0')
    return std::string(text, end);
  iconv_t converter = iconv_open("UTF-8", "WINDOWS-1250");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // Without the code page, ASCII still reads right and every other byte is shown as unknown.
    for (const char *c = text; *c != '\0'; ++c)
      result += (static_cast<unsigned char>(*c) < 0x80) ? std::string(1, *c) : std::string(kReplacement);
    return result;
  }

  char *in = const_cast<char *>(text);
  std::size_t inLeft = std::char_traits<char>::length(text);
  char buffer[256];
  while (inLeft > 0) {
    char *out = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    result.append(buffer, static_cast<std::size_t>(out - buffer));
    if (converted == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL: a byte the code page does not define; skip it and go on.
      result += kReplacement;
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return result;
}
#endif
