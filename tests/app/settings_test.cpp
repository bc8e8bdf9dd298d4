// The reader of data/init.txt on files the tests write: what each kind of line does to the display
// settings and to the full-screen question, and how the file is cut into lines.
#include "app/settings.h"

#include "work_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

struct SettingsCase {
  const char *name;
  std::optional<std::string> file; // No value: there is no data/init.txt.
  int width;
  int height;
  int colorBits;
  bool fullscreen;
  bool ask;
};

// Lines longer than any fixed buffer are read whole: a number after 90 spaces keeps all its digits,
// and nothing at the end of a long comment counts as a setting, however the length falls.
const std::string kLongNumberLine = "width=" + std::string(90, ' ') + "1024\n";
std::string LongComment(std::size_t length, const std::string &tail) {
  return "// " + std::string(length, 'x') + tail + "\n";
}

std::vector<SettingsCase> SettingsCases() {
  std::vector<SettingsCase> cases = {
      {"no file", std::nullopt, 800, 600, 16, true, true},
      {"empty file", ""s, 800, 600, 16, true, false},
      {"every key", "width=1024\nheight=768\ncolorbit=32\nfullscreen=n\n"s, 1024, 768, 32, false, false},
      {"later line wins", "width=1024\nwidth=640\n"s, 640, 600, 16, true, false},
      {"comments", "/width=1024\n// height=768\nheight=700 / 768\n  /colorbit=32\n"s, 800, 700, 16, true,
       false},
      {"slash inside a value", "width=64/0\ncolorbit=3/2\n"s, 64, 600, 3, true, false},
      {"capitals and spaces in keys and numbers",
       "  W I D T H = 1 0 2 4\nHeIgHt\t=\t7\t6\t8\nCOLORBIT=3 2\n"s, 1024, 768, 32, true, false},
      {"unknown keys",
       "widths=1024\nwidt=1024\nheight2=768\nw\xED"
       "dth=1024\n"s,
       800, 600, 16, true, false},
      {"further equals signs dropped", "width=10=24\n==height=768\n"s, 1024, 600, 16, true, false},
      {"CR LF", "width=1024\r\nheight=768\r\nfullscreen=n\r\n"s, 1024, 768, 16, false, false},
      {"CR before the number", "width=\r1024\n"s, 1024, 600, 16, true, false},
      {"line without equals sign reads an empty value", "height=768\nheight\n"s, 800, 600, 16, true, false},
      {"CR keeps a line without equals sign from matching", "height=768\r\nheight\r\n"s, 800, 768, 16, true,
       false},
      {"key with equals sign and nothing else",
       "width=1024\nwidth=\nheight=768\nheight =\ncolorbit=32\ncolorbit=\n"
       "fullscreen=n\nfullscreen=\n"s,
       800, 600, 16, false, false},
      {"hexadecimal reads as 0", "width=0x400\ncolorbit=0x20\n"s, 800, 600, 16, true, false},
      {"no digits reads as 0", "width=1024\nwidth=abc\nheight=-\n"s, 800, 600, 16, true, false},
      {"signs", "width=-640\nheight=-0\ncolorbit=+24\n"s, -640, 600, 24, true, false},
      {"absurdly long numbers saturate",
       "width=99999999999999999999999999999999\nheight=-99999999999999999999999999999999\ncolorbit=4294967312\n"s,
       INT_MAX, INT_MIN, INT_MAX, true, false},
      {"last line without line feed", "height=768\nwidth=1024"s, 1024, 768, 16, true, false},
      {"number after 90 spaces", kLongNumberLine, 1024, 600, 16, true, false},
      {"long comment ending in a width", "width=640\n" + LongComment(96, "width = 320"), 640, 600, 16, true,
       false},
      {"long comment ending in a bad width", "width=640\n" + LongComment(96, "width = -1"), 640, 600, 16,
       true, false},
      {"very long comment", LongComment(100000, "fullscreen=n") + "height=700\n", 800, 700, 16, true, false},
      {"value longer than 99 characters",
       "colorbit=" + std::string(120, '0') + "24\n" + "width=" + std::string(200, '9') + "\n", INT_MAX, 600,
       24, true, false},
      {"NUL ends the useful part of a piece",
       "width=6\0"s
       "40\nheight=768\n"s,
       6, 768, 16, true, false},
      {"M after N asks and keeps the window", "fullscreen=n\nfullscreen=m\n"s, 800, 600, 16, false, true},
      {"M alone asks", "fullscreen=M\n"s, 800, 600, 16, true, true},
      {"a later Y does not withdraw the question", "fullscreen=m\nfullscreen=n\nfullscreen=y\n"s, 800, 600,
       16, true, true},
      {"only the first letter counts", "fullscreen=n\nfullscreen= y n\n"s, 800, 600, 16, true, false},
      {"CR after the letter", "fullscreen=N\r\n"s, 800, 600, 16, false, false},
  };
  for (char letter : "AaYy"s)
    cases.push_back(
        {"full screen on", "fullscreen=n\nfullscreen="s + letter + "\n", 800, 600, 16, true, false});
  for (char letter : "Nn"s)
    cases.push_back({"full screen off", "fullscreen="s + letter + "\n", 800, 600, 16, false, false});
  for (char letter : "Mm"s)
    cases.push_back({"question", "fullscreen=n\nfullscreen="s + letter + "\n", 800, 600, 16, false, true});
  // Neither on, off nor question: "true", "1", "on" and the like change nothing.
  for (char letter : "tT1oOxZ\r\xE1"s)
    cases.push_back({"no effect", "fullscreen=n\nfullscreen="s + letter + "\n", 800, 600, 16, false, false});
  return cases;
}

