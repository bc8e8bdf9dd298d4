// The cursor's travel in screen pixels, as the desktop moved it (acceleration applied), taken from the
// X server's pointer events in the order it sent them, around the program's own warps to the hold
// point. Plain arithmetic on recorded events: sdl_x11_pointer.cpp feeds it, the tests replay it.
//
// Two kinds of device move the one pointer:
// - Moving devices (mice, touch pads, XTest's relative moves) move it from wherever it stands: a
//   move is the change from the pointer's last known position, which is the warp's target once the
//   server has processed the warp (an event's serial at least the warp request's).
// - Positioning devices (tablets, a virtual machine's or a nested server's pointer that follows the
//   host's, VNC's and XTest's absolute moves) set it to positions of their own, which our warps do
//   not change: after a warp the next position is where the device is, not the hold point. A move is
//   the change between the device's own successive positions while it is over the window; entering,
//   leaving and coming back turn nothing.
// A device declared absolute positions; so does a motion that came with no raw event of its device
// (the server makes none for an absolute XTest move) or whose raw values are the position itself.
#pragma once

#include "platform/winapi.h"

#include <deque>
#include <map>

struct PointerEvent {
  enum Kind { kMotion, kEnter, kLeave };
  Kind kind = kMotion;
  unsigned long serial = 0;    // The last request of ours the server had processed when it made it.
  int source = 0;              // The device that moved the pointer.
  unsigned long time = 0;      // The server's time of the input, shared with its raw event.
  POINT at = {0, 0};           // The pointer's position on the screen after the event.
  bool overWindow = false;     // The pointer is over the program's window (not over the root or others).
  bool absoluteDevice = false; // The device declares absolute axes.
};

class PointerTravel {
public:
  // The program asked the server to put the pointer at target in the request of this serial.
  void Warped(unsigned long serial, POINT target);
  // A raw event: a device's values for one input, after the server's acceleration, before the
  // pointer moved. Deltas from a moving device, positions from a positioning one.
  void Raw(int source, unsigned long time, double x, double y);
  // The travel one event stands for, in screen pixels; (0, 0) when it is no move of the cursor.
  POINT Take(const PointerEvent &event);
  // Where each device was is forgotten, as after the window went away; pending warps stay.
  void ForgetDevices();

private:
  struct Warp {
    unsigned long serial;
    POINT target;
  };
  struct RawValues {
    int source;
    unsigned long time;
    double x, y;
  };
  bool Positioned(const PointerEvent &event) const;

  std::deque<Warp> warps_;
  std::deque<RawValues> raw_; // The latest few; a device event follows its raw event at once.
  bool pointerKnown_ = false;
  POINT pointer_ = {0, 0};
  bool standsAtWarp_ = false;        // pointer_ is a warp's target and no event has moved it since.
  std::map<int, POINT> ownPosition_; // Of devices over the window, by device.
};
