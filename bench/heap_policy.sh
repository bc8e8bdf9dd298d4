#!/bin/sh
# What the heap policy of KeepHeapResident saves: korvale-bench at the start pose with the C
# library's default policy and with ours, in alternating processes (A B A B ...), each "on" run
# compared with the "off" run just before it. Run from the repository root after `make build`.
# Usage: bench/heap_policy.sh [pairs] [extra korvale-bench options]
set -eu
pairs=${1:-3}
[ $# -gt 0 ] && shift
bench=${KORVALE_BENCH:-build/korvale-bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
i=1
while [ "$i" -le "$pairs" ]; do
  "$bench" --scenario start --runs 2 --frames 40 --seconds 0 --heap=off --json "$out/off.json" "$@" \
    > /dev/null 2>&1
  echo "pair $i: new = heap policy on, old = off"
  "$bench" --scenario start --runs 2 --frames 40 --seconds 0 --heap=on --compare "$out/off.json" "$@" \
    2> /dev/null | sed -n '/new\/old/,$p'
  i=$((i + 1))
done
