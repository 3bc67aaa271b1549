#!/usr/bin/env bash
# The finished program's figures: the time of an unpaced headless run of the
# whole demonstration against the bare work it must do, with and without a
# recording; the recording's size; peak memory; and, when this build has a
# window, the window's memory and its start-up time to the title page.
#
#   bench/measure.sh [BUILD]     (default: build; configure with -DVANTREL_BENCH=ON)
#
# Times are the best and the median of several runs: the machine is shared.
# The headless run's cost against its limit, the bare program that does only
# its arithmetic, is the ratio of paired runs, as median with min and max.
set -euo pipefail
build=${1:-build}
vantrel=$build/vantrel
bare=$build/bench/bare
runs=${RUNS:-9}
[[ -x $vantrel ]] || { echo "no $vantrel: build first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time: scripts/deps.sh --tests" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Microseconds, and milliseconds, of one run of the command, its output thrown away.
run_us() {
  local start=$EPOCHREALTIME
  "$@" </dev/null >/dev/null
  local end=$EPOCHREALTIME
  echo $(( ${end/./} - ${start/./} ))
}
run_ms() { echo $(( $(run_us "$@") / 1000 )); }

# "best B ms, median M ms" of $runs runs.
timed() {
  local t=()
  for ((i = 0; i < runs; i++)); do t+=("$(run_ms "$@")"); done
  mapfile -t t < <(printf '%s\n' "${t[@]}" | sort -n)
  echo "best ${t[0]} ms, median ${t[$((runs / 2))]} ms"
}

# "median R (min A, max B)" of the ratio of the first command's time to the
# second's, run in turn, pair by pair.
paired() {
  local r=()
  for ((i = 0; i < runs * 3; i++)); do
    local a b
    a=$(run_us $1)
    b=$(run_us $2)
    r+=("$(bc -l <<<"$a / $b")")
  done
  mapfile -t r < <(printf '%s\n' "${r[@]}" | sort -g)
  printf 'median %.3f (min %.3f, max %.3f) of %d pairs\n' "${r[$((${#r[@]} / 2))]}" "${r[0]}" "${r[-1]}" "${#r[@]}"
}

peak_kb() {
  /usr/bin/time -f %M "$@" </dev/null 2>&1 >/dev/null | tail -1
}

window_figures() {
  local dir=$work/start
  # The whole demonstration, unpaced, its waits ended by the empty script.
  echo "peak resident memory:              $(peak_kb "$vantrel" --window --speed max --keys '') KiB"
  # Start-up: from exec to the title page's first picture.
  local t=()
  for ((i = 0; i < runs; i++)); do
    rm -rf "$dir"
    mkdir "$dir"
    local start=$EPOCHREALTIME
    "$vantrel" --window --frames "$dir" </dev/null >/dev/null 2>&1 &
    local pid=$!
    while [[ ! -e $dir/000001.png ]] && kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
    local end=$EPOCHREALTIME
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    t+=("$(( (${end/./} - ${start/./}) / 1000 ))")
  done
  mapfile -t t < <(printf '%s\n' "${t[@]}" | sort -n)
  echo "start-up to the title page:        best ${t[0]} ms, median ${t[$((runs / 2))]} ms"
}
# Inside the X server this script started for the window's figures.
if [[ -n ${VANTREL_IN_XVFB:-} ]]; then
  window_figures
  exit
fi

echo "== unpaced headless run of the whole demonstration ($runs runs)"
if [[ -x $bare ]]; then
  echo "bare work (bench/bare.cpp):        $(timed "$bare")"
  echo "headless / bare work, paired:      $(paired "$vantrel --headless" "$bare")"
else
  echo "bare work: $bare not built (configure with -DVANTREL_BENCH=ON)"
fi
echo "headless:                          $(timed "$vantrel" --headless)"
echo "headless, recording:               $(timed "$vantrel" --headless --record "$work/demo.gif")"
echo "headless, every picture as PNG:    $(timed "$vantrel" --headless --frames "$work/frames")"

echo "== the recording"
"$vantrel" --headless --record "$work/demo.gif" </dev/null >/dev/null
size=$(stat -c %s "$work/demo.gif")
if command -v gifsicle >/dev/null; then
  info=$(gifsicle --info "$work/demo.gif")
  frames=$(grep -c '+ image #' <<<"$info")
  length=$(grep -oE 'delay [0-9.]+s' <<<"$info" | awk '{sum += $2} END {printf "%.2f", sum}')
  echo "whole demonstration: $size bytes ($((size / 1024)) KiB), $frames frames, ${length} s"
else
  echo "whole demonstration: $size bytes ($((size / 1024)) KiB)"
fi

echo "== peak resident memory"
echo "headless:                          $(peak_kb "$vantrel" --headless) KiB"
echo "headless, recording:               $(peak_kb "$vantrel" --headless --record "$work/demo.gif") KiB"

echo "== window"
probe=$("$vantrel" --window --keys '0:a,0:b,0:c,0:d,0:e' 2>&1 </dev/null >/dev/null) && status=0 || status=$?
if [[ $status -eq 255 && -z ${DISPLAY:-} ]] && command -v xvfb-run >/dev/null; then
  probe=$(xvfb-run -a "$vantrel" --window --keys '0:a,0:b,0:c,0:d,0:e' 2>&1 </dev/null >/dev/null) && status=0 || status=$?
  [[ $status -eq 0 ]] && { VANTREL_IN_XVFB=1 RUNS=$runs xvfb-run -a "$0" "$build"; exit; }
fi
if [[ $status -eq 0 ]]; then
  window_figures
else
  echo "no window figures: ${probe:-the window does not open}"
fi
