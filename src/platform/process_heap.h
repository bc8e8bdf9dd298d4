// The process's heap policy, set once at the very start of every program that draws or measures.
#pragma once

// Keeps freed memory in the process instead of handing it back to the kernel after every frame.
// The GL driver frees and allocates a few megabytes per frame; with the C library's default policy
// each frame then trims the heap and pays the page faults again. Linux only; a no-op elsewhere.
void KeepHeapResident();
