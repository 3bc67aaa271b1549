#!/usr/bin/env bash
# Bytes the terminal display writes per frame for each way it draws (braille,
# ascii, sixel, kitty), at 80x24 and 200x60 (or the sizes given), against a
# redraw of every cell. Takes about 30 s per size and way.
#   bench/tty_bytes.sh [build-folder] [COLUMNSxLINES ...]
set -euo pipefail
build=${1:-build}
shift || true
cmake --build "$build" --target vantrel tty_bytes > /dev/null
exec "$build/bench/tty_bytes" "$build/vantrel" "$@"
