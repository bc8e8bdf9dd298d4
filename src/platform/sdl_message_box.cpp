// MessageBoxA: a modal SDL message box, which also works before SDL's video has started and with
// no window.
#include "platform/sdl_backend.h"
#include "platform/text_encoding.h"

#include <cstdio>
#include <string>

namespace {

constexpr Uint32 kReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
constexpr Uint32 kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

// Return and Escape both press the lone button, so either key answers IDOK.
const SDL_MessageBoxButtonData kOkButtons[] = {{kReturn | kEscape, IDOK, "OK"}};
const SDL_MessageBoxButtonData kOkCancelButtons[] = {{kReturn, IDOK, "OK"}, {kEscape, IDCANCEL, "Cancel"}};
// Neither button is bound to Escape; a box closed without a choice gets its IDNO from
// closedAnswer.
const SDL_MessageBoxButtonData kYesNoButtons[] = {{kReturn, IDYES, "Yes"}, {0, IDNO, "No"}};

struct ButtonSet {
  const SDL_MessageBoxButtonData *buttons;
  int count;
  int closedAnswer; // The answer of a box closed without a button.
};

// Masks off the icon bits first: MB_YESNO | MB_ICONQUESTION is 0x24, and its low digit 4 picks
// Yes/No. On false, set is left unfilled and must not be read.
bool FindButtons(UINT type, ButtonSet *set) {
  switch (type & MB_TYPEMASK) {
  case MB_OK:
    *set = {kOkButtons, 1, IDOK};
    return true;
  case MB_OKCANCEL:
    *set = {kOkCancelButtons, 2, IDCANCEL};
    return true;
  case MB_YESNO:
    *set = {kYesNoButtons, 2, IDNO};
    return true;
  default:
    return false;
  }
}

// The icon is one value, not separate bits: MB_ICONWARNING (0x30) contains the bits of
// MB_ICONERROR (0x10), so the whole masked field is compared.
Uint32 IconFlag(UINT type) {
  switch (type & MB_ICONMASK) {
  case MB_ICONERROR:
    return SDL_MESSAGEBOX_ERROR;
  case MB_ICONWARNING:
    return SDL_MESSAGEBOX_WARNING;
  case MB_ICONINFORMATION:
  case MB_ICONQUESTION: // SDL has no question icon.
    return SDL_MESSAGEBOX_INFORMATION;
  default:
    return 0;
  }
}

// The 0 equals none of the ID answers, so a caller can tell that nobody chose.
int PrintInstead(const std::string &caption, const std::string &text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return 0;
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // These strings must outlive the SDL call, because box keeps only their c_str() pointers.
  std::string utf8Text = Windows1250ToUtf8(text != nullptr ? text : "");
  std::string utf8Caption = Windows1250ToUtf8(caption != nullptr ? caption : "Error");
  ButtonSet set;
  if (!FindButtons(type, &set))
    return PrintInstead(utf8Caption, utf8Text);

  SDL_MessageBoxData box = {};
  box.flags = IconFlag(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  PlatformWindow *ownerWindow = LiveWindow(owner);
  box.window = ownerWindow != nullptr ? ownerWindow->sdlWindow : nullptr;
  box.title = utf8Caption.c_str();
  box.message = utf8Text.c_str();
  box.numbuttons = set.count;
  box.buttons = set.buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    ReportSdlFailure("SDL_ShowMessageBox");
    return PrintInstead(utf8Caption, utf8Text);
  }
  // Button ids are the ID constants themselves, so a press needs no translation; a negative value
  // means no button was pressed.
  return pressed >= 0 ? pressed : set.closedAnswer;
}
