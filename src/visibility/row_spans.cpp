// The view wedge and the distance and near-circle discs, row by row on the cell grid. Values the
// method stores are rounded to single precision where it stores them; everything else is double,
// evaluated left to right in the order of the formulas, so that every span matches to the index.
#include "visibility/row_spans.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/field_of_view.h"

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
// left it. At most 255 row moves and 255 column moves, whatever the tests answer. This evaluates
// every crossing test as written; the fast walks below fall back to it where they cannot be sure.
void WalkEdgeStepwise(const RowSpanArrays &spans, bool secondEdge, float ex, float ez, float ax, float az,
                      int row, int column, bool fillWest) {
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

// The fast walks. Away from the grid's corners a crossing test's answer follows from where the
// edge's line crosses the cell boundary, in cells: the side test passes in the one row that holds
// the line's crossing with the column boundary, the far test in the one column that holds its
// crossing with the row's far edge. Successive crossings are evenly spaced, so they are stepped
// in 32.32 fixed point. A crossing counts only if it lies more than kMargin from every grid line:
// the tests' own rounding, the stepping's (below 1e-7 cells over a whole walk) and the 2.2e-8 cells
// by which the single-precision 2.56 widens a cell in the tests all stay far below it. A walk that
// meets a crossing closer than that, or a line too steep to step, is walked test by test instead.

constexpr int kFractionBits = 32;
constexpr double kFixedOne = 4294967296.0;  // 2^32: one cell in fixed point.
constexpr std::uint32_t kMargin = 1u << 12; // 2^-20 cells, about 1e-6.
// Steeper lines (an edge within 1e-5 radians of a grid axis) keep crossings below 2^31 cells.
constexpr double kSteepest = 1e5;

std::int64_t Fixed(double cells) { return static_cast<std::int64_t>(cells * kFixedOne); }

// True when a fixed-point crossing lies more than kMargin from the grid lines on either side.
bool Clear(std::int64_t crossing) {
  return static_cast<std::uint32_t>(static_cast<std::uint32_t>(crossing) - (kMargin + 1)) <
         0xffffffffu - 2 * kMargin;
}

// The crossing of the line with the boundary of column k on the walk's side, in rows from z = -50.
double SideCrossing(float ax, float az, double rowsPerColumn, int column, int columnStep) {
  const double xs = -kHalfSide + (columnStep > 0 ? column + 1 : column) * kCellSize;
  return (az + (xs - ax) * rowsPerColumn + kHalfSide) * kCellsPerUnit;
}

// An edge toward -z, where only side tests decide. Column by column from the apex: the walk moves
// down its column to the row that holds the line's crossing with the column's far side, then on to
// the next column; a crossing above the walk or below the grid leaves it going down to row 0. The
// bound of a row comes from the last column that passes through it. Writes nothing and returns
// false where it cannot be sure.
bool WalkEdgeDown(const RowSpanArrays &spans, bool writesFirst, float ex, float ez, float ax, float az,
                  int apexRow, int apexColumn, bool fillWest) {
  const double rowsPerColumn = double(ez) / double(ex);
  if (!(std::fabs(rowsPerColumn) <= kSteepest))
    return false;
  const int columnStep = ex > 0 ? 1 : -1;
  const int lastColumn = columnStep > 0 ? kLastCell : 0;
  std::int64_t crossing = Fixed(SideCrossing(ax, az, rowsPerColumn, apexColumn, columnStep));
  const std::int64_t step = Fixed(columnStep * rowsPerColumn);

  // next[r]: the bound of the column after the last one that the walk leaves in row r; rows it
  // leaves no column in start from the apex column's bound.
  const int offset = writesFirst ? 0 : 2;
  const int stride = 2 * columnStep;
  int next[kRows];
  std::fill(next, next + apexRow + 1, 2 * apexColumn + offset);
  int entry = apexRow;
  int column = apexColumn;
  int count = 0;
  int lowest = 0;
  for (;;) {
    if (!Clear(crossing))
      return false;
    // Above the walk or below the grid (negative rows compare as huge).
    const std::int64_t row = crossing >> kFractionBits;
    if (static_cast<std::uint64_t>(row) > static_cast<std::uint64_t>(entry))
      break;
    entry = static_cast<int>(row);
    if (column == lastColumn) {
      // The walk ends here, unless the wedge left through the west side while its other edge
      // still runs east: then every row below is visible from its first vertex.
      lowest = fillWest && columnStep < 0 ? 0 : entry;
      break;
    }
    ++count;
    next[entry] = 2 * apexColumn + offset + stride * count;
    column += columnStep;
    crossing += step;
  }

  std::fill(spans.visible + lowest, spans.visible + apexRow + 1, 1);
  // Going down, a row's bound is the farthest along the walk of those at or above it.
  int *const bound = writesFirst ? spans.first : spans.end;
  int farthest = next[apexRow];
  if (columnStep > 0) {
    for (int r = apexRow; r >= lowest; --r)
      bound[r] = farthest = std::max(farthest, next[r]);
  } else {
    for (int r = apexRow; r >= lowest; --r)
      bound[r] = farthest = std::min(farthest, next[r]);
  }
  return true;
}

// An edge toward +z. Row by row from the apex: the walk runs along the row to the column that holds
// the line's crossing with the row's far edge and moves up there. Where that column lies behind
// the walk or off the grid, or (edge 2) the line also leaves that cell through its side, the walk
// runs to the grid's edge and ends. Returns false where it cannot be sure; the rows it wrote by
// then are rewritten alike by the stepwise walk.
bool WalkEdgeUp(const RowSpanArrays &spans, bool secondEdge, float ex, float ez, float ax, float az,
                int apexRow, int apexColumn) {
  const double columnsPerRow = double(ex) / double(ez);
  const double rowsPerColumn = double(ez) / double(ex);
  if (!(std::fabs(columnsPerRow) <= kSteepest) || (secondEdge && !(std::fabs(rowsPerColumn) <= kSteepest)))
    return false;
  const int columnStep = ex > 0 ? 1 : -1;
  const int lastColumn = columnStep > 0 ? kLastCell : 0;
  const double farEdge = -kHalfSide + (apexRow + 1) * kCellSize;
  std::int64_t crossing = Fixed((ax + (farEdge - az) * columnsPerRow + kHalfSide) * kCellsPerUnit);
  const std::int64_t step = Fixed(columnsPerRow);
  std::int64_t sideAtApex = 0;
  std::int64_t sideStep = 0;
  if (secondEdge) {
    sideAtApex = Fixed(SideCrossing(ax, az, rowsPerColumn, apexColumn, columnStep));
    sideStep = Fixed(columnStep * rowsPerColumn);
  }

  int *const bound = secondEdge ? spans.first : spans.end;
  const int offset = secondEdge ? 0 : 2;
  int column = apexColumn;
  int r = apexRow;
  for (; r <= kLastCell; ++r) {
    if (!Clear(crossing))
      return false;
    const std::int64_t far = crossing >> kFractionBits;
    bool up = far >= 0 && far <= kLastCell && (far - column) * columnStep >= 0;
    if (up && secondEdge) {
      const std::int64_t side = sideAtApex + (far - apexColumn) * columnStep * sideStep;
      if (!Clear(side))
        return false;
      up = (side >> kFractionBits) != r;
    }
    if (!up) {
      bound[r] = 2 * lastColumn + offset;
      break;
    }
    column = static_cast<int>(far);
    bound[r] = 2 * column + offset;
    crossing += step;
  }
  std::fill(spans.visible + apexRow, spans.visible + std::min(r, kLastCell) + 1, 1);
  return true;
}

void WalkEdge(const RowSpanArrays &spans, bool secondEdge, float ex, float ez, float ax, float az, int row,
              int column, bool fillWest) {
  const bool walked = ez < 0 ? WalkEdgeDown(spans, !secondEdge, ex, ez, ax, az, row, column, fillWest)
                             : WalkEdgeUp(spans, secondEdge, ex, ez, ax, az, row, column);
  if (!walked)
    WalkEdgeStepwise(spans, secondEdge, ex, ez, ax, az, row, column, fillWest);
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

// Radii in cells whose chords a single-precision square root gives exactly: for n below 2^14 the
// root of n lies at least 1 / 256 below the next integer, far more than the rounding of 2^-17.
constexpr std::int64_t kSmallRadius = 128;

// Integer square roots of 0 .. kRootCount - 1: the chords of every disc of up to 127 cells, which
// covers the distance disc of the viewer's 40 units and most near circles, without a square root.
constexpr int kRootCount = 1 << 14;
struct RootTable {
  unsigned char root[kRootCount];
};
constexpr RootTable MakeRootTable() {
  RootTable table{};
  int root = 0;
  for (int n = 0; n < kRootCount; ++n) {
    if ((root + 1) * (root + 1) <= n)
      ++root;
    table.root[n] = static_cast<unsigned char>(root);
  }
  return table;
}
constexpr RootTable kRoots = MakeRootTable();

// Half the chord of a disc of radius cells, d rows from its centre: the integer square root of
// radius^2 - d^2 (|d| <= radius), exact for every int radius.
__attribute__((noinline)) std::int64_t LargeHalfChord(std::int64_t square) {
  std::int64_t s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(square)));
  while (s * s > square)
    --s;
  while ((s + 1) * (s + 1) <= square)
    ++s;
  return s;
}

