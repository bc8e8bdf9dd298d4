// The SDL-to-virtual-key table and the choice of key or system-key messages. Scancodes are written
// as USB HID keyboard usages, which SDL's scancodes are, so the table is checked against the
// standard rather than against itself.
#include "platform/sdl/sdl_keys.h"

#include "core/keys.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
  int usage;
  int virtualKey;
  const char *key;
};

// Every key of the program's key table with both Shift keys, and Return and F4.
constexpr KeyCase kProgramKeys[] = {
    {0x29, VK_ESCAPE, "Esc"},
    {0x3A, VK_F1, "F1"},
    {0x15, kKeyR, "R"},
    {0x52, VK_UP, "Up"},
    {0x51, VK_DOWN, "Down"},
    {0x4A, VK_HOME, "Home"},
    {0x4D, VK_END, "End"},
    {0xE1, VK_SHIFT, "left Shift"},
    {0xE5, VK_SHIFT, "right Shift"},
    {0x4F, VK_RIGHT, "Right"},
    {0x50, VK_LEFT, "Left"},
    {0x4E, VK_NEXT, "Page Down"},
    {0x4B, VK_PRIOR, "Page Up"},
    {0x0E, kKeyK, "K"},
    {0x0F, kKeyL, "L"},
    {0x13, kKeyP, "P"},
    {0x17, kKeyT, "T"},
    {0x0A, kKeyG, "G"},
    {0x09, kKeyF, "F"},
    {0x57, VK_ADD, "keypad +"},
    {0x56, VK_SUBTRACT, "keypad -"},
    {0x1E, '1', "1"},
    {0x1F, '2', "2"},
    {0x20, '3', "3"},
    {0x21, '4', "4"},
    {0x22, '5', "5"},
    {0x23, '6', "6"},
    {0x24, '7', "7"},
    {0x25, '8', "8"},
    {0x26, '9', "9"},
    {0x27, '0', "0"},
    {0x0B, kKeyH, "H"},
    {0x16, kKeyS, "S"},
    {0x28, VK_RETURN, "Return"},
    {0x3D, VK_F4, "F4"},
};

TEST(KeyTranslation, EveryKeyOfTheProgramReachesItAsKeyDownAndKeyUp) {
  for (const KeyCase &key : kProgramKeys) {
    SCOPED_TRACE(key.key);
    KeyMessage down = TranslateKey(key.usage, true, false);
    KeyMessage up = TranslateKey(key.usage, false, false);
    EXPECT_EQ(down.message, WM_KEYDOWN);
    EXPECT_EQ(up.message, WM_KEYUP);
    EXPECT_EQ(down.virtualKey, static_cast<WPARAM>(key.virtualKey));
    EXPECT_EQ(up.virtualKey, static_cast<WPARAM>(key.virtualKey));
  }
}

TEST(KeyTranslation, LettersAndDigitsAreTheirAsciiCodesInKeyboardOrder) {
  // Usages 0x04..0x1D are A..Z; 0x1E..0x26 are 1..9 and 0x27 is 0.
  for (int letter = 0; letter < 26; ++letter)
    EXPECT_EQ(VirtualKeyOfScancode(0x04 + letter), 'A' + letter);
  for (int digit = 1; digit <= 9; ++digit)
    EXPECT_EQ(VirtualKeyOfScancode(0x1E + digit - 1), '0' + digit);
  EXPECT_EQ(VirtualKeyOfScancode(0x27), '0');
}

TEST(KeyTranslation, AltF10AndAltItselfAreSystemKeys) {
  struct Case {
    int usage;
    bool altHeld;
    UINT down;
    UINT up;
    int virtualKey;
    const char *key;
  };
  const Case cases[] = {
      {0x43, false, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F10, "F10 alone"},
      {0x3D, true, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F4, "Alt+F4"},
      {0x15, true, WM_SYSKEYDOWN, WM_SYSKEYUP, kKeyR, "Alt+R"},
      {0x3A, true, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F1, "Alt+F1"},
      {0x29, true, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_ESCAPE, "Alt+Esc"},
      {0xE2, true, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU, "left Alt, down while held"},
      {0xE6, false, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU, "right Alt, up after release"},
      {0xE1, false, WM_KEYDOWN, WM_KEYUP, VK_SHIFT, "Shift without Alt"},
      {0xE0, false, WM_KEYDOWN, WM_KEYUP, VK_CONTROL, "Ctrl without Alt"},
  };
  for (const Case &key : cases) {
    SCOPED_TRACE(key.key);
    EXPECT_EQ(TranslateKey(key.usage, true, key.altHeld).message, key.down);
    EXPECT_EQ(TranslateKey(key.usage, false, key.altHeld).message, key.up);
    EXPECT_EQ(TranslateKey(key.usage, true, key.altHeld).virtualKey, static_cast<WPARAM>(key.virtualKey));
  }
}

TEST(KeyTranslation, KeysOutsideTheTableSendNothing) {
  // Unknown, a reserved usage, the main-keyboard minus and equals (not the keypad keys), and a key
  // beyond the keyboard page.
  const int usages[] = {0x00, 0x01, 0x2D, 0x2E, 0x7F, 0x200};
  for (int usage : usages) {
    SCOPED_TRACE(usage);
    EXPECT_EQ(VirtualKeyOfScancode(usage), 0);
    EXPECT_EQ(TranslateKey(usage, true, false).message, WM_NULL);
    EXPECT_EQ(TranslateKey(usage, false, true).message, WM_NULL);
  }
}

} // namespace
