/*
 * Read records how much of the sums it reported and Put subtracts that record; starting, stopping
 * or refusing a hold clears both but keeps the put point.
 */
#include "platform/sdl/relative_cursor.h"

#include <algorithm>
#include <limits>

namespace {

int Clamped(std::int64_t value) {
  const std::int64_t low = std::numeric_limits<int>::min();
  const std::int64_t high = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, low, high));
}

} // namespace

void RelativeCursor::StartHolding() {
  if (refused_)
    return;
  holding_ = true;
  dx_ = dy_ = readDx_ = readDy_ = 0;
}

void RelativeCursor::StopHolding() {
  holding_ = false;
  dx_ = dy_ = readDx_ = readDy_ = 0;
}

bool RelativeCursor::Refuse() {
  StopHolding();
  const bool first = !refused_;
  refused_ = true;
  return first;
}

void RelativeCursor::AddMotion(int dx, int dy) {
  if (!holding_)
    return;
  dx_ += dx;
  dy_ += dy;
}

POINT RelativeCursor::Read() {
  readDx_ = dx_;
  readDy_ = dy_;
  // The 64-bit sums widen the addition, so passing the int range clamps instead of wrapping.
  return {Clamped(put_.x + dx_), Clamped(put_.y + dy_)};
}

void RelativeCursor::Put(POINT point) {
  put_ = point;
  dx_ -= readDx_;
  dy_ -= readDy_;
  // A second Put without a Read then subtracts nothing: sum 7, read 5 leaves 2, and still 2.
  readDx_ = readDy_ = 0;
}
