#!/usr/bin/env bash
# The browser build's cost under Node.js against the native program: the
# unpaced headless run of the whole demonstration, paired run by run.
#
#   bench/web_bench.sh [BUILD]   (default: build, whose web/ holds the browser build)
#
# Two ratios, each the median (with min and max) of paired runs:
#  - the run: the wasm program from its start to its exit (bench/web_run.js),
#    against the native program as a whole process;
#  - the process: node vantrel-node.js as a whole, Node.js's start-up and the
#    wasm's compilation included (about 0.1 s of it here).
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
vantrel=$build/vantrel
wasm=$build/web/vantrel-node.js
runs=${RUNS:-21}
[[ -x $vantrel && -f $wasm ]] || { echo "no $vantrel or $wasm: build with Emscripten installed" >&2; exit 1; }
node=$(command -v node || command -v nodejs)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

us() {  # microseconds of one run of the command
  local start=$EPOCHREALTIME
  "$@" </dev/null >/dev/null
  local end=$EPOCHREALTIME
  echo $(( ${end/./} - ${start/./} ))
}

summary() {  # "median R (min A, max B) of N pairs" of the numbers on standard input
  sort -g | awk '{ r[NR] = $1 } END { printf "median %.2f (min %.2f, max %.2f) of %d pairs\n", r[int((NR + 1) / 2)], r[1], r[NR], NR }'
}

run_ratio=() process_ratio=() native_ms=() wasm_ms=()
for ((i = 0; i < runs; i++)); do
  n=$(us "$vantrel" --headless)
  rm -f "$work/t"
  RUN_TIME_FILE=$work/t "$node" --no-experimental-fetch "$here/web_run.js" "$wasm" --headless </dev/null >/dev/null
  w=$(cat "$work/t")
  p=$(us "$node" --no-experimental-fetch "$wasm" --headless)
  run_ratio+=("$(awk -v w="$w" -v n="$n" 'BEGIN { print w * 1000 / n }')")
  process_ratio+=("$(awk -v p="$p" -v n="$n" 'BEGIN { print p / n }')")
  native_ms+=("$(awk -v n="$n" 'BEGIN { print n / 1000 }')")
  wasm_ms+=("$w")
done
echo "native run, whole process:          $(printf '%s\n' "${native_ms[@]}" | summary | sed 's/ of .*//; s/median/median ms/')"
echo "wasm run under Node.js, the run:    $(printf '%s\n' "${wasm_ms[@]}" | summary | sed 's/ of .*//; s/median/median ms/')"
echo "wasm / native, the run:             $(printf '%s\n' "${run_ratio[@]}" | summary)"
echo "wasm / native, the whole process:   $(printf '%s\n' "${process_ratio[@]}" | summary)"
