// The cursor that GetCursorPos and SetCursorPos show the program while the platform gives the mouse
// as motion only (the pointer hidden and kept in the window): where the program last put it plus the
// motion summed since. Putting it somewhere takes off only the motion that was read, so a move that
// arrives between the read and the put is kept for the next read instead of being overwritten.
#pragma once

#include "platform/winapi.h"

#include <cstdint>

class RelativeCursor {
public:
  // Whether reads come from the summed motion; otherwise the caller asks the real pointer.
  bool Holding() const { return holding_; }

  // Motion starts to be summed; until some arrives the cursor reads where it was last put. Motion
  // from before this point is not counted, so coming back to the window turns nothing.
  void StartHolding();
  // The real pointer is the cursor again; summed motion is dropped.
  void StopHolding();

  // The platform refused motion-only mode: from now on the real pointer is always the cursor and
  // StartHolding does nothing. True the first time only, so that the refusal is reported once.
  bool Refuse();
  bool Refused() const { return refused_; }

  // Motion of the pointer in pixels; ignored while not holding.
  void AddMotion(int dx, int dy);

  // Where the cursor is: the point it was last put at plus the motion summed since, each coordinate
  // within the int range. Remembers what it gave for the next Put.
  POINT Read();

  // The cursor goes to the point; motion that came after the last Read stays on top of it. While not
  // holding only the point is kept, as the place StartHolding reads from.
  void Put(POINT point);

  // The point of the last Put.
  POINT LastPut() const { return put_; }

private:
  bool holding_ = false;
  bool refused_ = false;
  POINT put_ = {0, 0};
  // Summed since the last Put; 64 bits so that no amount of motion overflows.
  std::int64_t dx_ = 0;
  std::int64_t dy_ = 0;
  // What the last Read took of the sums.
  std::int64_t readDx_ = 0;
  std::int64_t readDy_ = 0;
};