TEST(ReadSettings, AppliesEachKindOfLine) {
  for (const SettingsCase &row : SettingsCases()) {
    SCOPED_TRACE(row.name + (row.file ? " [" + *row.file + "]" : ""s));
    WorkDirectory directory;
    if (row.file)
      WorkDirectory::Write("data/init.txt", *row.file);
    DisplaySettings = DisplaySettingsRecord{};

    bool ask = ReadSettings();

    EXPECT_EQ(DisplaySettings.width, row.width);
    EXPECT_EQ(DisplaySettings.height, row.height);
    EXPECT_EQ(DisplaySettings.colorBits, row.colorBits);
    EXPECT_EQ(DisplaySettings.fullscreen, row.fullscreen);
    EXPECT_EQ(ask, row.ask);
  }
}

// Anything but a regular file in place of the settings is treated as a missing file, at once (a
// FIFO without a writer used to block the open for good), and said on standard error.
TEST(ReadSettings, FileThatIsNoRegularFileIsTreatedAsMissing) {
  const std::vector<std::pair<const char *, std::function<void()>>> cases = {
#ifndef _WIN32 // Windows has no FIFOs in its file system.
      {"FIFO", [] { ASSERT_EQ(mkfifo("data/init.txt", 0644), 0); }},
#endif
      {"directory", [] { std::filesystem::create_directory("data/init.txt"); }},
  };
  for (const auto &[name, make] : cases) {
    SCOPED_TRACE(name);
    WorkDirectory directory;
    std::filesystem::create_directory("data");
    make();
    DisplaySettings = DisplaySettingsRecord{};
    DisplaySettings.width = 1;

    testing::internal::CaptureStderr();
    bool ask = ReadSettings();
    std::string diagnostic = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(ask);
    EXPECT_EQ(DisplaySettings.width, 1); // Nothing was read.
    EXPECT_NE(diagnostic.find("data/init.txt: not a regular file"), std::string::npos) << diagnostic;
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
  }
}

TEST(ReadSettings, MissingFileIsNotWorthAWord) {
  WorkDirectory directory;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReadSettings());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A side no window can have still goes to window creation, which fails with its box; standard error
