// The BMP reader on files that the tests write: every header form and pixel depth it must decode,
// checked pixel by pixel and row by row, and damaged files that must give nothing. Both builds use
// this one reader; the same table runs on Linux and, in the Windows test build, under Wine, so the
// two programs give every file the same verdict.
#include "formats/bitmap_reader.h"
#include "run_length_bitmaps.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r, g, b;
};

// Every channel differs from the others, so a swapped channel or a shifted byte shows.
const Rgb kMixedColours[8] = {{0x12, 0x34, 0x56}, {0xFE, 0x01, 0x80}, {0x00, 0xC8, 0x7F}, {0xA5, 0x5A, 0x0F},
                              {0xFF, 0xFF, 0xFE}, {0x01, 0x02, 0x03}, {0x9C, 0x40, 0xE1}, {0x33, 0x00, 0xCC}};
// Five-bit channels expand without rounding questions only at their ends.
const Rgb kExtremeColours[8] = {{0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF},
                                {0xFF, 0xFF, 0x00}, {0x00, 0xFF, 0xFF}, {0xFF, 0x00, 0xFF},
                                {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}};

// Rows end on a 4-byte boundary; the filler is not zero, so a reader that takes it for a pixel fails.
constexpr std::uint8_t kPadByte = 0xCD;

enum class Coding {
  Plain,     // the default channel layout of the depth
  BitFields, // masks after the header: 16 bits as 5-6-5, 32 bits with red in the lowest byte
  Rle8,      // runs of one palette index per row
};

struct Form {
  const char *name;
  int headerSize; // 12 (core), 40 (info), 108 (version 4)
  int bitCount;   // 1, 4, 8 with a palette; 16, 24, 32 direct
  Coding coding;
  bool topDown;
  int width;
  int height;
};

int ColourCount(const Form &form) { return form.bitCount == 1 ? 2 : 8; }

const Rgb *ColoursOf(const Form &form) { return form.bitCount == 16 ? kExtremeColours : kMixedColours; }

// The colour index of a pixel; y counts from the top of the picture.
int IndexAt(const Form &form, int x, int y) {
  // Runs of two give the run-length coding something to do.
  if (form.coding == Coding::Rle8)
    return (x / 2 + y) % ColourCount(form);
  return (x + 3 * y) % ColourCount(form);
}

