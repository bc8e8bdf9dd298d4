// The heap policy for glibc: how much free memory the allocator may keep before it returns it.
#include "platform/process_heap.h"

#include <cstddef> // Defines __GLIBC__ where the C library is glibc.

#if defined(__GLIBC__)
#include <malloc.h>

namespace {

// Free memory at the top of the heap beyond this is returned to the kernel; the driver's per-frame
// churn stays far below it, so a steady frame allocates without a system call or a page fault.
constexpr int kTrimThreshold = 1 << 30;
// Blocks at least this large are mapped and unmapped on their own. Setting the trim threshold ends
// glibc's dynamic growth of this limit, which would otherwise leave it at 128 KiB, so that the
// driver's larger per-frame buffers would be mapped and faulted in anew every frame. 32 MiB is the
// largest value glibc accepts on 64-bit systems.
constexpr int kMmapThreshold = 32 << 20;

} // namespace
#endif

void KeepHeapResident() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
#endif
}
