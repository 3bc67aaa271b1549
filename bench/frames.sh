#!/usr/bin/env bash
# The figures of --frames: what a run that keeps every picture costs, and how
# small its PNG files are.
#
#   bench/frames.sh [BUILD] [OTHER-VANTREL]
#
# The time of a --frames run against the plain headless run, as the median
# (with min and max) of the ratios of paired runs; with OTHER-VANTREL (an
# earlier build's program), the --frames run of this build against that
# one's, pair by pair. The pictures' bytes against what `optipng -o2` makes of
# them (scripts/deps.sh --tests installs it).
set -euo pipefail
build=${1:-build}
vantrel=$build/vantrel
other=${2:-}
pairs=${PAIRS:-15}
[[ -x $vantrel ]] || { echo "no $vantrel: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/ratios.sh"

# Microseconds of one run, its output thrown away; a --frames run's folder
# is emptied first.
run_us() {
  rm -rf "$work/frames"
  local start=$EPOCHREALTIME
  "$@" </dev/null >/dev/null
  local end=$EPOCHREALTIME
  echo $(( ${end/./} - ${start/./} ))
}

# The first command's time over the second's, run in turn, pair by pair.
paired() { paired_ratio "$pairs" run_us "$1" "$2"; }

echo "--frames run against the plain run: $(paired "$vantrel --headless --frames $work/frames" "$vantrel --headless")"
if [[ -n $other ]]; then
  echo "--frames run against $other's: $(paired "$vantrel --headless --frames $work/frames" "$other --headless --frames $work/frames")"
fi

rm -rf "$work/frames"
"$vantrel" --headless --frames "$work/frames" </dev/null >/dev/null
bytes() { cat "$1"/*.png | wc -c; }
ours=$(bytes "$work/frames")
echo "pictures: $(ls "$work/frames" | grep -c '\.png$') files, $ours bytes"
if command -v optipng >/dev/null; then
  # optipng writes over the files it is given: it works on a copy.
  cp -r "$work/frames" "$work/optimized"
  ls "$work/optimized"/*.png | xargs -P 4 -n 50 optipng -quiet -o2
  theirs=$(bytes "$work/optimized")
  printf 'against optipng -o2 (%d bytes): %.3f\n' "$theirs" "$(bc -l <<<"$ours / $theirs")"
else
  echo "optipng is missing (scripts/deps.sh --tests): no comparison of sizes"
fi
