// The heap policy: after it, a freed block of a few megabytes (the driver's per-frame churn) stays
// in the process's heap instead of going back to the kernel, where the next frame would fault it in.
#include "platform/process_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>

TEST(ProcessHeap, AFreedFrameSizedBlockStaysInTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator stands in for glibc's heap, which this test watches";
#endif
  KeepHeapResident();
  constexpr std::size_t kBlock = 8u << 20;
  const std::size_t before = mallinfo2().arena;
  void *block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  // From the heap, not a mapping of its own that free() would unmap at once.
  EXPECT_GE(mallinfo2().arena, before + kBlock);
  EXPECT_LT(mallinfo2().hblkhd, kBlock);
  std::free(block);
  // Not trimmed: the top of the heap keeps the block.
  EXPECT_GE(mallinfo2().arena, before + kBlock);
  EXPECT_GE(mallinfo2().keepcost, kBlock);
}
#endif
