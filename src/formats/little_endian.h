// Little-endian fields of file formats (BMP headers), read byte by byte whatever the machine's order.
#pragma once

#include <cstdint>

inline std::uint32_t Le16(const unsigned char *p) { return p[0] | (p[1] << 8); }

inline std::uint32_t Le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
