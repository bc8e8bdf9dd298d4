// Makes chosen non-throwing array allocations fail, to reach the out-of-memory paths of code that
// allocates with new (std::nothrow) T[n]. Linking this replaces that operator in the test program;
// every other allocation goes through the ordinary (and, under ASan, the checked) allocator.
#pragma once

#include <cstddef>
#include <vector>

// The next non-throwing array allocation of each listed size in bytes returns null; sizes listed
// twice fail twice. Clears any earlier list.
void FailArrayAllocations(const std::vector<std::size_t> &sizes);
// Sizes still waiting to fail.
int PendingAllocationFailures();
