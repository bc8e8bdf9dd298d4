// The cursor's travel from recorded X pointer events: moving and positioning devices around the
// program's warps, crossings of the window, acceleration, and serials that wrap.
#include "platform/sdl/pointer_travel.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

constexpr int kMouse = 6;  // A moving device.
// In the tables an XTest step that sets a position comes as a Motion with no Raw before it, while
// one that moves comes through Move, with its delta as a Raw first.
constexpr int kXTest = 4;  // Moves and positions, as xdotool sends them.
constexpr int kNested = 7; // A nested server's pointer: raw values are its positions.
constexpr int kTablet = 9; // Declares absolute axes; raw values in its own units.
constexpr int kMaster = 2; // The pointer itself, as a warp's echo names it.
constexpr POINT kHold = {512, 384};

// One entry of a recorded sequence, replayed by Replay. A warp uses only serial, x and y; a raw
// step uses source, time, x and y; an event uses everything, with x and y as its position. The
// builders below fill the unused fields with placeholders that Replay does not read.
struct Step {
  enum What { kWarp, kRaw, kEvent } what;
  unsigned long serial;
  int source;
  unsigned long time;
  double x, y;
  PointerEvent::Kind kind;
  bool overWindow;
  POINT travel; // Expected of an event.
};

// The serial here is the one the warp was sent with. Events that carry an earlier serial were made
// before the server took the warp, so their travel still counts from the old place.
Step Warp(unsigned long serial, POINT to) {
  return {Step::kWarp, serial, 0, 0, double(to.x), double(to.y), PointerEvent::kMotion, true, {0, 0}};
}
// Raw input has no serial. It is tied to the event the server made of it by the same source and
// time, so the tables must repeat both values in the two steps.
Step Raw(int source, unsigned long time, double x, double y) {
  return {Step::kRaw, 0, source, time, x, y, PointerEvent::kMotion, true, {0, 0}};
}
// The position is kept as double because raw steps share the same fields; whole pixel coordinates
// survive the trip there and back to int in Replay.
Step Event(PointerEvent::Kind kind, unsigned long serial, int source, unsigned long time, POINT at,
           POINT travel, bool overWindow = true) {
  return {Step::kEvent, serial, source, time, double(at.x), double(at.y), kind, overWindow, travel};
}
Step Motion(unsigned long serial, int source, unsigned long time, POINT at, POINT travel, bool over = true) {
  return Event(PointerEvent::kMotion, serial, source, time, at, travel, over);
}
// A moving device's input: its raw delta, then the motion the server made of it.
std::vector<Step> Move(unsigned long serial, int source, unsigned long time, POINT delta, POINT at,
                       POINT travel, bool over = true) {
  // The raw step must come first, since the event is judged with the raw input already known.
  // Delta and travel are separate arguments because acceleration makes them differ: a raw delta of
  // 10 moves the cursor from 512 to 537, a travel of 25.
  return {Raw(source, time, delta.x, delta.y), Motion(serial, source, time, at, travel, over)};
}

// Feeds the groups in order to a single PointerTravel, so positions and pending warps carry over
// from group to group. The grouping has no meaning of its own; it lets a table mix single steps
// with the pairs Move returns. The sum returned is of what Take gave, not of what the steps
// expect.
POINT Replay(const std::vector<std::vector<Step>> &groups) {
  PointerTravel travel;
  POINT total = {0, 0};
  int index = 0;
  for (const std::vector<Step> &group : groups) {
    for (const Step &step : group) {
      // The index runs on across groups, so a failure names the step's place in the flattened
      // sequence, with a Move counting as two.
      SCOPED_TRACE(testing::Message() << "step " << index++);
      if (step.what == Step::kWarp) {
        travel.Warped(step.serial, {int(step.x), int(step.y)});
      } else if (step.what == Step::kRaw) {
        travel.Raw(step.source, step.time, step.x, step.y);
      } else {
        PointerEvent event;
        event.kind = step.kind;
        event.serial = step.serial;
        event.source = step.source;
        event.time = step.time;
        event.at = {int(step.x), int(step.y)};
        event.overWindow = step.overWindow;
        // Only the tablet is announced as absolute. The nested pointer and XTest arrive with this
        // flag false, so their positions have to be recognised from the raw values, or from there
        // being none.
        event.absoluteDevice = step.source == kTablet;
        // Events expected to give no travel must be taken too, because they set the place later
        // ones count from. XTest's first position (500, 400) gives nothing, but the next one,
        // (300, 200), gives (-200, -200) only because the first was seen.
        const POINT got = travel.Take(event);
        EXPECT_EQ(got.x, step.travel.x);
        EXPECT_EQ(got.y, step.travel.y);
        total.x += got.x;
        total.y += got.y;
      }
    }
  }
  return total;
}

