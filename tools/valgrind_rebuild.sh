#!/bin/bash
# F1 REBUILDS times (default 20) in a row, then Esc, with the real program under valgrind's memcheck
# on a private Xvfb, driven through the X server as a person would: reports the definitely and
# indirectly lost bytes once Mesa's, LLVM's, SDL's and the X libraries' own allocations are
# suppressed (tools/valgrind_rebuild.supp; no entry names a frame of ours), the suppressed amounts,
# and every remaining loss record. Slow: about a minute per rebuild.
#   make build && tools/valgrind_rebuild.sh [REBUILDS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
binary=${KORVALE:-$root/build/korvale}
rebuilds=${1:-20}
step_seconds=600 # Longest wait for one step under valgrind.
[[ -x $binary ]] || { echo "no $binary: run make build first" >&2; exit 1; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

wait_for() { # seconds, command...: true once the command succeeds
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# A screen of the window's size, so that F1's full screen needs no other display mode; no key
# auto-repeat, so that a key held until the program reacts acts once.
# -noreset: a server that resets when its last client leaves refuses connections meanwhile, and a
# program started in that moment finds no display ("x11 not available").
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp -noreset -r 3>"$scratch/display" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$scratch/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$scratch/display")
export SDL_VIDEODRIVER=x11

# Creation and destruction of the top-level windows, to see each rebuild's old window go.
stdbuf -oL xev -root -event substructure >"$scratch/events" 2>/dev/null &
pids+=($!)

mkdir "$scratch/run"
cp -r "$root/data" "$scratch/run/data"
printf 'width=320\nheight=240\ncolorbit=24\nfullscreen=n\n' >"$scratch/run/data/init.txt"
# Symbols of unloaded libraries are kept, since SDL unloads Mesa before the leak check runs.
(cd "$scratch/run" && exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
  --keep-debuginfo=yes --num-callers=40 --suppressions="$root/tools/valgrind_rebuild.supp" \
  --log-file="$scratch/memcheck.%p.log" "$binary") >"$scratch/stdout" 2>"$scratch/stderr" &
program=$!
pids+=($program)

main_window() { xdotool search --onlyvisible --name '^Korvale$' 2>/dev/null | head -n 1; }
focused() { local id; id=$(main_window) && [[ -n $id && $(xdotool getwindowfocus 2>/dev/null) == "$id" ]]; }
ended() { [[ ! -e /proc/$program ]] || [[ $(awk '{print $3}' "/proc/$program/stat" 2>/dev/null) == Z ]]; }
destructions() { # of the window with this id in hex; xev names the window on the event's second line
  grep -A1 '^DestroyNotify' "$scratch/events" | grep -c " window $1\$" || true
}
destroyed() { (($(destructions "$1") > $2)); }

echo "start: waiting for the window"
wait_for "$step_seconds" focused || {
  echo "no focused window (window $(main_window), focus $(xdotool getwindowfocus))" >&2
  cat "$scratch/stderr" >&2
  exit 1
}
for rebuild in $(seq "$rebuilds"); do
  id=$(printf '0x%x' "$(main_window)")
  before=$(destructions "$id")
  xdotool keydown F1
  wait_for "$step_seconds" destroyed "$id" "$before" || { echo "rebuild $rebuild: window stayed" >&2; exit 1; }
  xdotool keyup F1
  wait_for "$step_seconds" focused || { echo "rebuild $rebuild: no new window" >&2; exit 1; }
  echo "rebuild $rebuild done after ${SECONDS}s"
done
xdotool keydown Escape
wait_for "$step_seconds" ended || { echo "did not end on Esc" >&2; exit 1; }
xdotool keyup Escape || true
wait "$program" && status=0 || status=$?
echo "exit code $status after ${SECONDS}s"

log="$scratch/memcheck.$program.log"
echo "== leak summary after $rebuilds rebuilds (suppressed: the libraries' own allocations)"
grep -A5 'LEAK SUMMARY' "$log" | sed 's/^==[0-9]*== *//'
grep -A3 'ERROR SUMMARY' "$log" | sed 's/^==[0-9]*== *//'
echo "== loss records and errors not suppressed"
awk '/are (definitely|indirectly) lost|^==[0-9]+== (Invalid|Conditional|Use of|Mismatched)/ { show = 1 }
     /^==[0-9]+== $/ { if (show) print ""; show = 0 }
     show { sub(/^==[0-9]+== /, ""); print }' "$log"
