// FormatGeneral: the overlay's number text.
#include "scene/overlay.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

static_assert(sizeof numberText == 20, "the overlay formats into 20 characters");

std::string Format(double value, int n) {
  char text[20];
  return FormatGeneral(value, n, text);
}

struct Case {
  double value;
  int n;
  const char *text;
};

TEST(FormatGeneral, WritesTheTextOfEachCase) {
  const Case cases[] = {
      // The worked table.
      {60, 4, "60."},
      {59.94, 4, "59.94"},
      {123.456, 4, "123.5"},
      {999.96, 4, "1000."},
      {1000, 4, "1000"},
      {12345.6, 4, "1.235e+004"},
      {0.5, 4, "0.5"},
      {0.05, 4, "5.e-002"},
      {0, 4, "0."},
      {0, 8, "0."},
      {131072, 8, "131072."},
      {12345678, 8, "12345678"},
      {123456789, 8, "1.2345679e+008"},
      {7864320, 8, "7864320."},
      // Carries: the form comes from the exponent before rounding, the carry adds a digit.
      {9999.6, 4, "10000"},
      {9999.6, 8, "9999.6"},
      {0.0999996, 4, "1.e-001"},
      {0.0999996, 8, "9.99996e-002"},
      {99999.6, 4, "1.e+005"},
      {99999.6, 8, "99999.6"},
      {99999999.6, 8, "100000000"},
      {0.99996, 4, "1."},
      {9.9996e99, 4, "1.e+100"},
      // Exponent boundaries: 10^(n - 1) is still fixed, 10^n and below 0.1 are not.
      {1e4, 4, "1.e+004"},
      {1e7, 8, "10000000"},
      {1e8, 8, "1.e+008"},
      {0.1, 4, "0.1"},
      {0.01, 4, "1.e-002"},
      // Just below powers of ten.
      {std::nextafter(1000.0, 0.0), 4, "1000."},
      {std::nextafter(10000.0, 0.0), 4, "10000"},
      {std::nextafter(1e8, 0.0), 8, "100000000"},
      {std::nextafter(0.1, 0.0), 4, "1.e-001"},
      {std::nextafter(1.0, 0.0), 8, "1."},
      // Halves go away from zero on the 17 decimal digits: 1.0065 and 1.00000015 lie just below
      // the decimal half in binary, but their 17-digit expansions end in 5000...; 12345678.5 is
      // an exact binary half.
      {1.0065, 4, "1.007"},
      {1.00000015, 8, "1.0000002"},
      {12345678.5, 8, "12345679"},
      {1.0625, 4, "1.063"},
      // Negative values.
      {-59.94, 4, "-59.94"},
      {-999.96, 4, "-1000."},
      {-12345.6, 4, "-1.235e+004"},
      {-0.05, 4, "-5.e-002"},
      {-0.0999996, 4, "-1.e-001"},
      {-1.0065, 4, "-1.007"},
      {-0.0, 4, "0."},
      // The ends of the range of doubles.
      {DBL_MAX, 4, "1.798e+308"},
      {-DBL_MAX, 8, "-1.7976931e+308"},
      {DBL_MIN, 4, "2.225e-308"},
      {4.9406564584124654e-324, 4, "4.941e-324"},
      {-4.9406564584124654e-324, 8, "-4.9406565e-324"},
      {1e-310, 8, "1.e-310"},
      // Not numbers.
      {std::numeric_limits<double>::quiet_NaN(), 4, "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), 8, "nan"},
      {std::numeric_limits<double>::infinity(), 4, "inf"},
      {-std::numeric_limits<double>::infinity(), 8, "-inf"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Format(c.value, c.n), c.text)
        << "value " << c.value << " (" << std::hexfloat << c.value << "), n " << c.n;
}

TEST(FormatGeneral, WritesIntoTheGivenBufferAndReturnsIt) {
  EXPECT_EQ(FormatGeneral(60, 4, numberText), numberText);
  EXPECT_STREQ(numberText, "60.");
  EXPECT_STREQ(FormatGeneral(-1.5, 4, numberText), "-1.5");
}

// Any double in the given buffer: within its 20 characters, one of the two forms, and within half
// a unit of the n-th digit of the value. Digit counts outside 1..12 are held there.
TEST(FormatGeneral, EveryDoubleFitsAndReadsBack) {
  std::mt19937_64 random(1234);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (i % 4 == 0)
      value = std::ldexp(double(bits >> 11), int(random() % 80) - 60);
    for (int n : {4, 8, 0, -3, 13, 100}) {
      char text[21];
      std::memset(text, '#', sizeof text);
      FormatGeneral(value, n, text);
      ASSERT_EQ(text[20], '#') << value;
      const std::size_t length = std::strlen(text);
      ASSERT_LT(length, 20u) << value;
      if (!std::isfinite(value))
        continue;
      const int digits = n < 1 ? 1 : n > 12 ? 12 : n;
      char *end = nullptr;
      const double parsed = std::strtod(text, &end);
      ASSERT_EQ(end, text + length) << text;
      ASSERT_LE(std::fabs(parsed - value), std::fabs(value) * 5.000001 * std::pow(10.0, -digits)) << text;
      const char *exponent = std::strchr(text, 'e');
      if (exponent != nullptr) {
        ASSERT_EQ(std::strlen(exponent), 5u) << text;
        ASSERT_NE(std::strchr(text, '.'), nullptr) << text;
      }
    }
  }
}

} // namespace
