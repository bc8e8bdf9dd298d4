// The row-span operations as first written: every crossing test evaluated cell by cell as the
// method states it, and a square root per row of each disc. Kept beside the tests as the reference
// that the fast operations must match to the index. Values the method stores are rounded to single
// precision where it stores them; everything else is double, evaluated left to right in the order
// of the formulas.
#include "reference_row_spans.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "camera/field_of_view.h"

namespace {

constexpr int kRows = 256;
constexpr int kLastCell = 255;         // Last row and last column of cells.
constexpr int kFullEnd = 514;          // End index of a whole row.
constexpr double kHalfSide = 50.0;     // Half side of the square, world units.
constexpr double kCellSize = 0.390625; // 100 / 256, exact in single precision.
// Cells per world unit: the double 2.56 for cell indices, its single-precision value in the
// crossing tests and the radii.
constexpr double kCellsPerUnit = 2.56;
constexpr double kCellsPerUnitSingle = 2.559999942779541;
constexpr double kHalfDegree = 0.008726646192371845; // pi / 360 rounded to single precision.
constexpr double kLeastLength = 0.01; // Shorter horizontal views (nearly vertical) see no wedge.
constexpr double kSmallComponent = 0.000001;
constexpr float kSmallReplacement = 0.000001f; // Keeps every edge component away from 0.
constexpr float kSetBack = 3.0f;               // Apex behind the eye, world units per unit of direction.
constexpr float kLookAhead = 5.0f;             // Apex or centre ahead of the eye with S and Shift.

// Rounds to single precision as the hardware does, overflowing to infinity, without converting an
// out-of-range double (undefined behaviour).
float Store(double value) {
  constexpr double kRoundsToInfinity = 0x1.ffffffp+127; // Halfway between FLT_MAX and 2^128.
  if (std::isnan(value))
    return std::numeric_limits<float>::quiet_NaN();
  if (value >= kRoundsToInfinity)
    return std::numeric_limits<float>::infinity();
  if (value <= -kRoundsToInfinity)
    return -std::numeric_limits<float>::infinity();
  return static_cast<float>(std::clamp(value, -double(FLT_MAX), double(FLT_MAX)));
}

// The cell that holds world coordinate w; false when it lies outside 0..255 (NaN included).
bool CellIndex(double w, int &index) {
  const double cell = std::floor((w + kHalfSide) * kCellsPerUnit);
  if (!(cell >= 0.0 && cell <= kLastCell))
    return false;
  index = static_cast<int>(cell);
  return true;
}

// The z (in cell widths from the row's near edge) at which the edge's line crosses the cell's
// boundary on the walk's column side; the test passes when that lies on the cell's side.
bool SideTest(float ax, float az, float ex, float ez, int row, int column, int columnStep) {
  const double xs = -kHalfSide + (columnStep > 0 ? column + 1 : column) * kCellSize;
  const double v = ((((xs - ax) / ex) * ez + az) - row * kCellSize + kHalfSide) * kCellsPerUnitSingle;
  return v >= 0.0 && v <= 1.0;
}

// The x (in cell widths from the cell's left edge) at which the line crosses the row's far edge.
bool FarTest(float ax, float az, float ex, float ez, int row, int column) {
  const double zf = -kHalfSide + (row + 1) * kCellSize;
  const double w = ((((zf - az) / ez) * ex + ax) - column * kCellSize + kHalfSide) * kCellsPerUnitSingle;
  return w >= 0.0 && w <= 1.0;
}

// Traces one edge from the apex cell, one cell per visit, until it leaves the grid. Each visit
// marks the row and sets its bound from the column, so a row keeps the column where the edge
// left it. At most 255 row moves and 255 column moves, whatever the tests answer.
void WalkEdge(const RowSpanArrays &spans, bool secondEdge, float ex, float ez, float ax, float az, int row,
              int column, bool fillWest) {
  const int rowStep = ez < 0 ? -1 : 1;
  const int columnStep = ex > 0 ? 1 : -1;
  const bool writesFirst = secondEdge ? rowStep > 0 : rowStep < 0;
  while (row >= 0 && row <= kLastCell) {
    spans.visible[row] = 1;
    if (writesFirst)
      spans.first[row] = 2 * column;
    else
      spans.end[row] = 2 * column + 2;

    bool rowMove;
    if (rowStep < 0)
      rowMove = !SideTest(ax, az, ex, ez, row, column, columnStep);
    else if (!secondEdge)
      rowMove = FarTest(ax, az, ex, ez, row, column);
    else
      rowMove = !SideTest(ax, az, ex, ez, row, column, columnStep) && FarTest(ax, az, ex, ez, row, column);
    if (rowMove) {
      row += rowStep;
      continue;
    }
    if (columnStep > 0 ? column == kLastCell : column == 0) {
      // The wedge left through the west side while its other edge still runs east: every row
      // toward -z is visible from its first vertex.
      if (fillWest && !secondEdge && rowStep < 0 && columnStep < 0) {
        for (int r = row; r >= 0; --r) {
          spans.first[r] = 0;
          spans.visible[r] = 1;
        }
      }
      return;
    }
    column += columnStep;
  }
}

// A radius in cells as an int. NaN (a non-unit or non-finite direction or radius) counts as 0;
// values beyond int saturate, which changes no span: 363 cells already cover the whole grid.
int RadiusCells(double cells) {
  if (std::isnan(cells))
    return 0;
  if (cells >= double(INT_MAX))
    return INT_MAX;
  if (cells <= double(INT_MIN))
    return INT_MIN;
  return static_cast<int>(cells);
}

// Half the chord of a disc of radius cells, d rows from its centre: the integer square root of
// radius^2 - d^2 (|d| <= radius), exact for every int radius.
std::int64_t HalfChord(std::int64_t radius, std::int64_t d) {
  const std::int64_t square = radius * radius - d * d;
  std::int64_t s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(square)));
  while (s * s > square)
    --s;
  while ((s + 1) * (s + 1) <= square)
    ++s;
  return s;
}

} // namespace

