/*
 * Keeps one list of byte sizes: a nothrow array request whose size is listed removes the first
 * match and returns null, and other requests go to the throwing form.
 */
#include "failing_allocation.h"

#include <new>
#include <vector>

namespace {

std::vector<std::size_t> &Pending() {
  // Built on first use, so allocations during static initialisation find it ready.
  static std::vector<std::size_t> sizes;
  return sizes;
}

} // namespace

void FailArrayAllocations(const std::vector<std::size_t> &sizes) { Pending() = sizes; }

int PendingAllocationFailures() { return static_cast<int>(Pending().size()); }

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  std::vector<std::size_t> &pending = Pending();
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (*it == size) {
      pending.erase(it);
      return nullptr;
    }
  }
  // Forwarding to the throwing form keeps new[] and delete[] paired for the sanitizer.
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
