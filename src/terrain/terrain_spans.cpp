// The terrain's span refresh: the span operations of visibility/ on its three arrays, with S and
// Shift read from the key-state table.
#include "terrain/terrain.h"

#include "core/key_state.h"
#include "core/keys.h"
#include "visibility/row_spans.h"

namespace {

RowSpanArrays SpanArrays(Terrain &terrain) {
  return {terrain.spanFirst, terrain.spanEnd, terrain.spanVisible};
}

} // namespace

void Terrain::ComputeRowSpans(Vector3 position, Vector3 direction) {
  if (!HasSpans())
    return;
  ::ComputeRowSpans(SpanArrays(*this), position, direction, Held(kKeyS), Held(VK_SHIFT));
}

void Terrain::TrimRowSpans(float radius, Vector3 position, Vector3 direction) {
  if (!HasSpans())
    return;
  ::TrimRowSpans(SpanArrays(*this), radius, position, direction, Held(kKeyS), Held(VK_SHIFT));
}