void ReferenceComputeRowSpans(const RowSpanArrays &spans, Vector3 position, Vector3 direction, bool sHeld,
                              bool shiftHeld) {
  for (int r = 0; r < kRows; ++r) {
    spans.first[r] = 0;
    spans.end[r] = kFullEnd;
    spans.visible[r] = 0;
  }

  float ax = position.x;
  float az = position.z;
  if (!sHeld) {
    ax = Store(position.x - kSetBack * double(direction.x));
    az = Store(position.z - kSetBack * double(direction.z));
  } else if (shiftHeld) {
    ax = Store(position.x + kLookAhead * double(direction.x));
    az = Store(position.z + kLookAhead * double(direction.z));
  }

  int apexRow = 0;
  int apexColumn = 0;
  if (!CellIndex(az, apexRow) || !CellIndex(ax, apexColumn)) {
    for (int r = 0; r < kRows; ++r)
      spans.visible[r] = 1;
    return;
  }

  const double dx = direction.x;
  const double dz = direction.z;
  const double length = std::sqrt(dz * dz + dx * dx);
  if (!(length > kLeastLength))
    return;

  // The half field of view widened as the view tilts: the screen's horizontal extent on the ground.
  const double theta = std::atan(std::tan(kHalfFieldOfView) / length);
  const double angle = theta * kDegreesFactor;
  const double turns[2] = {angle * -kHalfDegree, angle * kHalfDegree};
  float edgeX[2];
  float edgeZ[2];
  for (int i = 0; i < 2; ++i) {
    const float cosine = Store(std::cos(turns[i]));
    const double sine = std::sin(turns[i]);
    edgeX[i] = Store(cosine * dx - sine * dz);
    edgeZ[i] = Store(cosine * dz + sine * dx);
  }
  const bool fillWest = edgeX[1] > 0;
  for (float *component : {&edgeX[0], &edgeZ[0], &edgeX[1], &edgeZ[1]}) {
    if (*component > -kSmallComponent && *component < kSmallComponent)
      *component = kSmallReplacement;
  }

  // Edge 2 walks last, so its writes stand in the apex row.
  WalkEdge(spans, false, edgeX[0], edgeZ[0], ax, az, apexRow, apexColumn, fillWest);
  WalkEdge(spans, true, edgeX[1], edgeZ[1], ax, az, apexRow, apexColumn, false);
}

void ReferenceTrimRowSpans(const RowSpanArrays &spans, float radius, Vector3 position, Vector3 direction,
                           bool sHeld, bool shiftHeld) {
  float cx = position.x;
  float cz = position.z;
  if (sHeld && shiftHeld) {
    cx = Store(position.x + kLookAhead * double(direction.x));
    cz = Store(position.z + kLookAhead * double(direction.z));
  }

  // The distance disc shrinks with the horizontal length of the view, sqrt(1 - dy^2).
  const double dy = direction.y;
  const std::int64_t t = RadiusCells(std::ceil(std::sqrt(1 - dy * dy) * radius * kCellsPerUnitSingle));

  int row = 0;
  int column = 0;
  if (!CellIndex(cx, column) || !CellIndex(cz, row))
    return;

  for (int r = 0; r < kRows; ++r) {
    if (spans.visible[r] == 0)
      continue;
    const std::int64_t d = r - row;
    if (d < -t || d > t) {
      spans.visible[r] = 0;
      continue;
    }
    const std::int64_t s = HalfChord(t, d);
    spans.first[r] = static_cast<int>(std::max<std::int64_t>(spans.first[r], 2 * (column - s)));
    spans.end[r] = static_cast<int>(std::min<std::int64_t>(spans.end[r], 2 * (column + s) + 2));
  }

  // The ground the half field of view reaches from the eye's world height, as steep as the view.
  const std::int64_t u = RadiusCells(std::ceil(std::fabs(double(position.y)) * std::tan(kHalfFieldOfView) *
                                               std::fabs(dy) * kCellsPerUnitSingle));
  const std::int64_t firstRow = std::max<std::int64_t>(0, row - u);
  const std::int64_t lastRow = std::min<std::int64_t>(kLastCell, row + u);
  for (std::int64_t r = firstRow; r <= lastRow; ++r) {
    if (spans.visible[r] == 0) {
      spans.visible[r] = 1;
      spans.first[r] = kFullEnd;
      spans.end[r] = 0;
    }
    const std::int64_t s = HalfChord(u, r - row);
    spans.first[r] =
        static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(spans.first[r], 2 * (column - s))));
    spans.end[r] = static_cast<int>(
        std::min<std::int64_t>(kFullEnd, std::max<std::int64_t>(spans.end[r], 2 * (column + s) + 2)));
  }
}