// says which setting is out of which range.
TEST(ReadSettings, WindowSideOutOfRangeIsNamed) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"width=-640\n", "data/init.txt: width = -640 is outside 1..16384 pixels"},
      {"height=16385\n", "data/init.txt: height = 16385 is outside 1..16384 pixels"},
      {"width=1\nheight=16384\ncolorbit=-8\n", ""},
      {"width=0\nheight=0\n", ""},
  };
  for (const auto &[file, expected] : cases) {
    SCOPED_TRACE(file);
    WorkDirectory directory;
    WorkDirectory::Write("data/init.txt", file);
    DisplaySettings = DisplaySettingsRecord{};

    testing::internal::CaptureStderr();
    ReadSettings();
    std::string diagnostic = testing::internal::GetCapturedStderr();

    if (expected.empty()) {
      EXPECT_EQ(diagnostic, "");
    } else {
      EXPECT_NE(diagnostic.find(expected), std::string::npos) << diagnostic;
      EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
    }
  }
  EXPECT_EQ(DisplaySettings.width, 800);
}

struct Line {
  std::string key;
  std::string value;
};

struct LineCase {
  const char *name;
  std::string file;
  std::vector<Line> lines;
};

TEST(ReadSettingLine, ReadsEachLineWhole) {
  const std::string k99(99, 'k');
  const std::string k5000(5000, 'k');
  const std::vector<LineCase> cases = {
      {"empty file", "", {}},
      {"empty line", "\n", {{"", ""}}},
      {"end of file without line feed", "a=b", {{"a", "b"}}},
      {"line feed ends a line", "a=1\nb=2\n", {{"a", "1"}, {"b", "2"}}},
      {"99 characters and the line feed are one line", k99 + "\nx=1\n", {{k99, ""}, {"x", "1"}}},
      {"a long line is one line", k5000 + "=5\nx=1\n", {{k5000, "5"}, {"x", "1"}}},
      {"a long comment is one line", "/" + k5000 + "=5\nx=1\n", {{"", ""}, {"x", "1"}}},
      {"spaces and tabs dropped, CR kept", " k e y\t= v a l\r\n", {{"key", "val\r"}}},
      {"slash ends the walk", "k=v/w=x\n/y=z\n", {{"k", "v"}, {"", ""}}},
      {"first equals sign splits", "=a=b=\n", {{"", "ab"}}},
      // A NUL ends the useful part; the bytes after it up to the line feed are consumed with it.
      {"NUL inside a line", "ab\0cd=1\nx=2\n"s, {{"ab", ""}, {"x", "2"}}},
      {"NUL after the equals sign",
       "k=1\0"
       "2\n"s,
       {{"k", "1"}}},
      {"NUL alone", "\0\n"s, {{"", ""}}},
  };
  for (const LineCase &row : cases) {
    SCOPED_TRACE(row.name);
    std::size_t at = 0;
    std::string key;
    std::string value;
    for (const Line &expected : row.lines) {
      ASSERT_TRUE(ReadSettingLine(row.file, at, key, value));
      EXPECT_EQ(key, expected.key);
      EXPECT_EQ(value, expected.value);
    }
    EXPECT_EQ(at, row.file.size());
    key = "j";
    value = "j";
    EXPECT_FALSE(ReadSettingLine(row.file, at, key, value));
    EXPECT_EQ(key, "");
    EXPECT_EQ(value, "");
  }
}