// In the first case warp 11 is already sent when an event with serial 10 arrives at (520, 385). It
// counts from the last place, (517, 384), and gives (3, 1). The event with serial 11 at (514, 382)
// counts from the hold point and gives (2, -2). With the first move of (5, 0) the total is (10,
// -1).
TEST(PointerTravel, EachEventTurnsByTheCursorsTravelAroundTheWarps) {
  struct Case {
    const char *what;
    std::vector<std::vector<Step>> steps;
    POINT total;
  } cases[] = {
      {"a mouse: moves made before the server took the warp count from the old place, later ones from "
       "the hold point, and the warp's echo is no move",
       {{Warp(10, kHold), Motion(10, kMaster, 1, kHold, {0, 0})},
        Move(10, kMouse, 2, {5, 0}, {517, 384}, {5, 0}),
        {Warp(11, kHold)},
        Move(10, kMouse, 3, {3, 1}, {520, 385}, {3, 1}),
        {Motion(11, kMaster, 3, kHold, {0, 0})},
        Move(11, kMouse, 4, {2, -2}, {514, 382}, {2, -2})},
       {10, -1}},
      {"a warp to where the pointer already is makes no event; the next one still counts from there",
       {{Warp(20, kHold), Motion(20, kMaster, 1, kHold, {0, 0}), Warp(21, kHold)},
        Move(21, kMouse, 2, {-4, 0}, {508, 384}, {-4, 0}),
        Move(21, kMouse, 3, {-4, 0}, {504, 384}, {-4, 0})},
       {-8, 0}},
      {"with acceleration the travel is the cursor's, not the device's raw counts",
       {{Warp(5, kHold), Motion(5, kMaster, 1, kHold, {0, 0})},
        Move(5, kMouse, 2, {10, 0}, {537, 384}, {25, 0}),
        {Warp(6, kHold)},
        Move(6, kMouse, 3, {-10, 4}, {487, 394}, {-25, 10})},
       {0, 10}},
      {"a move that leaves the window counts to where it went; the root's copy of it is no move",
       {{Warp(30, kHold), Motion(30, kMaster, 1, kHold, {0, 0})},
        {Raw(kMouse, 2, 600, 0),
         Event(PointerEvent::kLeave, 30, kMouse, 2, {1112 - 100, 384}, {500, 0}, false),
         Motion(30, kMouse, 2, {1012, 384}, {0, 0}, false)},
        {Warp(31, kHold), Event(PointerEvent::kEnter, 31, kMaster, 2, kHold, {0, 0})}},
       {500, 0}},
      {"XTest's absolute moves: the change between the positions it set, whatever the warps did",
       {{Warp(40, kHold), Motion(40, kMaster, 1, kHold, {0, 0})},
        {Motion(40, kXTest, 2, {500, 400}, {0, 0})},
        {Warp(41, kHold), Motion(41, kMaster, 2, kHold, {0, 0})},
        {Motion(41, kXTest, 3, {300, 200}, {-200, -200})},
        {Warp(42, kHold), Motion(42, kMaster, 3, kHold, {0, 0})},
        Move(42, kXTest, 4, {40, 30}, {552, 414}, {40, 30}),
        {Warp(43, kHold), Motion(43, kMaster, 4, kHold, {0, 0})},
        {Motion(43, kXTest, 5, {562, 414}, {10, 0})}},
       {-150, -170}},
      {"a pointer that follows the host's: after the warp its next position is where the host pointer "
       "is; entering, leaving and coming back turn nothing",
       {{Warp(50, kHold), Motion(50, kMaster, 1, kHold, {0, 0})},
        {Raw(kNested, 2, 300, 200), Event(PointerEvent::kEnter, 50, kNested, 2, {300, 200}, {0, 0}),
         Motion(50, kNested, 2, {300, 200}, {0, 0})},
        {Warp(51, kHold), Motion(51, kMaster, 2, kHold, {0, 0})},
        {Raw(kNested, 3, 340, 200), Motion(51, kNested, 3, {340, 200}, {40, 0})},
        {Warp(52, kHold), Motion(52, kMaster, 3, kHold, {0, 0})},
        {Raw(kNested, 4, 340, 230), Motion(52, kNested, 4, {340, 230}, {0, 30})},
        {Raw(kNested, 5, 900, 700), Event(PointerEvent::kLeave, 52, kNested, 5, {900, 700}, {0, 0}, false),
         Motion(52, kNested, 5, {900, 700}, {0, 0}, false)},
        {Raw(kNested, 6, 950, 700), Motion(52, kNested, 6, {950, 700}, {0, 0}, false)},
        {Raw(kNested, 7, 100, 100), Event(PointerEvent::kEnter, 52, kNested, 7, {100, 100}, {0, 0}),
         Motion(52, kNested, 7, {100, 100}, {0, 0})},
        {Raw(kNested, 8, 110, 100), Motion(52, kNested, 8, {110, 100}, {10, 0})}},
       {50, 30}},
      {"a device that declares absolute axes positions, whatever its raw units",
       {{Warp(60, kHold), Motion(60, kMaster, 1, kHold, {0, 0})},
        {Raw(kTablet, 2, 16000, 9000), Motion(60, kTablet, 2, {500, 300}, {0, 0})},
        {Warp(61, kHold), Motion(61, kMaster, 2, kHold, {0, 0})},
        {Raw(kTablet, 3, 16320, 9000), Motion(61, kTablet, 3, {510, 300}, {10, 0})}},
       {10, 0}},
      {"serials that wrap around the counter",
       {{Warp(ULONG_MAX, kHold), Motion(ULONG_MAX, kMaster, 1, kHold, {0, 0})},
        Move(ULONG_MAX, kMouse, 2, {6, 0}, {518, 384}, {6, 0}),
        {Warp(0, kHold)},
        Move(ULONG_MAX, kMouse, 3, {1, 0}, {519, 384}, {1, 0}),
        Move(0, kMouse, 4, {1, 0}, {513, 384}, {1, 0})},
       {8, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Replay makes a new PointerTravel for each case, so serials and device positions of one case
    // cannot affect the next. In the wrapping case serial 0 has to count as later than ULONG_MAX:
    // the event at 519 still counts from 518 and gives 1, where a plain comparison of the numbers
    // would count it from 512 and give 7.
    const POINT total = Replay(c.steps);
    EXPECT_EQ(total.x, c.total.x);
    EXPECT_EQ(total.y, c.total.y);
  }
}

// The nested pointer's view swung down when the jump from the hold point to where the host pointer
// entered was read as a move: with the device's own positions the jump is no move, and neither is
// any later warp.
TEST(PointerTravel, AFollowingPointerNeverTurnsByItsDistanceFromTheHoldPoint) {
  PointerTravel travel;
  POINT total = {0, 0};
  unsigned long serial = 100;
  POINT host = {40, 700};
  // Each pass sends a warp with a serial of its own, then its echo, then one host move of 3
  // pixels.
  for (int pass = 0; pass < 50; ++pass, ++serial) {
    travel.Warped(serial, kHold);
    PointerEvent echo;
    echo.serial = serial;
    echo.source = kMaster;
    // Echoes get even times and host moves odd ones, so time rises through the whole run and a raw
    // step matches only its own event.
    echo.time = 2 * pass;
    echo.at = kHold;
    echo.overWindow = true;
    travel.Take(echo);
    host.x += 3;
    travel.Raw(kNested, 2 * pass + 1, host.x, host.y);
    // The copy keeps the echo's serial, so the server has already taken the warp when the host
    // pointer moves. Counted from the hold point, the first event at (43, 700) would give (-469,
    // 316).
    PointerEvent moved = echo;
    moved.source = kNested;
    moved.time = 2 * pass + 1;
    moved.at = host;
    // Only the first pass enters the window; from then on the pointer stays inside and sends plain
    // motion.
    moved.kind = pass == 0 ? PointerEvent::kEnter : PointerEvent::kMotion;
    const POINT got = travel.Take(moved);
    total.x += got.x;
    total.y += got.y;
  }
  // The entering event gives nothing and the other 49 passes give 3 each, 147 in all. The host's y
  // never changes, so a y other than 0 would come from a warp read as a move.
  EXPECT_EQ(total.x, 3 * 49);
  EXPECT_EQ(total.y, 0);
}

} // namespace
