// The view wedge and the trim against the worked poses, and their invariants over many poses.
#include "visibility/row_spans.h"

#include "reference_row_spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 256;
constexpr float kRadius = 40.0f;

struct Spans {
  std::array<int, kRows> first;
  std::array<int, kRows> end;
  std::array<int, kRows> visible;
  RowSpanArrays Arrays() { return {first.data(), end.data(), visible.data()}; }
};

struct Pose {
  Vector3 position;
  Vector3 direction;
  bool sHeld;
  bool shiftHeld;
};

// The spans after the wedge alone and after the wedge then the trim with radius 40. The arrays
// start out as garbage: both operations must not depend on what they held.
struct Refresh {
  Spans wedge;
  Spans final;
};

Refresh RunRefresh(const Pose &pose) {
  Refresh result;
  result.wedge.first.fill(-77);
  result.wedge.end.fill(999);
  result.wedge.visible.fill(5);
  ComputeRowSpans(result.wedge.Arrays(), pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
  result.final = result.wedge;
  TrimRowSpans(result.final.Arrays(), kRadius, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
  return result;
}

constexpr int kAny = -1;

enum class Check {
  kWedge,     // After the wedge: visibility, and first and end unless kAny.
  kFinal,     // After the trim: the same.
  kUntouched, // The trim left the rows' spans and visibility as the wedge left them.
  kNarrowed,  // Visible after both, and the trim raised first or lowered end.
};

struct RowCheck {
  Check check;
  int fromRow;
  int toRow;
  int visible;
  int first;
  int end;
};

struct Example {
  const char *name;
  Pose pose;
  std::vector<RowCheck> rows;
};

constexpr Check W = Check::kWedge;
constexpr Check F = Check::kFinal;

std::string SpanText(const Spans &spans, int r) {
  return "row " + std::to_string(r) + ": visible " + std::to_string(spans.visible[r]) + " [" +
         std::to_string(spans.first[r]) + ", " + std::to_string(spans.end[r]) + ")";
}

class WorkedPoses : public testing::TestWithParam<Example> {};

TEST_P(WorkedPoses, GiveTheStatedSpans) {
  const Example &example = GetParam();
  const Refresh refresh = RunRefresh(example.pose);
  for (const RowCheck &rows : example.rows) {
    for (int r = rows.fromRow; r <= rows.toRow; ++r) {
      const Spans &spans = rows.check == F ? refresh.final : refresh.wedge;
      const std::string where =
          SpanText(refresh.wedge, r) + " after the wedge, " + SpanText(refresh.final, r) + " after the trim";
      switch (rows.check) {
      case Check::kWedge:
      case Check::kFinal:
        EXPECT_EQ(spans.visible[r], rows.visible) << where;
        if (rows.first != kAny) {
          EXPECT_EQ(spans.first[r], rows.first) << where;
        }
        if (rows.end != kAny) {
          EXPECT_EQ(spans.end[r], rows.end) << where;
        }
        break;
      case Check::kUntouched:
        EXPECT_EQ(refresh.final.visible[r], refresh.wedge.visible[r]) << where;
        EXPECT_EQ(refresh.final.first[r], refresh.wedge.first[r]) << where;
        EXPECT_EQ(refresh.final.end[r], refresh.wedge.end[r]) << where;
        break;
      case Check::kNarrowed:
        EXPECT_TRUE(refresh.wedge.visible[r] && refresh.final.visible[r]) << where;
        EXPECT_TRUE(refresh.final.first[r] > refresh.wedge.first[r] ||
                    refresh.final.end[r] < refresh.wedge.end[r])
            << where;
        break;
      }
    }
  }
}

// Level views near (cos h, 0, sin h), h the half field of view, whose edge 1 (turned by -h) runs
// along +x: its z component comes out -2.0e-7 in the first, inside the bounds that the replacement
// makes +0.000001, and -1.09e-6 in the second, just outside them (checked below).
const Vector3 kAlongXEdgeView = {0.875370026f, 0.0f, 0.483453333f};
const Vector3 kNearlyAlongXEdgeView = {0.875370026f, 0.0f, 0.483452529f};

const Example kExamples[] = {
    {"LookingTowardMinusZ",
     {{0, 0.8f, 0}, {0, 0, -1}, false, false},
     {{W, 0, 135, 1, kAny, kAny},
      {W, 136, 255, 0, 0, 514},
      {W, 135, 135, 1, 254, 258},
      {W, 128, 128, 1, 246, 266},
      {W, 100, 100, 1, 216, 296},
      {W, 60, 60, 1, 172, 340},
      {W, 0, 0, 1, 106, 406}}},
    {"SHeldPutsTheApexAtTheEye",
     {{0, 0.8f, 0}, {0, 0, -1}, true, false},
     {{W, 0, 128, 1, kAny, kAny},
      {W, 129, 255, 0, 0, 514},
      {W, 128, 128, 1, 254, 258},
      {W, 0, 0, 1, 114, 398}}},
    {"SAndShiftPutTheApexAhead",
     {{0, 0.8f, 0}, {0, 0, -1}, true, true},
     {{W, 0, 115, 1, kAny, kAny},
      {W, 116, 255, 0, 0, 514},
      {W, 115, 115, 1, 254, 258},
      {W, 0, 0, 1, 128, 384}}},
    {"LookingTowardPlusZ",
     {{0, 0.8f, 0}, {0, 0, 1}, false, false},
     {{W, 0, 119, 0, 0, 514},
      {W, 120, 255, 1, kAny, kAny},
      {W, 120, 120, 1, 254, 258},
      {W, 255, 255, 1, 106, 406}}},
    {"LookingTowardPlusX",
     {{0, 0.8f, 0}, {1, 0, 0}, false, false},
     {{W, 0, 52, 0, 0, 514},
      {W, 53, 202, 1, kAny, 514},
      {W, 203, 255, 0, 0, 514},
      {W, 128, 128, 1, 244, 514},
      {W, 100, 100, 1, 342, 514},
      {W, 200, 200, 1, 504, 514},
      {W, 53, 53, 1, 510, 514},
      {W, 202, 202, 1, 510, 514}}},
    {"StraightDownSeesNoWedge", {{0, 0.8f, 0}, {0, -1, 0}, false, false}, {{W, 0, 255, 0, 0, 514}}},
    {"ApexEastOfTheSquare", {{60, 5, 0}, {0, 0, -1}, false, false}, {{W, 0, 255, 1, 0, 514}}},
    {"ApexWestOfTheSquareWithTheEyeInside",
     {{-48.9f, 0.8f, 0}, {1, 0, 0}, false, false},
     {{W, 0, 255, 1, 0, 514}}},
    {"ApexNearTheWestSide",
     {{-49, 0.8f, 0}, {0, 0, -1}, false, false},
     {{W, 135, 135, 1, 4, 6}, {W, 0, 0, 1, 0, 156}}},
    {"FillWhenTheWedgeLeavesWestward",
     {{47, 10, 0}, {-0.25f, -0.8926785588264465f, -0.375f}, false, false},
     {{W, 0, 130, 1, kAny, kAny},
      {W, 131, 255, 0, 0, 514},
      {W, 130, 130, 1, 482, 502},
      {W, 120, 120, 1, 274, 508},
      {W, 112, 112, 1, 110, 512},
      {W, 110, 110, 1, 68, 514},
      {W, 107, 107, 1, 6, 514},
      {W, 0, 106, 1, 0, 514}}},
    {"NoFillTowardPlusZ",
     {{47, 10, 0}, {-0.25f, -0.8926785588264465f, 0.375f}, false, false},
     {{W, 0, 124, 0, 0, 514},
      {W, 125, 149, 1, kAny, kAny},
      {W, 150, 255, 0, 0, 514},
      {W, 125, 125, 1, 482, 502},
      {W, 149, 149, 1, 0, 514}}},
    // The apex (-2.62, -1.45) lies in row 124; edge 1 runs east along it to column 255 and writes
    // spanEnd (it would leave 514 there and write spanFirst had it walked toward -z).
    {"TinyEdgeComponentWalksTowardPlusZ",
     {{0, 0.8f, 0}, kAlongXEdgeView, false, false},
     {{W, 0, 123, 0, 0, 514}, {W, 124, 124, 1, kAny, 512}}},
    {"SmallEdgeComponentBeyondTheBoundsIsKept",
     {{0, 0.8f, 0}, kNearlyAlongXEdgeView, false, false},
     {{W, 0, 123, 0, 0, 514}, {W, 124, 124, 1, kAny, 514}}},

    // No fill while edge 2 still runs west: both edges leave through the west side (edge 2 near
    // z = -26, row 62) and the rows toward -z beyond them stay invisible.
    {"NoFillWhileBothEdgesRunWest",
     {{-40, 0.8f, 0}, {-0.8f, 0, -0.6f}, false, false},
     {{W, 0, 50, 0, 0, 514}}},

    // Poses where a single row depends on one rounding: the stored cosine, the stored apex, the
    // double half-angle and the stored edge components. The values were checked against a
    // separate evaluation of the same formulas; rounding differently moves the bound by one column.
    {"StoredCosine",
     {{-2.570559501647949f, 10, -33.048545837402344f}, {0.5f, -0.7071067690849304f, 0.5f}, false, false},
     {{W, 45, 45, 1, kAny, 340}}},
    {"StoredApex",
     {{33.3984375f, 0.8f, -6.640625f}, {-0.49775761365890503f, 0, -0.8673161864280701f}, false, false},
     {{W, 98, 98, 1, kAny, 436}}},
    {"DoubleHalfAngle",
     {{-23.819103240966797f, 3, -14.044642448425293f},
      {-0.6768688559532166f, 0, -0.7361035943031311f},
      true,
      false},
     {{W, 80, 80, 1, 60, kAny}}},
    {"StoredEdgeComponents",
     {{-11.789374351501465f, 3, 29.580217361450195f},
      {0.6000000238418579f, 0, 0.800000011920929f},
      true,
      false},
     {{W, 219, 219, 1, kAny, 270}}},
    {"TrimLookingTowardMinusZ",
     {{0, 0.8f, 0}, {0, 0, -1}, false, false},
     {{F, 0, 24, 0, kAny, kAny},
      {F, 25, 135, 1, kAny, kAny},
      {F, 136, 255, 0, kAny, kAny},
      {F, 25, 25, 1, 256, 258},
      {F, 26, 26, 1, 228, 286},
      {F, 27, 27, 1, 216, 298},
      {Check::kNarrowed, 25, 39, 1, kAny, kAny},
      {Check::kUntouched, 40, 135, 1, kAny, kAny},
      {F, 128, 128, 1, 246, 266}}},
    {"TrimWithSAndShiftCentresAhead",
     {{0, 0.8f, 0}, {0, 0, -1}, true, true},
     {{F, 0, 11, 0, kAny, kAny},
      {F, 12, 115, 1, kAny, kAny},
      {F, 116, 255, 0, kAny, kAny},
      {F, 12, 12, 1, 256, 258},
      {F, 13, 13, 1, 228, 286}}},
    {"TrimLookingTowardPlusXLeavesEmptySpans",
     {{0, 0.8f, 0}, {1, 0, 0}, false, false},
     {{F, 0, 52, 0, kAny, kAny},
      {F, 53, 202, 1, kAny, kAny},
      {F, 203, 255, 0, kAny, kAny},
      {F, 128, 128, 1, 244, 464},
      {F, 100, 100, 1, 342, 456},
      {F, 200, 200, 1, 504, 404},
      {F, 53, 53, 1, 510, 398}}},
    {"NearCircleLookingStraightDown",
     {{0, 10, 0}, {0, -1, 0}, false, false},
     {{W, 0, 255, 0, 0, 514},
      {F, 0, 112, 0, 0, 514},
      {F, 113, 143, 1, kAny, kAny},
      {F, 144, 255, 0, 0, 514},
      {F, 128, 128, 1, 226, 288},
      {F, 120, 120, 1, 232, 282},
      {F, 114, 114, 1, 246, 268},
      {F, 142, 142, 1, 246, 268},
      {F, 113, 113, 1, 256, 258},
      {F, 143, 143, 1, 256, 258}}},
    {"NearCircleLookingDownAtAnAngle",
     {{0, 10, 0}, {0, -0.70710677f, -0.70710677f}, false, false},
     {{W, 55, 133, 1, kAny, kAny},
      {W, 134, 138, 0, 0, 514},
      {W, 128, 128, 1, 246, 266},
      {F, 0, 54, 0, kAny, kAny},
      {F, 55, 138, 1, kAny, kAny},
      {F, 139, 255, 0, kAny, kAny},
      {F, 55, 55, 1, 256, 258},
      {F, 56, 56, 1, 232, 282},
      {F, 128, 128, 1, 236, 278}}},
    {"TrimBehindAnEyeWhoseApexIsOutside",
     {{-48.9f, 0.8f, 0}, {1, 0, 0}, false, false},
     {{F, 0, 24, 0, kAny, kAny},
      {F, 25, 231, 1, kAny, kAny},
      {F, 232, 255, 0, kAny, kAny},
      {F, 128, 128, 1, 0, 212},
      {F, 26, 26, 1, 0, 34},
      {F, 25, 25, 1, 4, 6},
      {F, 231, 231, 1, 4, 6}}},
    {"EyeOutsideTheSquareIsNotTrimmed", {{55, 3, 0}, {-1, 0, 0}, false, false}, {{F, 0, 255, 1, 0, 514}}},
    // Height 0 gives no near circle beyond the centre's vertex pair, which becomes visible.
    {"EyeAtHeightZeroLookingDown",
     {{0, 0, 0}, {0, -1, 0}, false, false},
     {{F, 0, 127, 0, 0, 514}, {F, 128, 128, 1, 256, 258}, {F, 129, 255, 0, 0, 514}}},
};

INSTANTIATE_TEST_SUITE_P(RowSpans, WorkedPoses, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example> &param) {
                           return std::string(param.param.name);
                         });

// The raw z of edge 1 for the two views, computed as the wedge does: the cases above test the
// replacement only if these lie on either side of -0.000001.
double EdgeOneZ(Vector3 view) {
  const double dx = view.x;
  const double dz = view.z;
  const double angle = std::atan(std::tan(0.5045956525732009) / std::sqrt(dz * dz + dx * dx)) *
                       114.5915599138329 * -0.008726646192371845;
  return static_cast<float>(static_cast<float>(std::cos(angle)) * dz + std::sin(angle) * dx);
}

TEST(RowSpans, AlongXEdgeViewsStraddleTheReplacementBound) {
  EXPECT_LT(EdgeOneZ(kAlongXEdgeView), 0.0);
  EXPECT_GT(EdgeOneZ(kAlongXEdgeView), -0.000001);
  EXPECT_LT(EdgeOneZ(kNearlyAlongXEdgeView), -0.000001);
}

// A single-precision value as the operations store it; false when it is NaN or overflows.
bool StoredFloat(double value, float &stored) {
  if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
    return false;
  stored = static_cast<float>(value);
  return true;
}

// The cell of a world coordinate, or -1 outside the grid.
int CellOf(double w) {
  const double cell = std::floor((w + 50.0) * 2.56);
  return cell >= 0 && cell <= 255 ? static_cast<int>(cell) : -1;
}

// A radius in cells: NaN counts as 0, huge values saturate.
std::int64_t Cells(double value) {
  if (std::isnan(value))
    return 0;
  return static_cast<std::int64_t>(std::clamp(std::ceil(value), -2147483648.0, 2147483647.0));
}

// The poses: eyes inside, on cell boundaries, at and beyond the border and far away; level,
// tilted, steep, vertical and nearly vertical views; every key combination; and, in some poses,
// one component replaced by NaN, an infinity, a huge or a denormal value.
std::vector<Pose> GeneratedPoses() {
  std::mt19937 random(20240611);
  auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  auto pick = [&](std::initializer_list<double> values) {
    return *(values.begin() + std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random));
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = std::numeric_limits<float>::max();
  auto coordinate = [&]() -> double {
    switch (random() % 5) {
    case 0:
      return -50 + double(random() % 257) * 0.390625;
    case 1:
      return pick({-1, 1}) * (50 + pick({0, 1e-5, -1e-5, 0.01, -0.01, 0.5, -0.5, 3, -3}));
    case 2:
      return pick({-1, 1}) * pick({51, 60, 100, 1e6, 1e30});
    default:
      return uniform(-50, 50);
    }
  };
  std::vector<Pose> poses;
  for (int i = 0; i < 5000; ++i) {
    Pose pose{};
    pose.position = {float(coordinate()), float(pick({0.8, 0, 10, 100, -5, 3e4, 1e5, 1e30})),
                     float(coordinate())};
    const double heading = uniform(0, 6.283185307179586);
    double elevation = 0;
    switch (random() % 6) {
    case 0:
      pose.direction = {float(pick({0, 1, -1, 0.6, -0.6})), 0, float(pick({0, 1, -1, 0.8, -0.8}))};
      break;
    case 1:
      elevation = uniform(-0.8, 0.8);
      break;
    case 2:
      elevation = pick({-1, 1}) * uniform(1.4, 1.5707);
      break;
    case 3:
      elevation = pick({-1, 1}) * 1.5707963267948966;
      break;
    case 4:
      // Horizontal lengths around the least one of 0.01.
      elevation = pick({-1, 1}) * std::acos(pick({0.01, 0.0099999, 0.0100001, 1e-7}));
      break;
    default:
      break;
    }
    if (pose.direction.x == 0 && pose.direction.z == 0) {
      pose.direction = {float(std::cos(elevation) * std::cos(heading)), float(std::sin(elevation)),
                        float(std::cos(elevation) * std::sin(heading))};
    }
    if (random() % 8 == 0) {
      float *components[6] = {&pose.position.x,  &pose.position.y,  &pose.position.z,
                              &pose.direction.x, &pose.direction.y, &pose.direction.z};
      *components[random() % 6] = float(pick({nan, inf, -inf, huge, -huge, 1e-45, -0.0, 1.0000001}));
    }
    for (int keys = 0; keys < 4; ++keys) {
      pose.sHeld = keys & 1;
      pose.shiftHeld = keys & 2;
      poses.push_back(pose);
    }
  }
  return poses;
}

std::string PoseText(const Pose &pose) {
  char text[256];
  std::snprintf(text, sizeof text, "eye (%a, %a, %a) direction (%a, %a, %a) S %d Shift %d", pose.position.x,
                pose.position.y, pose.position.z, pose.direction.x, pose.direction.y, pose.direction.z,
                pose.sHeld, pose.shiftHeld);
  return text;
}

void ExpectWellFormed(const Spans &spans, const std::string &where) {
  for (int r = 0; r < kRows; ++r) {
    ASSERT_TRUE(spans.visible[r] == 0 || spans.visible[r] == 1) << where << ", row " << r;
    ASSERT_TRUE(spans.first[r] % 2 == 0 && spans.end[r] % 2 == 0) << where << ", row " << r;
    ASSERT_GE(spans.first[r], 0) << where << ", row " << r;
    ASSERT_LE(spans.end[r], 514) << where << ", row " << r;
  }
}

TEST(RowSpans, InvariantsHoldForGeneratedPoses) {
  for (const Pose &pose : GeneratedPoses()) {
    const std::string where = PoseText(pose);
    const Refresh refresh = RunRefresh(pose);
    const Spans &wedge = refresh.wedge;
    const Spans &final = refresh.final;
    ExpectWellFormed(wedge, where + ", wedge");
    ExpectWellFormed(final, where + ", trim");

    // The wedge recomputes every row: from other garbage it gives the same arrays.
    Spans again;
    again.first.fill(512);
    again.end.fill(0);
    again.visible.fill(1);
    ComputeRowSpans(again.Arrays(), pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
    ASSERT_TRUE(again.first == wedge.first && again.end == wedge.end && again.visible == wedge.visible)
        << where;

    // The wedge: bounds it writes are 2k and 2k + 2 for a cell k; unreached rows keep the reset;
    // the visible rows are one run.
    int firstVisible = -1;
    int lastVisible = -1;
    for (int r = 0; r < kRows; ++r) {
      ASSERT_LE(wedge.first[r], 510) << where << ", row " << r;
      ASSERT_GE(wedge.end[r], 2) << where << ", row " << r;
      if (!wedge.visible[r]) {
        ASSERT_TRUE(wedge.first[r] == 0 && wedge.end[r] == 514) << where << ", row " << r;
        continue;
      }
      if (firstVisible < 0)
        firstVisible = r;
      ASSERT_TRUE(lastVisible < 0 || lastVisible == r - 1) << where << ": visible rows with a gap at " << r;
      lastVisible = r;
    }

    const double dx = pose.direction.x;
    const double dz = pose.direction.z;
    float ax = pose.position.x;
    float az = pose.position.z;
    bool apexStored = true;
    if (!pose.sHeld)
      apexStored = StoredFloat(pose.position.x - 3.0 * dx, ax) && StoredFloat(pose.position.z - 3.0 * dz, az);
    else if (pose.shiftHeld)
      apexStored = StoredFloat(pose.position.x + 5.0 * dx, ax) && StoredFloat(pose.position.z + 5.0 * dz, az);
    const int apexRow = apexStored ? CellOf(az) : -1;
    const int apexColumn = apexStored ? CellOf(ax) : -1;
    if (apexRow < 0 || apexColumn < 0) {
      for (int r = 0; r < kRows; ++r)
        ASSERT_TRUE(wedge.visible[r] && wedge.first[r] == 0 && wedge.end[r] == 514) << where << ", row " << r;
    } else if (std::sqrt(dz * dz + dx * dx) > 0.01) {
      ASSERT_TRUE(wedge.visible[apexRow]) << where << ", apex row " << apexRow;
    } else {
      ASSERT_EQ(firstVisible, -1) << where;
    }

    // The trim: with the centre outside the grid nothing changes. Otherwise, outside the near
    // circle it only narrows, to cells within the distance disc, and leaves the span of a row it
    // hides; the near circle's rows are visible and hold every cell whose two edges lie in it.
    float cx = pose.position.x;
    float cz = pose.position.z;
    bool centreStored = true;
    if (pose.sHeld && pose.shiftHeld)
      centreStored =
          StoredFloat(pose.position.x + 5.0 * dx, cx) && StoredFloat(pose.position.z + 5.0 * dz, cz);
    const int row = centreStored ? CellOf(cz) : -1;
    const int column = centreStored ? CellOf(cx) : -1;
    if (row < 0 || column < 0) {
      ASSERT_TRUE(final.first == wedge.first && final.end == wedge.end && final.visible == wedge.visible)
          << where;
      continue;
    }
    const double dy = pose.direction.y;
    const std::int64_t t = Cells(std::sqrt(1 - dy * dy) * 40.0 * 2.559999942779541);
    const std::int64_t u =
        Cells(std::fabs(double(pose.position.y)) * 0.5522847597313844 * std::fabs(dy) * 2.559999942779541);
    for (int r = 0; r < kRows; ++r) {
      const std::int64_t d = r - row;
      const std::string at = where + ", row " + std::to_string(r) + " (t " + std::to_string(t) + ", u " +
                             std::to_string(u) + ")";
      if (std::abs(d) > u) {
        if (!final.visible[r]) {
          ASSERT_TRUE(final.first[r] == wedge.first[r] && final.end[r] == wedge.end[r]) << at;
          continue;
        }
        ASSERT_TRUE(wedge.visible[r]) << at;
        ASSERT_TRUE(final.first[r] >= wedge.first[r] && final.end[r] <= wedge.end[r]) << at;
        ASSERT_LE(std::abs(d), t) << at;
        if (final.first[r] < final.end[r] - 2) {
          const std::int64_t lowCell = final.first[r] / 2 - column;
          const std::int64_t highCell = final.end[r] / 2 - 2 - column;
          ASSERT_LE(lowCell * lowCell + d * d, t * t) << at;
          ASSERT_LE(highCell * highCell + d * d, t * t) << at;
        }
        continue;
      }
      ASSERT_TRUE(final.visible[r]) << at;
      ASSERT_TRUE(final.first[r] <= 2 * column && final.end[r] >= 2 * column + 2) << at;
      auto inCircle = [&](std::int64_t k) {
        return (k - column) * (k - column) + d * d <= u * u &&
               (k + 1 - column) * (k + 1 - column) + d * d <= u * u;
      };
      std::int64_t low = 0;
      while (low < kRows && !inCircle(low))
        ++low;
      std::int64_t high = kRows - 1;
      while (high >= low && !inCircle(high))
        --high;
      if (low <= high) {
        ASSERT_LE(final.first[r], 2 * low) << at;
        ASSERT_GE(final.end[r], 2 * high + 4) << at;
      }
    }
  }
}

// Poses whose wedge edges run through or close to grid corners, where the fast walks must hand
// over to the cell-by-cell tests: eyes on cell boundaries, directions along the axes, diagonals
// and the angles at which an edge turned by the half field of view lies along an axis.
std::vector<Pose> CornerPoses() {
  std::mt19937 random(7);
  std::vector<Pose> poses;
  const double halfAngle = 0.5045956525732009;
  const double headings[] = {0,
                             1.5707963267948966,
                             3.141592653589793,
                             -1.5707963267948966,
                             0.7853981633974483,
                             2.356194490192345,
                             halfAngle,
                             -halfAngle,
                             1.5707963267948966 + halfAngle,
                             1.5707963267948966 - halfAngle,
                             std::atan2(1, 2),
                             std::atan2(2, 1),
                             std::atan2(-1, 3)};
  for (int i = 0; i < 3000; ++i) {
    const double x = -50 + double(random() % 257) * 0.390625 + (random() % 3 == 0 ? 0.1953125 : 0.0);
    const double z = -50 + double(random() % 257) * 0.390625 + (random() % 3 == 0 ? 0.1953125 : 0.0);
    double heading = headings[random() % (sizeof headings / sizeof headings[0])];
    if (random() % 2)
      heading += (double(random() % 2001) - 1000) * 1e-9;
    const double elevation = (random() % 3 == 0) ? -std::acos(0.5 + double(random() % 5) * 0.1) : 0.0;
    Pose pose{{float(x), float(random() % 2 ? 0.8 : 10.0), float(z)},
              {float(std::cos(elevation) * std::cos(heading)), float(std::sin(elevation)),
               float(std::cos(elevation) * std::sin(heading))},
              false,
              false};
    for (int keys = 0; keys < 4; ++keys) {
      pose.sHeld = keys & 1;
      pose.shiftHeld = keys & 2;
      poses.push_back(pose);
    }
  }
  return poses;
}

bool SameSpans(const Spans &a, const Spans &b) {
  return a.first == b.first && a.end == b.end && a.visible == b.visible;
}

std::string FirstDifference(const Spans &fast, const Spans &reference) {
  for (int r = 0; r < kRows; ++r) {
    if (fast.first[r] != reference.first[r] || fast.end[r] != reference.end[r] ||
        fast.visible[r] != reference.visible[r])
      return SpanText(fast, r) + " instead of " + SpanText(reference, r);
  }
  return "";
}

// The refresh is the stepwise method made fast: over the generated poses, the corner poses and
// a spread of radii, both operations give exactly the reference's arrays, rows out of view included.
TEST(RowSpans, MatchTheStepwiseReferenceExactly) {
  std::vector<Pose> poses = GeneratedPoses();
  const std::vector<Pose> corners = CornerPoses();
  poses.insert(poses.end(), corners.begin(), corners.end());
  const float radii[] = {40.0f,
                         0.0f,
                         -7.0f,
                         12.5f,
                         49.6f,
                         50.0f,
                         60.0f,
                         200.0f,
                         1e9f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
  std::size_t index = 0;
  for (const Pose &pose : poses) {
    const Refresh fast = RunRefresh(pose);
    Spans reference;
    reference.first.fill(-77);
    reference.end.fill(999);
    reference.visible.fill(5);
    ReferenceComputeRowSpans(reference.Arrays(), pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
    ASSERT_TRUE(SameSpans(fast.wedge, reference))
        << PoseText(pose) << ", wedge: " << FirstDifference(fast.wedge, reference);
    ReferenceTrimRowSpans(reference.Arrays(), kRadius, pose.position, pose.direction, pose.sHeld,
                          pose.shiftHeld);
    ASSERT_TRUE(SameSpans(fast.final, reference))
        << PoseText(pose) << ", trim: " << FirstDifference(fast.final, reference);

    // Other radii on the same wedge, for every fifth pose.
    if (index++ % 5 != 0)
      continue;
    for (float radius : radii) {
      Spans trimmed = fast.wedge;
      Spans expected = fast.wedge;
      TrimRowSpans(trimmed.Arrays(), radius, pose.position, pose.direction, pose.sHeld, pose.shiftHeld);
      ReferenceTrimRowSpans(expected.Arrays(), radius, pose.position, pose.direction, pose.sHeld,
                            pose.shiftHeld);
      ASSERT_TRUE(SameSpans(trimmed, expected))
          << PoseText(pose) << ", radius " << radius << ": " << FirstDifference(trimmed, expected);
    }
  }
}

// Beyond a radius of 46,340 cells the squares leave 32-bit range; every row of the grid then lies
// deep inside the near circle and is drawn in full.
TEST(RowSpans, HugeNearCircleDrawsEveryRowInFull) {
  const float heights[] = {32775, 1e5f, 1e30f, std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity()};
  for (float height : heights) {
    for (const Vector3 direction : {Vector3{0, -1, 0}, Vector3{0.6f, -0.8f, 0}}) {
      const Refresh refresh = RunRefresh({{-49.9f, height, 49.9f}, direction, false, false});
      for (int r = 0; r < kRows; ++r) {
        ASSERT_TRUE(refresh.final.visible[r] && refresh.final.first[r] == 0 && refresh.final.end[r] == 514)
            << "height " << height << ", row " << r;
      }
    }
  }
}

} // namespace