// Lines that set nothing are named, one line each on standard error, with the file's line number;
// the settings stay as the rules give them. A line is quoted only when it reads as a slip of a
// setting; any other text is named by its number alone, so that no other file linked in place of
// the settings is printed. Blank and comment lines are not worth a word; a file with NUL bytes
// (UTF-16) gets one word, however many lines hold them. Three lines are named, the rest counted. A
// UTF-8 byte-order mark is no part of the first key.
TEST(ReadSettings, NamesTheLinesThatSetNothing) {
  const std::string kKeys = " (the keys are width, height, colorbit and fullscreen)";
  const struct {
    const char *name;
    std::string file;
    int width;
    std::vector<std::string> said; // Each line of standard error, without "korvale: ".
  } cases[] = {
      {"misspelt key",
       "height=700\n\nwidth=640\nwidht=320\n",
       640,
       {"data/init.txt:4: \"widht=320\" sets nothing"}},
      {"no equals sign, CR LF",
       "width=640\r\nwidth 320\r\n",
       640,
       {"data/init.txt:2: \"width 320\" sets nothing"}},
      {"slip with a comment, shown up to the comment",
       "widht = 800   // mine\nFullScren=n\n",
       800,
       {"data/init.txt:1: \"widht = 800\" sets nothing", "data/init.txt:2: \"FullScren=n\" sets nothing"}},
      {"empty key", "=640\n", 800, {"data/init.txt:1: sets nothing" + kKeys}},
      {"text of some other file",
       "PASSWORD=hunter2\nroot:x:0:0:root:/root:/bin/sh\nexport PATH=/usr/bin\n",
       800,
       {"data/init.txt:1: sets nothing" + kKeys, "data/init.txt:2: sets nothing" + kKeys,
        "data/init.txt:3: sets nothing" + kKeys}},
      {"the first three named, the rest counted",
       "a\nb\nwidth=640\nwidht=1\nc\nd\n",
       640,
       {"data/init.txt:1: sets nothing" + kKeys, "data/init.txt:2: sets nothing" + kKeys,
        "data/init.txt:4: \"widht=1\" sets nothing", "data/init.txt: 2 more lines set nothing"}},
      {"blank and comment lines are quiet", "\n  \t\r\n// width=1\n  / x\nwidth=640 / the width\n", 640, {}},
      {"a known key with a value of no effect is quiet", "fullscreen=x\nwidth=\n", 800, {}},
      {"control bytes are not shown",
       "wi\x01"
       "dth=1\n",
       800,
       {"data/init.txt:1: sets nothing" + kKeys}},
      {"byte-order mark skipped", "\xEF\xBB\xBFwidth=640\n", 640, {}},
      {"byte-order mark only at the start",
       "width=640\n\xEF\xBB\xBFwidth=320\n",
       640,
       {"data/init.txt:2: sets nothing" + kKeys}},
      {"UTF-16 text",
       "\xFF\xFEw\0=\0001\0\n\0w\0=\0002\0\n\0"s,
       800,
       {"data/init.txt:1: holds NUL bytes (UTF-16 text?); only single-byte text is read"}},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    WorkDirectory directory;
    WorkDirectory::Write("data/init.txt", row.file);
    DisplaySettings = DisplaySettingsRecord{};

    testing::internal::CaptureStderr();
    ReadSettings();
    const std::string diagnostic = testing::internal::GetCapturedStderr();

    EXPECT_EQ(DisplaySettings.width, row.width);
    std::string expected;
    for (const std::string &line : row.said)
      expected += "korvale: " + line + "\n";
    EXPECT_EQ(diagnostic, expected);
  }
}

// A megabyte of junk, or someone else's file of secrets linked in place of the settings: four lines
// at most, none of them showing the file.
TEST(ReadSettings, JunkFileGivesAFewLinesAndShowsNothingOfIt) {
  std::string junk;
  while (junk.size() < 1000000)
    junk += "TOKEN_" + std::to_string(junk.size()) + "=secret\n";
  WorkDirectory directory;
  WorkDirectory::Write("data/init.txt", junk);
  DisplaySettings = DisplaySettingsRecord{};

  testing::internal::CaptureStderr();
  ReadSettings();
  const std::string diagnostic = testing::internal::GetCapturedStderr();

  EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 4) << diagnostic;
  EXPECT_EQ(diagnostic.find("secret"), std::string::npos) << diagnostic;
  EXPECT_EQ(diagnostic.find("TOKEN"), std::string::npos) << diagnostic;
  EXPECT_NE(diagnostic.find(" more lines set nothing\n"), std::string::npos) << diagnostic;
  EXPECT_EQ(DisplaySettings.width, 800);
}

