// The row-span operations as first written, test by test and a square root per row: the reference
// for the fast ones in visibility/row_spans.h, with the same arguments and results.
#pragma once

#include "visibility/row_spans.h"

void ReferenceComputeRowSpans(const RowSpanArrays &spans, Vector3 position, Vector3 direction, bool sHeld,
                              bool shiftHeld);
void ReferenceTrimRowSpans(const RowSpanArrays &spans, float radius, Vector3 position, Vector3 direction,
                           bool sHeld, bool shiftHeld);
