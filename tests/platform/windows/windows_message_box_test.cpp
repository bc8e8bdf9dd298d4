// The Windows build's box texts: Windows-1250 bytes to UTF-16 whatever the ANSI code page of the
// user's locale (under Wine with LANG=C.UTF-8 it is 1252, where 0xE8 is "è", not "č").
#include "platform/windows_message_box.h"

#include <gtest/gtest.h>

namespace {

struct WideCase {
  const char *windows1250;
  const wchar_t *wide;
};

TEST(WindowsMessageBox, TextsAreReadAsWindows1250UnderAnyCodePage) {
  const WideCase cases[] = {
      {"", L""},
      {"ERROR", L"ERROR"},
      {"Chyba na\xE8\xEDtania obr\xE1zka.", L"Chyba na\u010D\u00EDtania obr\u00E1zka."},
      {"Nejde n\xE1jst PixelFormat.", L"Nejde n\u00E1jst PixelFormat."},
      {"Chyba pri inicializ\xE1"
       "cii.",
       L"Chyba pri inicializ\u00E1cii."},
      // The letters where 1250 and the Western code page part: s, t, z with caron, l with acute,
      // r with caron, o with circumflex, the Czech u with ring.
      {"\x8A\x9A\x8D\x9D\x8E\x9E\xC5\xE5\xD8\xF8\xF4\xF9", L"\u0160\u0161\u0164\u0165\u017D\u017E\u0139\u013A"
                                                           L"\u0158\u0159\u00F4\u016F"},
  };
  for (const WideCase &c : cases) {
    SCOPED_TRACE(c.windows1250);
    EXPECT_EQ(Windows1250ToWide(c.windows1250), std::wstring(c.wide));
  }
  EXPECT_EQ(Windows1250ToWide(nullptr), std::wstring());
}

// Every byte gives exactly one character: no text is cut short or run together.
TEST(WindowsMessageBox, EveryByteGivesOneCharacter) {
  for (int byte = 1; byte < 256; ++byte) {
    const char text[] = {'<', static_cast<char>(byte), '>', '\0'};
    const std::wstring wide = Windows1250ToWide(text);
    ASSERT_EQ(wide.size(), 3u) << byte;
    EXPECT_EQ(wide.front(), L'<');
    EXPECT_EQ(wide.back(), L'>');
    if (byte < 0x80) {
      EXPECT_EQ(wide[1], static_cast<wchar_t>(byte));
    }
  }
}

} // namespace
