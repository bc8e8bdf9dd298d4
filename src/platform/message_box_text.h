// Message boxes as text: the buttons of each box type, shared by both backends, and what a box that
// cannot be shown (an X server without the fonts SDL's box needs, no display at all) does instead:
// it writes its caption and text, and asks on a terminal or takes the box's default button.
#pragma once

#include "platform/winapi.h"

#include <cstdio>
#include <string>

struct MessageBoxButton {
  int answer;         // IDOK, IDCANCEL, IDYES, IDNO.
  const char *label;  // As the box shows it.
  bool returnDefault; // Pressed by Return: the first button of every box.
  bool escapeDefault; // Pressed by Esc; a Yes/No box has none, as on Win32.
};

struct MessageBoxButtons {
  const MessageBoxButton *buttons;
  int count;
  int closedAnswer; // The answer of a box closed without a button.
};

// The buttons of MB_OK, MB_OKCANCEL and MB_YESNO; false for any other type, which is not shown.
bool FindMessageBoxButtons(UINT type, MessageBoxButtons *found);

// The answer of the button that Return presses in a box of this type (IDOK for unknown types).
int DefaultMessageBoxAnswer(UINT type);

// What decides whether a box that cannot be shown asks on the terminal.
struct TerminalFacts {
  bool inputIsTerminal; // Standard input.
  bool errorIsTerminal; // Standard error, where the question goes.
  long foregroundGroup; // The terminal's foreground process group (-1 when unknown).
  long processGroup;    // The program's own.
};

// Ask only a terminal that can answer and that the program owns: a background job that read from it
// would be stopped by the shell, and a question written to a file would wait unseen.
bool AskOnTerminal(const TerminalFacts &facts);

// A box that could not be shown. Writes "caption: text" to out. With ask set (AskOnTerminal) it asks on out
// and reads the answer from in: a button's label or its first letter, any case; an empty line takes the
// default; an unknown answer asks again; the end of input takes the default. Without ask it writes the answer
// it takes, the default button. Texts are UTF-8.
int AnswerMessageBoxAsText(const std::string &caption, const std::string &text, UINT type, std::FILE *in,
                           std::FILE *out, bool ask);