#ifndef _WIN32
// data/init.txt linked to the user's own file (as the installed launcher links it): the messages
// name that file, not the link; a link by a relative path keeps the name data/init.txt.
TEST(ReadSettings, MessagesNameTheFileTheSettingsLinkTo) {
  WorkDirectory directory;
  WorkDirectory::Write("mine/init.txt", "width=640\nwidht = 800\nwidth=0x1\n" + std::string(1 << 20, '/'));
  WorkDirectory::Write("mine/small.txt", "width=640\nwidht = 800\n");
  const std::string mine = std::filesystem::absolute("mine").string();
  const struct {
    const char *name;
    std::string target;
    std::string said;
  } cases[] = {
      {"absolute link", mine + "/small.txt",
       "korvale: " + mine + "/small.txt:2: \"widht = 800\" sets nothing\n"},
      {"absolute link, too large", mine + "/init.txt",
       "korvale: " + mine + "/init.txt: larger than 1048576 bytes; using the built-in settings\n"},
      {"relative link", "../mine/small.txt", "korvale: data/init.txt:2: \"widht = 800\" sets nothing\n"},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    WorkDirectory::Remove("data/init.txt");
    std::filesystem::create_symlink(row.target, "data/init.txt");
    DisplaySettings = DisplaySettingsRecord{};
    testing::internal::CaptureStderr();
    ReadSettings();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.said);
  }
}
#endif

// A file larger than any settings file, or one that streams without end, is read no further than
// the limit and treated as an unreadable file: the built-in values, the question, one line that
// says why, and all of it at once.
TEST(ReadSettings, FileOverTheLimitOrUnreadableGivesTheBuiltInValuesAndTheQuestion) {
  std::vector<std::pair<const char *, std::function<void()>>> cases = {
      {"one byte over 1 MiB",
       [] { WorkDirectory::Write("data/init.txt", "width=640\n" + std::string(1 << 20, '/')); }},
#ifndef _WIN32
      // Regular files of size 0 that yield data: 256 GiB of page map, and a read error at once.
      {"/proc/self/pagemap",
       [] {
         std::filesystem::create_directory("data");
         std::filesystem::create_symlink("/proc/self/pagemap", "data/init.txt");
       }},
      {"/proc/self/mem",
       [] {
         std::filesystem::create_directory("data");
         std::filesystem::create_symlink("/proc/self/mem", "data/init.txt");
       }},
#endif
  };
  for (const auto &[name, make] : cases) {
    SCOPED_TRACE(name);
    WorkDirectory directory;
    make();
    DisplaySettings = DisplaySettingsRecord{};

    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    const bool ask = ReadSettings();
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_TRUE(ask);
    EXPECT_EQ(DisplaySettings.width, 800);
    EXPECT_EQ(DisplaySettings.height, 600);
    EXPECT_TRUE(DisplaySettings.fullscreen);
    EXPECT_LT(took, 1.0);
    // The /proc files are linked in, and named by the link's target.
    const std::string named = std::string(name).rfind("/proc/", 0) == 0 ? name : "data/init.txt";
    EXPECT_EQ(diagnostic.rfind("korvale: " + named + ": ", 0), 0u) << diagnostic;
    EXPECT_NE(diagnostic.find("; using the built-in settings\n"), std::string::npos) << diagnostic;
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
  }
}

// Exactly at the limit is still a settings file.
TEST(ReadSettings, FileAtTheLimitIsRead) {
  WorkDirectory directory;
  const std::string line = "width=640\n";
  WorkDirectory::Write("data/init.txt", line + std::string((1 << 20) - line.size(), '\n'));
  DisplaySettings = DisplaySettingsRecord{};
  EXPECT_FALSE(ReadSettings());
  EXPECT_EQ(DisplaySettings.width, 640);
}

} // namespace
