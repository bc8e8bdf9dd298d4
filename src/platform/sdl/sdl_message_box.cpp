// MessageBoxA: a modal SDL message box, which also works before any window exists (it starts SDL's
// video) and with no window. A box SDL cannot show, or any box with no display, is answered as text
// instead (message_box_text.h).
#include "formats/text_encoding.h"
#include "platform/message_box_text.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/termination.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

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

int AnswerAsText(const std::string &caption, const std::string &text, UINT type) {
  const TerminalFacts facts = {isatty(STDIN_FILENO) == 1, isatty(STDERR_FILENO) == 1,
                               static_cast<long>(tcgetpgrp(STDIN_FILENO)), static_cast<long>(getpgrp())};
  return AnswerMessageBoxAsText(caption, text, type, stdin, stderr, AskOnTerminal(facts));
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string utf8Text = Windows1250ToUtf8(text != nullptr ? text : "");
  std::string utf8Caption = Windows1250ToUtf8(caption != nullptr ? caption : "Error");
  MessageBoxButtons set;
  if (!FindMessageBoxButtons(type, &set))
    return AnswerAsText(utf8Caption, utf8Text, type);
  // The program is ending on a signal: no new box, and the one it interrupted (SDL's child process
  // ends on the flag) gets the answer of a closed box. The text is still said.
  if (TerminationRequested()) {
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    return set.closedAnswer;
  }
  // With no display no box can be shown, and SDL's tries (its own box, then zenity) only add their
  // complaints to the one line that said why.
  if (!StartVideo())
    return AnswerAsText(utf8Caption, utf8Text, type);

  std::vector<SDL_MessageBoxButtonData> buttons;
  for (int i = 0; i < set.count; ++i) {
    const MessageBoxButton &button = set.buttons[i];
    Uint32 flags = (button.returnDefault ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0) |
                   (button.escapeDefault ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
    buttons.push_back({flags, button.answer, button.label});
  }
  SDL_MessageBoxData box = {};
  box.flags = IconFlag(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  PlatformWindow *ownerWindow = LiveWindow(owner);
  box.window = ownerWindow != nullptr ? ownerWindow->sdlWindow : nullptr;
  box.title = utf8Caption.c_str();
  box.message = utf8Text.c_str();
  box.numbuttons = set.count;
  box.buttons = buttons.data();
  int pressed = -1;
  MouseFreedForBox freed;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    if (TerminationRequested())
      return set.closedAnswer;
    ReportSdlFailure("SDL_ShowMessageBox");
    const int answer = AnswerAsText(utf8Caption, utf8Text, type);
    // A signal that broke off the terminal's question.
    return TerminationRequested() ? set.closedAnswer : answer;
  }
  return pressed >= 0 ? pressed : set.closedAnswer;
}
