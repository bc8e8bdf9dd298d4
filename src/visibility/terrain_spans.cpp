// The terrain's span refresh: the free span operations on its three arrays, with S and Shift
// read from the key-state table.
#include "app/key_state.h"
#include "platform/winapi.h"
#include "terrain/terrain.h"
#include "visibility/row_spans.h"

namespace {

constexpr int kKeyS = 0x53; // Virtual-key code of S.

RowSpanArrays SpanArrays(Terrain &terrain) {
  return {terrain.spanFirst, terrain.spanEnd, terrain.spanVisible};
}

// The span arrays are missing only after a failed allocation, which has already been reported.
bool HasSpans(const Terrain &terrain) {
  return terrain.spanFirst != nullptr && terrain.spanEnd != nullptr && terrain.spanVisible != nullptr;
}

} // namespace

void Terrain::ComputeRowSpans(Vector3 position, Vector3 direction) {
  if (!HasSpans(*this))
    return;
  ::ComputeRowSpans(SpanArrays(*this), position, direction, KeyState[kKeyS] != 0, KeyState[VK_SHIFT] != 0);
}

void Terrain::TrimRowSpans(float radius, Vector3 position, Vector3 direction) {
  if (!HasSpans(*this))
    return;
  ::TrimRowSpans(SpanArrays(*this), radius, position, direction, KeyState[kKeyS] != 0,
                 KeyState[VK_SHIFT] != 0);
}
