#!/usr/bin/env bash
# Retakes the README's screenshots: the viewer framed at 1024 x 768 on a private Xvfb screen of
# that size, driven with xdotool, each picture read back from the X server. The frame-rate figures
# differ from run to run; everything else is the same every time.
#   docs/screenshots/take.sh [path/to/korvale]    (default: build/korvale; run `make build` first)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
binary=$(realpath "${1:-$root/build/korvale}")
out=$root/docs/screenshots
work=$(mktemp -d)
xvfb=
program=

cleanup() {
  [ -n "$program" ] && kill -KILL "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill -KILL "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls a command for up to 30 s.
wait_for() {
  for _ in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "take.sh: timed out waiting for: $*" >&2
  return 1
}

cp -r "$root/data" "$work/"
printf 'width=1024\nheight=768\ncolorbit=32\nfullscreen=n\n' >"$work/data/init.txt"

# -noreset: a server that resets when its last client leaves refuses connections meanwhile, and a
# program started in that moment finds no display ("x11 not available").
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
wait_for test -s "$work/display"
export DISPLAY=":$(cat "$work/display")" SDL_VIDEODRIVER=x11

(cd "$work" && exec "$binary") &
program=$!
wait_for xdotool search --name '^Korvale$'
sleep 2 # The first frames, and a settled frame rate.

# The program reads keys once a frame, after all waiting input: a key must stay down for a frame.
press() {
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
}

shot() {
  sleep 1
  xwd -root -silent | convert xwd:- "$out/$1"
  echo "take.sh: $out/$1"
}

shot start.png

press 3
xdotool keydown k
shot top_view_mode3.png
xdotool keyup k

press 2
press p
shot wireframe.png
press p

xdotool keydown h
shot help.png
xdotool keyup h

xdotool keydown Escape
wait_for sh -c "! kill -0 $program"
xdotool keyup Escape
wait "$program"
program=