void Put16(Bytes &out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes &out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

int StoredRowBytes(const Form &form) { return (form.width * form.bitCount + 7) / 8; }
int PaddedRowBytes(const Form &form) { return (StoredRowBytes(form) + 3) / 4 * 4; }

Bytes EncodeRow(const Form &form, int y) {
  Bytes row;
  const Rgb *colours = ColoursOf(form);
  if (form.bitCount <= 8) {
    int bits = 0;
    int filled = 0;
    for (int x = 0; x < form.width; ++x) {
      bits = (bits << form.bitCount) | IndexAt(form, x, y);
      filled += form.bitCount;
      if (filled == 8) {
        row.push_back(bits);
        bits = filled = 0;
      }
    }
    if (filled > 0)
      row.push_back(bits << (8 - filled));
  } else {
    for (int x = 0; x < form.width; ++x) {
      const Rgb c = colours[IndexAt(form, x, y)];
      if (form.bitCount == 16 && form.coding == Coding::BitFields) {
        Put16(row, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
      } else if (form.bitCount == 16) {
        Put16(row, (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
      } else if (form.coding == Coding::BitFields) {
        row.insert(row.end(), {c.r, c.g, c.b, 0});
      } else {
        row.insert(row.end(), {c.b, c.g, c.r});
        if (form.bitCount == 32)
          row.push_back(0);
      }
    }
  }
  row.resize(PaddedRowBytes(form), kPadByte);
  return row;
}

// Each row as (count, index) runs, closed by an end-of-line escape; an end-of-bitmap escape follows
// the last row.
Bytes EncodeRle8Row(const Form &form, int y) {
  Bytes row;
  for (int x = 0; x < form.width;) {
    int run = 1;
    while (x + run < form.width && IndexAt(form, x + run, y) == IndexAt(form, x, y))
      ++run;
    row.insert(row.end(), {static_cast<std::uint8_t>(run), static_cast<std::uint8_t>(IndexAt(form, x, y))});
    x += run;
  }
  row.insert(row.end(), {0, 0});
  return row;
}

Bytes EncodePixels(const Form &form) {
  Bytes out;
  for (int stored = 0; stored < form.height; ++stored) {
    const int y = form.topDown ? stored : form.height - 1 - stored;
    const Bytes row = form.coding == Coding::Rle8 ? EncodeRle8Row(form, y) : EncodeRow(form, y);
    out.insert(out.end(), row.begin(), row.end());
  }
  if (form.coding == Coding::Rle8)
    out.insert(out.end(), {0, 1});
  return out;
}

Bytes Masks(const Form &form) {
  Bytes out;
  if (form.coding != Coding::BitFields)
    return out;
  if (form.bitCount == 16) {
    for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu})
      Put32(out, mask);
  } else {
    for (std::uint32_t mask : {0x000000FFu, 0x0000FF00u, 0x00FF0000u})
      Put32(out, mask);
  }
  return out;
}

std::uint32_t CompressionOf(const Form &form) {
  switch (form.coding) {
  case Coding::Plain:
    return 0;
  case Coding::Rle8:
    return 1;
  case Coding::BitFields:
    return 3;
  }
  return 0;
}

int PaletteEntryBytes(const Form &form) { return form.headerSize == 12 ? 3 : 4; }
int PaletteBytes(const Form &form) {
  return form.bitCount <= 8 ? ColourCount(form) * PaletteEntryBytes(form) : 0;
}
int PixelOffset(const Form &form) {
  return 14 + form.headerSize + PaletteBytes(form) + static_cast<int>(Masks(form).size());
}

// Byte offsets of fields that the damaged files change.
constexpr int kHeaderSizeAt = 14;
constexpr int kWidthAt = 18;
constexpr int kHeightAt = 22;
constexpr int kBitCountAt = 28;
constexpr int kCompressionAt = 30;
constexpr int kColoursUsedAt = 46;
constexpr int kPixelOffsetAt = 10;

Bytes Encode(const Form &form) {
  Bytes out = {'B', 'M'};
  const Bytes pixels = EncodePixels(form);
  const int imageBytes = static_cast<int>(pixels.size());
  Put32(out, PixelOffset(form) + imageBytes);
  Put32(out, 0);
  Put32(out, PixelOffset(form));
  Put32(out, form.headerSize);
  if (form.headerSize == 12) {
    Put16(out, form.width);
    Put16(out, form.height);
    Put16(out, 1);
    Put16(out, form.bitCount);
  } else {
    Put32(out, form.width);
    Put32(out, form.topDown ? -form.height : form.height);
    Put16(out, 1);
    Put16(out, form.bitCount);
    Put32(out, CompressionOf(form));
    Put32(out, imageBytes);
    Put32(out, 2835); // 72 dots per inch
    Put32(out, 2835);
    Put32(out, form.bitCount <= 8 ? ColourCount(form) : 0);
    Put32(out, 0);
    out.resize(14 + form.headerSize, 0);
  }
  const Bytes masks = Masks(form);
  out.insert(out.end(), masks.begin(), masks.end());
  if (form.bitCount <= 8) {
    for (int i = 0; i < ColourCount(form); ++i) {
      const Rgb c = kMixedColours[i];
      out.insert(out.end(), {c.b, c.g, c.r});
      if (PaletteEntryBytes(form) == 4)
        out.push_back(0);
    }
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// What the reader must deliver: red, green, blue, bottom row first, no gaps.
Bytes Expected(const Form &form) {
  Bytes out;
  for (int y = form.height - 1; y >= 0; --y)
    for (int x = 0; x < form.width; ++x) {
      const Rgb c = ColoursOf(form)[IndexAt(form, x, y)];
      out.insert(out.end(), {c.r, c.g, c.b});
    }
  return out;
}

// A file of its own per fixture: ctest runs the cases as parallel processes.
class TempFile {
public:
  explicit TempFile(const Bytes &contents) {
    std::string pattern = testing::TempDir() + "korvale_bitmap_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      ADD_FAILURE() << "cannot create " << pattern;
      return;
    }
    path_ = pattern;
    const bool written = contents.empty() ||
                         write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    close(fd);
    EXPECT_TRUE(written) << path_;
  }
  ~TempFile() {
    if (!path_.empty())
      std::remove(path_.c_str());
  }
  const char *Path() const { return path_.c_str(); }

private:
  std::string path_;
};

struct ReadResult {
  bool loaded = false;
  int width = 0;
  int height = 0;
  Bytes pixels;
};

ReadResult Read(const char *path) {
  ReadResult result;
  RgbImage *image = ReadBitmapImage(path);
  if (image == nullptr)
    return result;
  result.loaded = true;
  result.width = image->width;
  result.height = image->height;
  result.pixels.assign(image->pixels,
                       image->pixels + static_cast<std::size_t>(image->width) * image->height * 3);
  std::free(image->pixels);
  std::free(image);
  return result;
}

ReadResult ReadBytes(const Bytes &contents) {
  TempFile file(contents);
  return Read(file.Path());
}

// Odd widths leave 1 to 3 filler bytes at the end of each row for most depths.
const Form kForms[] = {
    {"Info24BottomUp", 40, 24, Coding::Plain, false, 3, 4},
    {"Info24TopDown", 40, 24, Coding::Plain, true, 3, 4},
    {"Info24Width1", 40, 24, Coding::Plain, false, 1, 3},
    {"Info24Width5", 40, 24, Coding::Plain, false, 5, 2},
    {"Info32", 40, 32, Coding::Plain, false, 3, 3},
    {"Info32TopDown", 40, 32, Coding::Plain, true, 2, 3},
    {"Info32BitFields", 40, 32, Coding::BitFields, false, 3, 2},
    {"Info16", 40, 16, Coding::Plain, false, 3, 2},
    {"Info16BitFields565", 40, 16, Coding::BitFields, false, 3, 2},
    {"Info8Palette", 40, 8, Coding::Plain, false, 5, 3},
    {"Info8PaletteTopDown", 40, 8, Coding::Plain, true, 5, 3},
    {"Info8Rle", 40, 8, Coding::Rle8, false, 7, 3},
    {"Info4Palette", 40, 4, Coding::Plain, false, 3, 3},
    {"Info1Palette", 40, 1, Coding::Plain, false, 11, 2},
    {"Core24", 12, 24, Coding::Plain, false, 3, 4},
    {"Core8Palette", 12, 8, Coding::Plain, false, 7, 2},
    {"Core1Palette", 12, 1, Coding::Plain, false, 9, 3},
    {"Version4Header24", 108, 24, Coding::Plain, false, 3, 2},
};

template <typename Case> std::string CaseName(const testing::TestParamInfo<Case> &test) {
  return test.param.name;
}

class ReadableForm : public testing::TestWithParam<Form> {};

TEST_P(ReadableForm, GivesEveryPixelBottomRowFirst) {
  const Form &form = GetParam();
  const ReadResult result = ReadBytes(Encode(form));
  ASSERT_TRUE(result.loaded);
  EXPECT_EQ(result.width, form.width);
  EXPECT_EQ(result.height, form.height);
  EXPECT_EQ(result.pixels, Expected(form));
}

// The fuzzer reads from memory; that path must give what the file gives.
TEST_P(ReadableForm, FromMemoryAsFromTheFile) {
  const Form &form = GetParam();
  const Bytes bytes = Encode(form);
  RgbImage *image = DecodeBitmapImage(bytes.data(), bytes.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, form.width);
  EXPECT_EQ(image->height, form.height);
  EXPECT_EQ(Bytes(image->pixels, image->pixels + std::size_t(image->width) * image->height * 3),
            Expected(form));
  std::free(image->pixels);
  std::free(image);
}

// A file cut anywhere must not crash the reader, and must never give a wrong picture. An
// uncompressed file cut before its last pixel byte gives nothing; a cut run-length file may give the
// rows it still holds.
TEST_P(ReadableForm, SurvivesEveryCut) {
  const Form &form = GetParam();
  const Bytes whole = Encode(form);
  const std::size_t lastPixelEnd = PixelOffset(form) +
                                   static_cast<std::size_t>(PaddedRowBytes(form)) * (form.height - 1) +
                                   StoredRowBytes(form);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const ReadResult result = ReadBytes(Bytes(whole.begin(), whole.begin() + length));
    if (form.coding == Coding::Rle8) {
      EXPECT_TRUE(!result.loaded || result.pixels.size() == Expected(form).size()) << "cut at " << length;
    } else if (length < lastPixelEnd) {
      EXPECT_FALSE(result.loaded) << "cut at " << length;
    } else if (result.loaded) {
      EXPECT_EQ(result.pixels, Expected(form)) << "cut at " << length;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BitmapReader, ReadableForm, testing::ValuesIn(kForms), CaseName<Form>);

void Set16(Bytes &bytes, int at, std::uint32_t v) {
  bytes[at] = v & 0xFF;
  bytes[at + 1] = (v >> 8) & 0xFF;
}
void Set32(Bytes &bytes, int at, std::uint32_t v) {
  Set16(bytes, at, v & 0xFFFF);
  Set16(bytes, at + 2, v >> 16);
}

struct Damage {
  const char *name;
  Form base;
  Bytes (*apply)(Bytes);
};

constexpr Form kInfo24 = {"", 40, 24, Coding::Plain, false, 3, 4};
constexpr Form kInfo8 = {"", 40, 8, Coding::Plain, false, 5, 3};
constexpr Form kCore24 = {"", 12, 24, Coding::Plain, false, 3, 4};
constexpr Form kRle8 = {"", 40, 8, Coding::Rle8, false, 7, 3};
constexpr Form kInfo32BitFields = {"", 40, 32, Coding::BitFields, false, 3, 2};
constexpr Form kInfo16BitFields = {"", 40, 16, Coding::BitFields, false, 3, 2};

const Damage kDamages[] = {
    {"Empty", kInfo24, [](Bytes) { return Bytes{}; }},
    {"MagicOnly", kInfo24, [](Bytes b) { return Bytes(b.begin(), b.begin() + 2); }},
    {"CutInFileHeader", kInfo24, [](Bytes b) { return Bytes(b.begin(), b.begin() + 10); }},
    {"CutInInfoHeader", kInfo24, [](Bytes b) { return Bytes(b.begin(), b.begin() + 30); }},
    {"HeadersWithoutPixels", kInfo24, [](Bytes b) { return Bytes(b.begin(), b.begin() + 54); }},
    {"CutInPalette", kInfo8, [](Bytes b) { return Bytes(b.begin(), b.begin() + 60); }},
    {"NotBmpMagic", kInfo24,
     [](Bytes b) {
       b[0] = 'P';
       return b;
     }},
    {"HeaderSize20", kInfo24,
     [](Bytes b) {
       Set32(b, kHeaderSizeAt, 20);
       return b;
     }},
    {"HeaderSize64Os2", kInfo24,
     [](Bytes b) {
       Set32(b, kHeaderSizeAt, 64);
       return b;
     }},
    {"HeaderSizeHuge", kInfo24,
     [](Bytes b) {
       Set32(b, kHeaderSizeAt, 0xFFFFFFF0u);
       return b;
     }},
    {"WidthZero", kInfo24,
     [](Bytes b) {
       Set32(b, kWidthAt, 0);
       return b;
     }},
    {"WidthNegative", kInfo24,
     [](Bytes b) {
       Set32(b, kWidthAt, static_cast<std::uint32_t>(-3));
       return b;
     }},
    {"HeightZero", kInfo24,
     [](Bytes b) {
       Set32(b, kHeightAt, 0);
       return b;
     }},
    {"HeightMostNegative", kInfo24,
     [](Bytes b) {
       Set32(b, kHeightAt, 0x80000000u);
       return b;
     }},
    {"WidthHuge", kInfo24,
     [](Bytes b) {
       Set32(b, kWidthAt, 0x7FFFFFFFu);
       return b;
     }},
    {"BothSidesAtTheCapTooManyPixels", kInfo24,
     [](Bytes b) {
       Set32(b, kWidthAt, 16384);
       Set32(b, kHeightAt, 16384);
       return b;
     }},
    {"CoreSidesAbsurd", kCore24,
     [](Bytes b) {
       Set16(b, kWidthAt, 0xFFFF);
       Set16(b, kWidthAt + 2, 0xFFFF);
       return b;
     }},
    {"CoreWidthZero", kCore24,
     [](Bytes b) {
       Set16(b, kWidthAt, 0);
       return b;
     }},
    {"BitCount7", kInfo24,
     [](Bytes b) {
       Set16(b, kBitCountAt, 7);
       return b;
     }},
    {"BitCount0", kInfo24,
     [](Bytes b) {
       Set16(b, kBitCountAt, 0);
       return b;
     }},
    {"CompressionJpeg", kInfo24,
     [](Bytes b) {
       Set32(b, kCompressionAt, 4);
       return b;
     }},
    {"CompressionPng", kInfo24,
     [](Bytes b) {
       Set32(b, kCompressionAt, 5);
       return b;
     }},
    {"CompressionAlphaBitFields", kInfo24,
     [](Bytes b) {
       Set32(b, kCompressionAt, 6);
       return b;
     }},
    {"CompressionUnknown", kInfo24,
     [](Bytes b) {
       Set32(b, kCompressionAt, 99);
       return b;
     }},
    {"PixelsBeyondTheEnd", kInfo24,
     [](Bytes b) {
       Set32(b, kPixelOffsetAt, 0x10000000u);
       return b;
     }},
    // The files on which the two builds' readers used to disagree, now refused by both.
    {"TwoBitsAPixel", kInfo8,
     [](Bytes b) {
       Set16(b, kBitCountAt, 2);
       return b;
     }},
    {"BitFieldsAt24Bits", kInfo24,
     [](Bytes b) {
       Set32(b, kCompressionAt, 3);
       return b;
     }},
    {"Rle4CodingAt24Bits", kInfo24,
     [](Bytes b) {
       Set32(b, kCompressionAt, 2);
       return b;
     }},
    {"Rle8RunPastTheRow", kRle8,
     [](Bytes b) {
       b[PixelOffset(kRle8)] = 200;
       return b;
     }},
    {"Rle8DeltaFarPastThePicture", kRle8,
     [](Bytes b) {
       b.insert(b.begin() + PixelOffset(kRle8), {0, 2, 200, 200});
       return b;
     }},
    {"Rle8TopDown", kRle8,
     [](Bytes b) {
       Set32(b, kHeightAt, static_cast<std::uint32_t>(-kRle8.height));
       return b;
     }},
    {"AllOnesMasksAt32Bits", kInfo32BitFields,
     [](Bytes b) {
       for (int channel = 0; channel < 3; ++channel)
         Set32(b, 14 + 40 + 4 * channel, 0xFFFFFFFFu);
       return b;
     }},
    {"OverlappingMasksAt16Bits", kInfo16BitFields,
     [](Bytes b) {
       Set32(b, 14 + 40 + 4, 0x0FE0);
       return b;
     }},
    // Headers that claim more than the file holds.
    {"Claims8192By8192In54Bytes", kInfo24,
     [](Bytes b) {
       b.resize(54);
       Set32(b, kWidthAt, 8192);
       Set32(b, kHeightAt, 8192);
       return b;
     }},
    // A file cut after its first row: the codes stop before the last row without an end code.
    {"Rle8CodesStopBeforeTheLastRow", kRle8,
     [](Bytes b) {
       b.resize(PixelOffset(kRle8) + EncodeRle8Row(kRle8, kRle8.height - 1).size());
       return b;
     }},
    {"Rle8CodesLongerThanAnyCoderWrites", kRle8,
     [](Bytes b) {
       // Deltas of nothing, far more of them than the picture could need.
       Bytes nothing;
       for (int i = 0; i < 200; ++i)
         nothing.insert(nothing.end(), {0, 2, 0, 0});
       b.insert(b.begin() + PixelOffset(kRle8), nothing.begin(), nothing.end());
       return b;
     }},
    // The palette shrinks to two entries while the pixels still use indices up to 7.
    {"PaletteIndexOutOfRange", kInfo8,
     [](Bytes b) {
       Set32(b, kColoursUsedAt, 2);
       return b;
     }},
};

class DamagedFile : public testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, GivesNothing) {
  const Damage &damage = GetParam();
  ASSERT_TRUE(ReadBytes(Encode(damage.base)).loaded) << "the undamaged file must load";
  EXPECT_FALSE(ReadBytes(damage.apply(Encode(damage.base))).loaded);
}

INSTANTIATE_TEST_SUITE_P(BitmapReader, DamagedFile, testing::ValuesIn(kDamages), CaseName<Damage>);

// Flaws that leave the picture well defined: the palette count is clamped, and the size field and
// what follows the pixels are ignored.
const Damage kHarmlessFlaws[] = {
    {"MorePaletteEntriesThanTheDepthAllows", kInfo8,
     [](Bytes b) {
       Set32(b, kColoursUsedAt, 300);
       return b;
     }},
    {"PaletteCountHuge", kInfo8,
     [](Bytes b) {
       Set32(b, kColoursUsedAt, 0xFFFFFFFFu);
       return b;
     }},
    {"FileSizeFieldWrong", kInfo24,
     [](Bytes b) {
       Set32(b, 2, 7);
       return b;
     }},
    {"TrailingBytes", kInfo24,
     [](Bytes b) {
       b.resize(b.size() + 100, 0xEE);
       return b;
     }},
};

class HarmlessFlaw : public testing::TestWithParam<Damage> {};

TEST_P(HarmlessFlaw, GivesTheTruePicture) {
  const Damage &flaw = GetParam();
  const ReadResult result = ReadBytes(flaw.apply(Encode(flaw.base)));
  ASSERT_TRUE(result.loaded);
  EXPECT_EQ(result.pixels, Expected(flaw.base));
}

INSTANTIATE_TEST_SUITE_P(BitmapReader, HarmlessFlaw, testing::ValuesIn(kHarmlessFlaws), CaseName<Damage>);

// Run-length files as their writers end them, and as no writer could: the codes are given as
// written, the picture as the palette indices of its rows, bottom row first ("" when refused).
struct RunLengthCase {
  const char *name;
  int bitCount; // 8 or 4.
  int width;
  int height;
  Bytes codes;
  std::vector<std::string> rows;
};

const RunLengthCase kRunLengthCases[] = {
    // Rows that end with an end of line and no end-of-picture code: the toolbar pictures of an old
    // program read this way (11 x 11 and 32 x 32 at 4 bits).
    {"Rle8RowsEndWithEndOfLineNoEndCode", 8, 3, 2, {3, 1, 0, 0, 2, 2, 1, 3, 0, 0}, {"111", "223"}},
    {"Rle4RowsEndWithEndOfLineNoEndCode",
     4,
     5,
     3,
     {5, 0x12, 0, 0, 3, 0x34, 0, 0, 5, 0x56, 0, 0},
     {"12121", "34300", "56565"}},
    // One end of line more after the last row, where the end code belongs.
    {"Rle8TrailingEndOfLine", 8, 3, 2, {3, 1, 0, 0, 3, 2, 0, 0, 0, 0}, {"111", "222"}},
    {"Rle4TrailingEndOfLine", 4, 5, 2, {5, 0x12, 0, 0, 5, 0x77, 0, 0, 0, 0}, {"12121", "77777"}},
    // The codes simply stop after the last row's pixels.
    {"Rle8NoCodeAfterTheLastRow", 8, 3, 2, {3, 1, 0, 0, 3, 2}, {"111", "222"}},
    {"Rle4NoCodeAfterTheLastRow", 4, 5, 2, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 2, 0x66}, {"12345", "66000"}},
    // What follows the end of line after the last row is not read.
    {"Rle8CodesAfterTheEndOfLineAfterTheLastRow", 8, 3, 2, {3, 1, 0, 0, 3, 2, 0, 0, 3, 5}, {"111", "222"}},
    // An end code before the last row, and a delta: the pixels skipped keep palette entry 0.
    {"Rle8EndCodeEarly", 8, 3, 2, {2, 5, 0, 1}, {"550", "000"}},
    {"Rle8DeltaThenRun", 8, 3, 2, {0, 2, 1, 1, 1, 4, 0, 1}, {"000", "040"}},
    // Refused: the codes stop before the last row (a cut file), a run or a delta paints off the
    // picture, a stretch is cut short.
    {"Rle8CodesStopBeforeTheLastRow", 8, 3, 3, {3, 1, 0, 0}, {}},
    {"Rle8RunPastTheRowEnd", 8, 3, 2, {4, 1, 0, 1}, {}},
    {"Rle4DeltaOffThePictureThenRun", 4, 5, 3, {0, 2, 5, 0, 1, 0x11, 0, 1}, {}},
    {"Rle8DeltaPastTheLastRowThenRun", 8, 3, 2, {0, 2, 0, 2, 1, 1}, {}},
    {"Rle8StretchCutShort", 8, 3, 2, {3, 1, 0, 0, 0, 3, 1, 2}, {}},
};

class RunLength : public testing::TestWithParam<RunLengthCase> {};

TEST_P(RunLength, GivesThePixelsTheCodesPaint) {
  const RunLengthCase &c = GetParam();
  const ReadResult result = ReadBytes(run_length::File(c.width, c.height, c.bitCount, c.codes));
  if (c.rows.empty()) {
    EXPECT_FALSE(result.loaded);
    return;
  }
  ASSERT_TRUE(result.loaded);
  Bytes expected;
  for (const std::string &row : c.rows)
    for (const char index : row) {
      const std::array<std::uint8_t, 3> colour = run_length::PaletteColour(index - '0');
      expected.insert(expected.end(), colour.begin(), colour.end());
    }
  EXPECT_EQ(result.width, c.width);
  EXPECT_EQ(result.height, c.height);
  EXPECT_EQ(result.pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(BitmapReader, RunLength, testing::ValuesIn(kRunLengthCases),
                         CaseName<RunLengthCase>);

TEST(BitmapReader, GivesNothingForPathsWithoutAFile) {
  const std::string directory = testing::TempDir();
  for (const char *path :
       {static_cast<const char *>(nullptr), "", "/nonexistent/korvale/x.bmp", directory.c_str()})
    EXPECT_FALSE(Read(path).loaded) << (path ? path : "null");
}

#ifndef _WIN32 // Windows has no FIFOs in its file system.
// A FIFO in place of the image used to block the open for good; like any file that is no regular
// file it now gives nothing at once, with one line on standard error that says why.
TEST(BitmapReader, GivesNothingForAFifoAndSaysSo) {
  const TemporaryDirectory directory("korvale-fifo-test");
  ASSERT_FALSE(directory.Path().empty());
  const std::string path = (directory.Path() / "image.bmp").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Read(path.c_str()).loaded);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "korvale: " + path + ": not a regular file (a FIFO)\n");
}
#endif

TEST(BitmapReader, GivesNothingForNoBytes) {
  const std::uint8_t none = 0;
  EXPECT_EQ(DecodeBitmapImage(nullptr, 0), nullptr);
  EXPECT_EQ(DecodeBitmapImage(&none, 0), nullptr);
}

} // namespace
