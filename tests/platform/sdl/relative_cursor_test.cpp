// The cursor built from summed motion: what GetCursorPos reads and what SetCursorPos takes off, with
// motion arriving between the two, while not holding, and after the platform refused relative mode.
#include "platform/sdl/relative_cursor.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// For 's' and 't' the coordinates are not used; the tables write them as 0, 0.
struct Step {
  char kind; // 'm' motion (x, y), 'r' read, expecting (x, y), 'p' put at (x, y), 's' start, 't' stop.
  int x, y;
};

// The steps act on the caller's cursor in order, and the order is what is tested: the same motion
// gives another result before a read than between the read and the put.
void Replay(RelativeCursor &cursor, const std::vector<Step> &steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step &step = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << " '" << step.kind << "'");
    switch (step.kind) {
    case 'm':
      cursor.AddMotion(step.x, step.y);
      break;
    case 'r': {
      // A read takes nothing off the sum. It fixes how much the next put will take off, so motion
      // stays in later reads until a put follows.
      const POINT read = cursor.Read();
      EXPECT_EQ(read.x, step.x);
      EXPECT_EQ(read.y, step.y);
      break;
    }
    case 'p':
      cursor.Put({step.x, step.y});
      break;
    case 's':
      cursor.StartHolding();
      break;
    // This is 't', but a mistyped letter would also land here and stop the holding.
    default:
      cursor.StopHolding();
      break;
    }
  }
}

// In the case with motion between read and put, the sum is (10, 0) at the read and (15, 1) at the
// put. The put takes off the (10, 0) that was read, and the remaining (5, 1) shows in the next
// read as (517, 385). Clearing the whole sum would lose it. In the last case two motions of
// INT_MAX would overflow a plain int sum, so the read must stop at the limits.
TEST(RelativeCursor, ReadsTheHoldPointPlusTheMotionAndAPutTakesOffOnlyWhatWasRead) {
  struct Case {
    const char *what;
    std::vector<Step> steps;
  } cases[] = {
      {"still: every pass reads the hold point",
       {{'p', 512, 384}, {'s', 0, 0}, {'r', 512, 384}, {'p', 512, 384}, {'r', 512, 384}}},
      {"motion between two reads is summed",
       {{'p', 512, 384}, {'s', 0, 0}, {'m', 3, 0}, {'m', 4, -2}, {'m', -1, 5}, {'r', 518, 387}}},
      {"a pass takes its read off: the next pass reads only new motion",
       {{'p', 512, 384},
        {'s', 0, 0},
        {'m', 10, 0},
        {'r', 522, 384},
        {'p', 512, 384},
        {'r', 512, 384},
        {'m', 0, 7},
        {'r', 512, 391}}},
      {"motion between the read and the put is kept for the next pass",
       {{'p', 512, 384},
        {'s', 0, 0},
        {'m', 10, 0},
        {'r', 522, 384},
        {'m', 5, 1},
        {'p', 512, 384},
        {'r', 517, 385},
        {'p', 512, 384},
        {'r', 512, 384}}},
      {"many small moves over many passes add up to their sum",
       {{'p', 100, 100},
        {'s', 0, 0},
        {'m', 1, 0},
        {'r', 101, 100},
        {'m', 1, 0},
        {'p', 100, 100},
        {'m', 1, 0},
        {'r', 102, 100},
        {'m', 1, 0},
        {'p', 100, 100},
        {'r', 101, 100},
        {'p', 100, 100},
        {'r', 100, 100}}},
      {"a put elsewhere moves the hold point, and what was not read goes with it",
       {{'p', 512, 384},
        {'s', 0, 0},
        {'m', 2, 2},
        {'r', 514, 386},
        {'m', 1, 0},
        {'p', 40, 30},
        {'r', 41, 30}}},
      {"put twice without a read keeps the motion",
       {{'p', 0, 0}, {'s', 0, 0}, {'m', 6, 6}, {'p', 0, 0}, {'p', 0, 0}, {'r', 6, 6}}},
      {"not holding: motion is ignored and the put point reads",
       {{'p', 512, 384}, {'m', 50, 50}, {'r', 512, 384}, {'s', 0, 0}, {'r', 512, 384}}},
      {"starting again (back from another window) drops what came before",
       {{'p', 512, 384},
        {'s', 0, 0},
        {'m', 30, 0},
        {'t', 0, 0},
        {'m', 80, 0},
        {'s', 0, 0},
        {'r', 512, 384},
        {'m', 2, 0},
        {'r', 514, 384}}},
      {"huge motion stays within int",
       {{'p', 0, 0}, {'s', 0, 0}, {'m', INT_MAX, INT_MIN}, {'m', INT_MAX, INT_MIN}, {'r', INT_MAX, INT_MIN}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new cursor for each case, so neither unread motion nor the holding state passes to the
    // next one.
    RelativeCursor cursor;
    Replay(cursor, c.steps);
  }
}

TEST(RelativeCursor, RefusedRelativeModeLeavesTheRealPointerAndIsReportedOnce) {
  RelativeCursor cursor;
  cursor.Put({512, 384});
  cursor.StartHolding();
  // Motion is pending when the refusal comes, so the last read also shows that it was dropped or
  // is no longer counted.
  cursor.AddMotion(9, 9);
  EXPECT_TRUE(cursor.Refuse()) << "the first refusal is to be reported";
  EXPECT_FALSE(cursor.Refuse()) << "and only the first";
  EXPECT_TRUE(cursor.Refused());
  EXPECT_FALSE(cursor.Holding());
  cursor.StartHolding();
  EXPECT_FALSE(cursor.Holding()) << "a refused mode is not tried again";
  // With holding off this motion must be ignored. The read at the end expects exactly the put
  // point, x = 100; counting this motion would give 105.
  cursor.AddMotion(5, 5);
  cursor.Put({100, 200});
  EXPECT_EQ(cursor.LastPut().x, 100);
  EXPECT_EQ(cursor.LastPut().y, 200);
  EXPECT_EQ(cursor.Read().x, 100);
}

} // namespace
