// Number text for the overlay: n significant digits, fixed or exponent form, rounded half away
// from zero on the exact 17-digit decimal expansion of the value (not on its binary value).
#include "scene/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char numberText[20];

namespace {

constexpr int kExactDigits = 17; // Enough significant digits to tell every double apart.
// The longest text, "-d.ddddddddddde+ddd" with its terminator, fills 20 characters at 12 digits.
constexpr int kMostDigits = 12;

} // namespace

char *FormatGeneral(double value, int n, char *text) {
  // Not numbers: short words that fit numberText.
  if (std::isnan(value)) {
    std::strcpy(text, "nan");
    return text;
  }
  if (std::isinf(value)) {
    std::strcpy(text, value < 0 ? "-inf" : "inf");
    return text;
  }
  n = std::clamp(n, 1, kMostDigits);

  // "d.dddddddddddddddde+XX": the first digit, 16 more, then the exponent.
  char expansion[32];
  std::snprintf(expansion, sizeof expansion, "%.16e", std::fabs(value));
  char digits[kExactDigits + 1];
  digits[0] = expansion[0];
  std::memcpy(digits + 1, expansion + 2, kExactDigits - 1);
  const int e = value == 0 ? -1 : std::atoi(expansion + kExactDigits + 2);
  const bool exponentForm = e < -1 || e > n - 1;

  // Round to n digits. A carry through nines gives 1 followed by n zeros, one power of ten up.
  char rounded[kMostDigits + 1];
  std::memcpy(rounded, digits, static_cast<std::size_t>(n));
  int exponent = e;
  if (n < kExactDigits && digits[n] >= '5') {
    int i = n - 1;
    while (i >= 0 && rounded[i] == '9')
      rounded[i--] = '0';
    if (i >= 0) {
      ++rounded[i];
    } else {
      rounded[0] = '1';
      std::fill(rounded + 1, rounded + n + 1, '0');
      ++exponent;
    }
  }

  char *out = text;
  if (value < 0)
    *out++ = '-';
  char *point = nullptr;
  if (exponentForm) {
    *out++ = rounded[0];
    point = out;
    *out++ = '.';
    std::memcpy(out, rounded + 1, static_cast<std::size_t>(n - 1));
    out += n - 1;
  } else {
    // Places after the point, fixed by the exponent before rounding.
    const int places = n - (e + 1);
    const int integerDigits = exponent + 1;
    if (integerDigits <= 0) {
      *out++ = '0';
    } else {
      std::memcpy(out, rounded, static_cast<std::size_t>(integerDigits));
      out += integerDigits;
    }
    if (places > 0) {
      point = out;
      *out++ = '.';
      std::memcpy(out, rounded + std::max(integerDigits, 0), static_cast<std::size_t>(places));
      out += places;
    }
  }
  if (point != nullptr) {
    while (out > point + 1 && out[-1] == '0')
      --out;
  }
  if (exponentForm) {
    // Three exponent digits: doubles reach from 4.9e-324 to 1.8e+308.
    const int magnitude = std::abs(exponent);
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
  }
  *out = '\0';
  return text;
}
