// The reader of data/init.txt on files the tests write: what each kind of line does to the display
// settings and to the full-screen question, and how the file is cut into pieces.
#include "app/settings.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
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

// A 99-character piece that ends inside a number: "width=", 90 spaces, "102"; the "4" that follows
// is the next piece, a key with no equals sign.
const std::string kNumberCutAt99 = "width=" + std::string(90, ' ') + "1024\n";
// A comment of 99 characters; the rest of the line is read as a line of its own.
const std::string kCommentCutAt99 = "/" + std::string(98, 'x') + "width=640\n";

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
      {"piece of 99 characters cut inside a number", kNumberCutAt99, 102, 600, 16, true, false},
      {"rest of a long comment is a line", kCommentCutAt99, 640, 600, 16, true, false},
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
    ScratchDirectory directory;
    if (row.file)
      ScratchDirectory::Write("data/init.txt", *row.file);
    DisplaySettings = DisplaySettingsRecord{};

    bool ask = ReadSettings();

    EXPECT_EQ(DisplaySettings.width, row.width);
    EXPECT_EQ(DisplaySettings.height, row.height);
    EXPECT_EQ(DisplaySettings.colorBits, row.colorBits);
    EXPECT_EQ(DisplaySettings.fullscreen, row.fullscreen);
    EXPECT_EQ(ask, row.ask);
  }
}

struct Piece {
  std::string line; // As a C string: up to its first NUL.
  std::string key;
  std::string value;
};

struct PieceCase {
  const char *name;
  std::string file;
  std::vector<Piece> pieces;
};

std::FILE *FileWith(const std::string &bytes) {
  std::FILE *file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

TEST(ReadSettingLine, CutsTheFileIntoPieces) {
  const std::string k98(98, 'k');
  const std::string k99(99, 'k');
  const std::vector<PieceCase> cases = {
      {"empty file", "", {}},
      {"empty line", "\n", {{"\n", "", ""}}},
      {"end of file without line feed", "a=b", {{"a=b", "a", "b"}}},
      {"line feed ends a piece", "a=1\nb=2\n", {{"a=1\n", "a", "1"}, {"b=2\n", "b", "2"}}},
      {"98 characters and the line feed are one piece",
       k98 + "\nx=1\n",
       {{k98 + "\n", k98, ""}, {"x=1\n", "x", "1"}}},
      {"99 characters leave the line feed for the next piece", k99 + "\n", {{k99, k99, ""}, {"\n", "", ""}}},
      {"a longer line goes on in the next piece", k99 + "=5\n", {{k99, k99, ""}, {"=5\n", "", "5"}}},
      {"spaces and tabs dropped, CR kept", " k e y\t= v a l\r\n", {{" k e y\t= v a l\r\n", "key", "val\r"}}},
      {"slash ends the walk", "k=v/w=x\n/y=z\n", {{"k=v/w=x\n", "k", "v"}, {"/y=z\n", "", ""}}},
      {"first equals sign splits", "=a=b=\n", {{"=a=b=\n", "", "ab"}}},
      // A NUL does not end the piece in the file: the bytes after it up to the line feed are
      // consumed with it, and the next piece starts on the next line.
      {"NUL inside a piece", "ab\0cd=1\nx=2\n"s, {{"ab", "ab", ""}, {"x=2\n", "x", "2"}}},
      {"NUL after the equals sign",
       "k=1\0"
       "2\n"s,
       {{"k=1", "k", "1"}}},
      {"NUL alone", "\0\n"s, {{"", "", ""}}},
  };
  for (const PieceCase &row : cases) {
    SCOPED_TRACE(row.name);
    std::FILE *file = FileWith(row.file);
    char line[100];
    char key[100];
    char value[100];
    for (const Piece &expected : row.pieces) {
      ASSERT_TRUE(ReadSettingLine(line, file, key, value, 100));
      EXPECT_EQ(std::string(line), expected.line);
      EXPECT_EQ(std::string(key), expected.key);
      EXPECT_EQ(std::string(value), expected.value);
    }
    std::memset(line, 'j', sizeof line);
    EXPECT_FALSE(ReadSettingLine(line, file, key, value, 100));
    EXPECT_EQ(line[0], '\0');
    std::fclose(file);
  }
}

TEST(ReadSettingLine, ReadErrorEndsWithAnEmptyLine) {
  std::FILE *file = std::fopen("/dev/null", "wb");
  ASSERT_NE(file, nullptr);
  char line[100];
  char key[100];
  char value[100];
  std::memset(line, 'j', sizeof line);
  EXPECT_FALSE(ReadSettingLine(line, file, key, value, 100));
  EXPECT_EQ(line[0], '\0');
  std::fclose(file);
}

// Room for no character at all is nothing read, not an endless run of empty pieces.
TEST(ReadSettingLine, SizeOneReadsNothing) {
  std::FILE *file = FileWith("width=1024\n");
  char line[1];
  char key[1];
  char value[1];
  line[0] = 'j';
  EXPECT_FALSE(ReadSettingLine(line, file, key, value, 1));
  EXPECT_EQ(line[0], '\0');
  std::fclose(file);
}

} // namespace
