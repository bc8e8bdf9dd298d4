#!/bin/sh
# What the heap policy of KeepHeapResident saves: korvale-bench with the C library's default heap
# policy (this side, --heap=off) against the same program given that policy through glibc's
# environment variables (the other side), in alternating processes, case by case with intervals.
# The other side's figures are ours; the ratio this ÷ other is the cost of the default policy.
# Run from the repository root after `make build`.
# Usage: bench/heap_policy.sh [runs] [extra korvale-bench options]
set -eu
runs=${1:-6}
[ $# -gt 0 ] && shift
bench=${KORVALE_BENCH:-build/korvale-bench}
# The values KeepHeapResident gives mallopt (src/platform/process_heap.cpp).
exec "$bench" --scenario start --heap=off --runs "$runs" \
  --versus-env=MALLOC_TRIM_THRESHOLD_=1073741824 --versus-env=MALLOC_MMAP_THRESHOLD_=33554432 "$@"
