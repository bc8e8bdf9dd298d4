/*
 * Answers a message box over text streams instead of a window. The box type selects a fixed button
 * table, the message is printed, and the answer is either read from the input or taken from the
 * table's default button. Callers pass in whether to ask; the terminal test here works only on
 * facts handed to it.
 */
#include "platform/message_box_text.h"

#include <cctype>

namespace {

const MessageBoxButton kOkButtons[] = {{IDOK, "OK", true, true}};
const MessageBoxButton kOkCancelButtons[] = {{IDOK, "OK", true, false}, {IDCANCEL, "Cancel", false, true}};
const MessageBoxButton kYesNoButtons[] = {{IDYES, "Yes", true, false}, {IDNO, "No", false, false}};

// The first button marked as default, else the first one, so a set needs at least one button.
const MessageBoxButton &DefaultButton(const MessageBoxButtons &set) {
  for (int i = 0; i < set.count; ++i)
    if (set.buttons[i].returnDefault)
      return set.buttons[i];
  return set.buttons[0];
}

std::string Lower(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The line without its end and surrounding blanks; false at the end of input.
bool ReadLine(std::FILE *in, std::string *line) {
  line->clear();
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n')
      break;
    line->push_back(static_cast<char>(c));
  }
  // Only input that ends before any character counts as the end: a blank line gives true with an
  // empty string, and a last line without a newline is still returned.
  if (!any)
    return false;
  const char *blanks = " \t\r";
  std::size_t first = line->find_first_not_of(blanks);
  std::size_t last = line->find_last_not_of(blanks);
  *line = first == std::string::npos ? std::string() : line->substr(first, last - first + 1);
  return true;
}

} // namespace

// The mask drops icon and default-button flags, so MB_YESNO | MB_ICONQUESTION still finds Yes and
// No. An unknown type leaves *found untouched.
bool FindMessageBoxButtons(UINT type, MessageBoxButtons *found) {
  switch (type & MB_TYPEMASK) {
  case MB_OK:
    *found = {kOkButtons, 1, IDOK};
    return true;
  case MB_OKCANCEL:
    *found = {kOkCancelButtons, 2, IDCANCEL};
    return true;
  case MB_YESNO:
    *found = {kYesNoButtons, 2, IDNO};
    return true;
  default:
    return false;
  }
}

// Terminals stop a background process that reads from them, hence the group comparison. The sign
// test keeps two groups of -1 from passing as equal.
bool AskOnTerminal(const TerminalFacts &facts) {
  return facts.inputIsTerminal && facts.errorIsTerminal && facts.foregroundGroup >= 0 &&
         facts.foregroundGroup == facts.processGroup;
}

int DefaultMessageBoxAnswer(UINT type) {
  MessageBoxButtons set;
  return FindMessageBoxButtons(type, &set) ? DefaultButton(set).answer : IDOK;
}

int AnswerMessageBoxAsText(const std::string &caption, const std::string &text, UINT type, std::FILE *in,
                           std::FILE *out, bool ask) {
  MessageBoxButtons set;
  // An unknown type is shown with a lone OK button, matching the IDOK of DefaultMessageBoxAnswer.
  if (!FindMessageBoxButtons(type, &set))
    FindMessageBoxButtons(MB_OK, &set);
  const MessageBoxButton &byDefault = DefaultButton(set);
  std::fprintf(out, "%s: %s\n", caption.c_str(), text.c_str());

  if (ask) {
    std::string choices;
    for (int i = 0; i < set.count; ++i)
      choices += (i > 0 ? "/" : "") + std::string(set.buttons[i].label);
    for (;;) {
      std::fprintf(out, "[%s, Return for %s] ", choices.c_str(), byDefault.label);
      std::fflush(out);
      std::string line;
      if (!ReadLine(in, &line)) {
        std::fprintf(out, "\n(no answer: %s)\n", byDefault.label);
        return byDefault.answer;
      }
      if (line.empty())
        return byDefault.answer;
      const std::string given = Lower(line);
      for (int i = 0; i < set.count; ++i) {
        const std::string label = Lower(set.buttons[i].label);
        // For Yes/No, "Y" and "yes" both give IDYES, while "ye" matches nothing and the question
        // is repeated. One letter is enough because first letters differ within each table.
        if (given == label || (given.size() == 1 && given[0] == label[0]))
          return set.buttons[i].answer;
      }
    }
  }

  // Reached only when ask is false, since the loop above leaves only by returning.
  std::fprintf(out, "(the message box could not be shown; answering %s)\n", byDefault.label);
  std::fflush(out);
  return byDefault.answer;
}
