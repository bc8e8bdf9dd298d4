#!/bin/bash
# Start-up cost of the real program, from process start to the first presented frame, split into
# its phases: runs build/bench/startup_sdl_bench (built by `make bench`) RUNS times (default 21) on a
# private Xvfb, in a scratch copy of data/, and prints the median, minimum and maximum of each phase
# in milliseconds.
#   make bench && bench/startup_sdl.sh [RUNS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${STARTUP_BENCH:-$root/build/bench/startup_sdl_bench}
runs=${1:-21}
[[ -x $bench ]] || { echo "no $bench: run make bench first" >&2; exit 1; }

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
for run in $(seq "$runs"); do
  # The clock is read in the child just before exec; the bench ends itself if it hangs.
  if ! (export KORVALE_LAUNCH_US=${EPOCHREALTIME/[.,]/}; exec "$bench") >"run$run.txt" 2>"err$run.txt"; then
    echo "run $run failed:" >&2
    cat "err$run.txt" >&2
    exit 1
  fi
done

echo "$runs runs, $(nproc) cores, Xvfb 1024x768x24, $(grep -h 'GL renderer' run1.txt | cut -f2)"
printf '%-52s %9s %9s %9s\n' phase median min max
grep -hv 'GL renderer' run*.txt | sort -t $'\t' -k1,1n -k3,3g |
  awk -F '\t' '
    function flush() { if (n) printf "%-52s %9.1f %9.1f %9.1f\n", name, v[int((n + 1) / 2)], v[1], v[n] }
    $1 != key { flush(); key = $1; name = $2; n = 0 }
    { v[++n] = $3 }
    END { flush() }'
