// The two row-span operations on the terrain's span arrays: the view wedge, then the distance
// disc and the near circle. Pure arithmetic on three 256-entry arrays: no GL, no allocation.
#pragma once

#include "core/vector3.h"

// The terrain's three RowSpan arrays, 256 entries each. Vertex indices are even, 0..514.
struct RowSpanArrays {
  int *first;
  int *end;
  int *visible;
};

// Resets every row, then marks the rows that the two edges of the view wedge pass through and
// bounds their spans. sHeld moves the apex to the eye; with shiftHeld too, 5 units ahead of it.
void ComputeRowSpans(const RowSpanArrays &spans, Vector3 position, Vector3 direction, bool sHeld,
                     bool shiftHeld);

// Cuts the visible rows to the chord of a disc of radius (world units, scaled by the view's
// horizontal length) around the eye, then adds the disc of ground under an eye that looks down.
// The arrays hold what ComputeRowSpans left for the same pose.
void TrimRowSpans(const RowSpanArrays &spans, float radius, Vector3 position, Vector3 direction, bool sHeld,
                  bool shiftHeld);
