// The Windows-1250 message texts as the program stores them, and the UTF-8 they are shown as.
#include "formats/text_encoding.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
  const char *windows1250;
  const char *utf8;
};

// Every message text and caption of the start-up question, the window and its teardown, the height
// file and the textures, with a texture path as an example of a path caption.
const TextCase kMessageTexts[] = {
    {"Would You Like To Run In Fullscreen Mode?", "Would You Like To Run In Fullscreen Mode?"},
    {"Start FullScreen?", "Start FullScreen?"},
    {"Chyba pri registracii triedy okna.", "Chyba pri registracii triedy okna."},
    {"ERROR", "ERROR"},
    {"Chyba pri inicializacii grafickeho rezimu", "Chyba pri inicializacii grafickeho rezimu"},
    {"The computer must be restarted in order for the graphics mode to work.",
     "The computer must be restarted in order for the graphics mode to work."},
    {"An invalid set of flags was passed in.", "An invalid set of flags was passed in."},
    {"The graphics mode is not supported.", "The graphics mode is not supported."},
    {"The display driver failed the specified graphics mode.",
     "The display driver failed the specified graphics mode."},
    {"Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?",
     "Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?"},
    {"Chyba", "Chyba"},
    {"Program se uzavrie.", "Program se uzavrie."},
    {"Chyba pri tvorbe okna.", "Chyba pri tvorbe okna."},
    {"Nejde vytvorit GL Device Context.", "Nejde vytvorit GL Device Context."},
    {"Nejde n\xE1jst PixelFormat.", "Nejde n\xC3\xA1jst PixelFormat."},
    {"Nejde nastavit PixelFormat.", "Nejde nastavit PixelFormat."},
    {"Nejde vytvorit GL Rendering Context.", "Nejde vytvorit GL Rendering Context."},
    {"Nejde aktivovat GL Rendering Context.", "Nejde aktivovat GL Rendering Context."},
    {"Chyba pri inicializ\xE1"
     "cii.",
     "Chyba pri inicializ\xC3\xA1"
     "cii."},
    {"DC a RC chyba.", "DC a RC chyba."},
    {"Chyba: Delete Rendering Context.", "Chyba: Delete Rendering Context."},
    {"Chyba: Uvolnenia Device Context.", "Chyba: Uvolnenia Device Context."},
    {"Chyba: hWnd.", "Chyba: hWnd."},
    {"Nejde odregistrovat okno.", "Nejde odregistrovat okno."},
    {"Malo pamete", "Malo pamete"},
    {"Nemozem otvorit data/height_map.raw !", "Nemozem otvorit data/height_map.raw !"},
    {"Chyba na\xE8\xEDtania obr\xE1zka.", "Chyba na\xC4\x8D\xC3\xADtania obr\xC3\xA1zka."},
    {"data/trava.bmp", "data/trava.bmp"},
};

TEST(Windows1250ToUtf8, EveryMessageTextIsShownWithItsLetters) {
  for (const TextCase &text : kMessageTexts) {
    SCOPED_TRACE(text.windows1250);
    EXPECT_EQ(Windows1250ToUtf8(text.windows1250), text.utf8);
  }
}

TEST(Windows1250ToUtf8, BytesOfOtherCodePagesAndUndefinedBytesAreNotMistaken) {
  const TextCase cases[] = {
      // 0x8A and 0x9A are S and s with caron here (ISO 8859-2 puts them at 0xA9, 0xB9), 0xF4 is o
      // with circumflex, 0xBE l with caron and 0x80 the euro sign.
      {"\x8A\x9A\xF4\xBE\x80", "\xC5\xA0\xC5\xA1\xC3\xB4\xC4\xBE\xE2\x82\xAC"},
      // 0x81 and 0x98 have no character: each becomes U+FFFD and the text goes on.
      {"a\x81"
       "b\x98",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const TextCase &text : cases) {
    SCOPED_TRACE(text.utf8);
    EXPECT_EQ(Windows1250ToUtf8(text.windows1250), text.utf8);
  }
  EXPECT_EQ(Windows1250ToUtf8(nullptr), "");
}

TEST(Windows1250ToUtf8, LongTextsConvertWhole) {
  // Longer than the converter's buffer, with two-byte letters falling across the buffer's edges.
  std::string text;
  std::string expected;
  for (int at = 0; at < 1000; ++at) {
    bool letter = at % 127 == 100;
    text += letter ? "\xE1" : "x";
    expected += letter ? "\xC3\xA1" : "x";
  }
  EXPECT_EQ(Windows1250ToUtf8(text.c_str()), expected);
}

} // namespace
