#!/bin/sh
# The README's two set-up commands: `./build.sh run` builds and starts the viewer, `./build.sh test`
# builds and runs every test. A newly installed Debian may have no make and no compiler, so this
# needs nothing but a POSIX shell: it installs what is missing (make included) with tools/bootstrap,
# then hands over to make. Any other make target works the same way (`./build.sh bench`).
set -eu

if [ $# -eq 0 ]; then
  echo "usage: ./build.sh run | test | MAKE-TARGET..." >&2
  exit 2
fi

cd "$(dirname "$0")"
tools/bootstrap
exec make "$@"
