// Conversion of the program's single-byte message texts (Windows-1250) to the UTF-8 that SDL shows.
#pragma once

#include <string>

// The UTF-8 form of a NUL-terminated Windows-1250 text. Bytes that the code page leaves undefined
// (0x81, 0x83, 0x88, 0x90, 0x98) become U+FFFD, so a text is always shown, if imperfectly.
std::string Windows1250ToUtf8(const char *text);
