// Message boxes that cannot be shown, answered as text: what is written, what is asked on a
// terminal and which answer each reply gives.
#include "platform/message_box_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct TextCase {
  const char *name;
  UINT type;
  bool ask;
  const char *reply; // What the terminal gives; nullptr: nothing (the end of input at once).
  int answer;
  const char *written; // Must appear in the output.
  int prompts;         // How many times the question is put.
};

std::string ReadAll(std::FILE *file) {
  std::rewind(file);
  std::string text;
  int c = 0;
  while ((c = std::fgetc(file)) != EOF)
    text.push_back(static_cast<char>(c));
  return text;
}

int Count(const std::string &text, const std::string &part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(MessageBoxText, WritesTheBoxAndTakesTheDefaultOrAsksOnATerminal) {
  const TextCase cases[] = {
      {"question, no terminal: Yes", MB_YESNO | MB_ICONQUESTION, false, nullptr, IDYES, "answering Yes", 0},
      {"message, no terminal: OK", MB_OK | MB_ICONERROR, false, nullptr, IDOK, "answering OK", 0},
      {"OK/Cancel, no terminal: OK", MB_OKCANCEL, false, nullptr, IDOK, "answering OK", 0},
      {"type never shown: OK", 0x5, false, nullptr, IDOK, "answering OK", 0},
      {"terminal: no", MB_YESNO, true, "no\n", IDNO, "[Yes/No, Return for Yes] ", 1},
      {"terminal: N", MB_YESNO, true, " N \n", IDNO, "[Yes/No, Return for Yes] ", 1},
      {"terminal: yes", MB_YESNO, true, "YES\n", IDYES, "[Yes/No, Return for Yes] ", 1},
      {"terminal: Return", MB_YESNO, true, "\n", IDYES, "[Yes/No, Return for Yes] ", 1},
      {"terminal: unknown, then n", MB_YESNO, true, "maybe\nn\n", IDNO, "[Yes/No, Return for Yes] ", 2},
      {"terminal: end of input", MB_YESNO, true, nullptr, IDYES, "(no answer: Yes)", 1},
      {"terminal: last line without its end", MB_YESNO, true, "no", IDNO, "[Yes/No, Return for Yes] ", 1},
      {"terminal: cancel", MB_OKCANCEL, true, "cancel\n", IDCANCEL, "[OK/Cancel, Return for OK] ", 1},
      {"terminal: message, Return", MB_OK, true, "\n", IDOK, "[OK, Return for OK] ", 1},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE *in = std::tmpfile();
    std::FILE *out = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    if (c.reply != nullptr)
      std::fputs(c.reply, in);
    std::rewind(in);

    EXPECT_EQ(
        AnswerMessageBoxAsText("Start FullScreen?", "Chcete pokra\xC4\x8Dovat?", c.type, in, out, c.ask),
        c.answer);

    const std::string written = ReadAll(out);
    EXPECT_EQ(written.rfind("Start FullScreen?: Chcete pokra\xC4\x8Dovat?\n", 0), 0u) << written;
    EXPECT_NE(written.find(c.written), std::string::npos) << written;
    EXPECT_EQ(Count(written, "Return for"), c.prompts) << written;
    EXPECT_EQ(Count(written, "could not be shown"), c.ask ? 0 : 1) << written;
    std::fclose(in);
    std::fclose(out);
  }
}

// The question goes to the terminal only when the program can read the answer there without being
// stopped (it is in the terminal's foreground group) and the question is seen there (standard error
// is the terminal too); otherwise the default is taken and said, as with no terminal at all.
TEST(MessageBoxText, AsksOnlyAForegroundTerminalOnBothStreams) {
  const struct {
    const char *name;
    TerminalFacts facts;
    bool ask;
  } cases[] = {
      {"foreground", {true, true, 4242, 4242}, true},
      {"background job", {true, true, 4242, 5151}, false},
      {"standard error not a terminal", {true, false, 4242, 4242}, false},
      {"standard input not a terminal", {false, true, 4242, 4242}, false},
      {"no foreground group known", {true, true, -1, 4242}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AskOnTerminal(c.facts), c.ask);
  }
}

TEST(MessageBoxText, DefaultIsTheButtonReturnPresses) {
  EXPECT_EQ(DefaultMessageBoxAnswer(MB_OK | MB_ICONWARNING), IDOK);
  EXPECT_EQ(DefaultMessageBoxAnswer(MB_OKCANCEL), IDOK);
  EXPECT_EQ(DefaultMessageBoxAnswer(MB_YESNO | MB_ICONQUESTION), IDYES);
  MessageBoxButtons set;
  ASSERT_TRUE(FindMessageBoxButtons(MB_YESNO, &set));
  ASSERT_EQ(set.count, 2);
  EXPECT_TRUE(set.buttons[0].returnDefault);
  EXPECT_FALSE(set.buttons[0].escapeDefault || set.buttons[1].escapeDefault) << "Esc does nothing in Yes/No";
}

} // namespace