std::int64_t HalfChord(std::int64_t radius, std::int64_t d) {
  const std::int64_t square = radius * radius - d * d;
  return square < kRootCount ? kRoots.root[square] : LargeHalfChord(square);
}

} // namespace

void ComputeRowSpans(const RowSpanArrays &spans, Vector3 position, Vector3 direction, bool sHeld,
                     bool shiftHeld) {
  // One array at a time, so that each fill is a run of wide stores.
  std::fill(spans.first, spans.first + kRows, 0);
  std::fill(spans.end, spans.end + kRows, kFullEnd);
  std::fill(spans.visible, spans.visible + kRows, 0);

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
    std::fill(spans.visible, spans.visible + kRows, 1);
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

void TrimRowSpans(const RowSpanArrays &spans, float radius, Vector3 position, Vector3 direction, bool sHeld,
                  bool shiftHeld) {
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

  // Rows beyond the disc are hidden, their spans kept; visible rows within it are narrowed.
  int *const first = spans.first;
  int *const end = spans.end;
  int *const visible = spans.visible;
  const std::int64_t bandLow = std::clamp<std::int64_t>(row - t, 0, kRows);
  const std::int64_t bandHigh = std::clamp<std::int64_t>(row + t, bandLow - 1, kLastCell);
  std::fill(visible, visible + bandLow, 0);
  std::fill(visible + bandHigh + 1, visible + kRows, 0);
  if (t < kSmallRadius) {
    // Every row in one pass of plain selects, which the compiler turns into vector code; the
    // chords come from single-precision square roots, exact for these radii.
    // Only the stretch from the band's first to its last visible row needs the pass.
    int firstShown = int(bandLow);
    int lastShown = int(bandHigh);
    while (firstShown <= lastShown && visible[firstShown] == 0)
      ++firstShown;
    while (lastShown >= firstShown && visible[lastShown] == 0)
      --lastShown;
    const float square = float(t * t);
    const int centre = row;
    for (int r = firstShown; r <= lastShown; ++r) {
      const float d = float(r - centre);
      const int s = int(std::sqrt(square - d * d));
      const int low = 2 * (column - s);
      const int high = 2 * (column + s) + 2;
      const bool shown = visible[r] != 0;
      first[r] = (shown & (low > first[r])) ? low : first[r];
      end[r] = (shown & (high < end[r])) ? high : end[r];
    }
  } else {
    for (std::int64_t r = bandLow; r <= bandHigh; ++r) {
      if (visible[r] == 0)
        continue;
      const std::int64_t s = HalfChord(t, r - row);
      first[r] = static_cast<int>(std::max<std::int64_t>(first[r], 2 * (column - s)));
      end[r] = static_cast<int>(std::min<std::int64_t>(end[r], 2 * (column + s) + 2));
    }
  }

  // The ground the half field of view reaches from the eye's world height, as steep as the view.
  const std::int64_t u = RadiusCells(std::ceil(std::fabs(double(position.y)) * std::tan(kHalfFieldOfView) *
                                               std::fabs(dy) * kCellsPerUnitSingle));
  const std::int64_t firstRow = std::max<std::int64_t>(0, row - u);
  const std::int64_t lastRow = std::min<std::int64_t>(kLastCell, row + u);
  if (u < kSmallRadius) {
    // As in the trim: plain selects and exact single-precision chords, in vector code. A hidden
    // row starts from the inverted span 514 to 0.
    const float square = float(u * u);
    for (int r = int(firstRow); r <= int(lastRow); ++r) {
      const float d = float(r - row);
      const int s = int(std::sqrt(square - d * d));
      const int low = 2 * (column - s);
      const int high = 2 * (column + s) + 2;
      const bool shown = visible[r] != 0;
      const int wasFirst = shown ? first[r] : kFullEnd;
      const int wasEnd = shown ? end[r] : 0;
      const int widenedFirst = low < wasFirst ? low : wasFirst;
      const int widenedEnd = high > wasEnd ? high : wasEnd;
      first[r] = widenedFirst < 0 ? 0 : widenedFirst;
      end[r] = widenedEnd > kFullEnd ? kFullEnd : widenedEnd;
      visible[r] = 1;
    }
    return;
  }
  for (std::int64_t r = firstRow; r <= lastRow; ++r) {
    if (visible[r] == 0) {
      visible[r] = 1;
      first[r] = kFullEnd;
      end[r] = 0;
    }
    const std::int64_t s = HalfChord(u, r - row);
    first[r] =
        static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(first[r], 2 * (column - s))));
    end[r] = static_cast<int>(
        std::min<std::int64_t>(kFullEnd, std::max<std::int64_t>(end[r], 2 * (column + s) + 2)));
  }
}
