#!/usr/bin/env bash
# Explore mode in a window on an X server of its own (Xvfb): how soon a key,
# a drag step and a wheel step show their picture, for a pyramid and for the
# sphere's 198,135 points, and its CPU share while nothing moves.
# usage: bench/explore_window_bench.sh [BUILD_DIR] [ROUNDS]   (default: build, 40)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-40}
if [[ -z "${VANTREL_XVFB:-}" ]]; then
  export VANTREL_XVFB=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$build" "$rounds"
fi
exec "$build/bench/explore_latency" "$build/vantrel" "$rounds"
