#!/bin/bash
# Start-up cost of the real program, from process start to the first presented frame, split into
# its phases, beside the floor: build/bench/startup_floor (SDL, a window, a context, one cleared
# frame presented). Both are built by `make bench` and run RUNS times each (default 21),
# interleaved in one loop (floor, program; then program, floor; ...) on a private Xvfb at
# 1024 x 768, in a scratch copy of data/. Prints the median, 10th and 90th percentile, minimum and
# maximum of each phase in milliseconds, the floor, and the program's own part: per round the
# program's total minus the floor of the same round.
#   make bench && bench/startup_sdl.sh [--json FILE] [RUNS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${STARTUP_BENCH:-$root/build/bench/startup_sdl_bench}
floor=${STARTUP_FLOOR:-$root/build/bench/startup_floor}
json=
if [[ ${1:-} == --json ]]; then
  json=$(realpath -m "$2")
  shift 2
fi
runs=${1:-21}
for program in "$bench" "$floor"; do
  [[ -x $program ]] || { echo "no $program: run make bench first" >&2; exit 1; }
done

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb writes its display number to the descriptor once it accepts clients.
# -noreset: a server that resets when its last client leaves refuses connections meanwhile, and a
# program started in that moment finds no display ("x11 not available").
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $scratch/display ]] && break
  sleep 0.1
done
[[ -s $scratch/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$scratch/display")
export SDL_VIDEODRIVER=x11

cp -r "$root/data" "$scratch/data"
cd "$scratch"
# The clock is read in the child just before exec; the bench ends itself if it hangs.
launch() {
  (export KORVALE_LAUNCH_US=${EPOCHREALTIME/[.,]/}; exec "$1") >"$2" 2>"$2.err" || {
    echo "$1 failed:" >&2
    cat "$2.err" >&2
    exit 1
  }
}
for run in $(seq "$runs"); do
  if ((run % 2)); then
    launch "$floor" "floor$run.txt"
    launch "$bench" "run$run.txt"
  else
    launch "$bench" "run$run.txt"
    launch "$floor" "floor$run.txt"
  fi
  # The program's own part in this round: its total (line 01) minus the floor.
  paste <(grep -h '^01' "run$run.txt" | cut -f3) <(cut -f3 "floor$run.txt") |
    awk -F '\t' '{ printf "99\town part (program minus floor, same round)\t%.3f\n", $1 - $2 }' >"own$run.txt"
done

renderer=$(grep -h 'GL renderer' run1.txt | cut -f2)
echo "$runs rounds, floor and program interleaved, $(nproc) cores, Xvfb 1024x768x24, $renderer"
printf '%-52s %9s %9s %9s %9s %9s\n' phase median p10 p90 min max
cat run*.txt floor*.txt own*.txt | grep -v 'GL renderer' | sort -t $'\t' -k1,1n -k3,3g |
  awk -F '\t' -v json="$json" -v runs="$runs" -v renderer="${renderer#GL renderer: }" '
    BEGIN { key = "none" }
    function at(p) { i = 1 + p * (n - 1); lo = int(i); return v[lo] + (i - lo) * (v[lo < n ? lo + 1 : lo] - v[lo]) }
    function flush() {
      if (!n) return
      printf "%-52s %9.1f %9.1f %9.1f %9.1f %9.1f\n", name, at(0.5), at(0.1), at(0.9), v[1], v[n]
      if (json != "") {
        gsub(/"/, "\\\"", name)
        sub(/^ +/, "", name)
        rows = rows sprintf("%s\n    {\"phase\": \"%s\", \"median_ms\": %.3f, \"p10_ms\": %.3f, \"p90_ms\": %.3f, \"min_ms\": %.3f, \"max_ms\": %.3f}",
                            rows == "" ? "" : ",", name, at(0.5), at(0.1), at(0.9), v[1], v[n])
      }
    }
    $1 "" != key { flush(); key = $1 ""; name = $2; n = 0 }
    { v[++n] = $3 }
    END {
      flush()
      if (json != "") {
        printf "{\n  \"rounds\": %d,\n  \"size\": \"1024x768\",\n  \"renderer\": \"%s\",\n  \"phases\": [%s\n  ]\n}\n", runs, renderer, rows > json
      }
    }'
