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
# its arithmetic, and the recording run's against the plain run, are ratios
# of paired runs, as median with min and max. The first pair runs on one
# processor (PIN, by default the last), so that neither program is moved
# between processors or shares its caches with its own threads. The recording's size is set
# against what gifsicle -O3 makes of it.
set -euo pipefail
build=${1:-build}
vantrel=$build/vantrel
bare=$build/bench/bare
runs=${RUNS:-9}
pin=${PIN:-$(($(nproc) - 1))}
[[ -x $vantrel ]] || { echo "no $vantrel: build first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time: scripts/deps.sh --tests" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/ratios.sh"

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

# The ratio of the first command's time to the second's, pair by pair.
paired() { paired_ratio $((runs * 3)) run_us "$1" "$2"; }

# Milliseconds of processor time (user and system) of one run: the run
# itself and every thread it starts.
run_cpu_ms() {
  local TIMEFORMAT='%3U %3S' t
  t=$({ time "$@" </dev/null >/dev/null 2>&1; } 2>&1)
  awk '{printf "%d", ($1 + $2) * 1000}' <<<"$t"
}

# As paired, in processor time.
paired_cpu() { paired_ratio $((runs * 3)) run_cpu_ms "$1" "$2"; }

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
    while ! compgen -G "$dir/*.png" >/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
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
  # The measuring shell is pinned, and its children with it: taskset's own
  # start is in neither time.
  echo "headless / bare work, paired on processor $pin:"
  echo "  elapsed:                         $(taskset -cp "$pin" $BASHPID >/dev/null && paired "$vantrel --headless" "$bare")"
  echo "  processor time:                  $(taskset -cp "$pin" $BASHPID >/dev/null && paired_cpu "$vantrel --headless" "$bare")"
else
  echo "bare work: $bare not built (configure with -DVANTREL_BENCH=ON)"
fi
echo "headless:                          $(timed "$vantrel" --headless)"
echo "headless, recording:               $(timed "$vantrel" --headless --record "$work/demo.gif")"
# A fresh folder each time: one that holds an earlier run's pictures is refused.
fresh_frames() { rm -rf "$work/frames" && "$vantrel" --headless --frames "$work/frames"; }
echo "headless, every picture as PNG:    $(timed fresh_frames)"
# What recording costs the run: the recording run against the plain one.
for aspect in 4:3 square; do
  record="$vantrel --headless --aspect $aspect --record $work/demo.gif"
  echo "recording at $aspect / headless, paired:"
  echo "  elapsed:                         $(paired "$record" "$vantrel --headless")"
  echo "  processor time:                  $(paired_cpu "$record" "$vantrel --headless")"
done

echo "== the recording"
for aspect in 4:3 square; do
  "$vantrel" --headless --aspect "$aspect" --record "$work/demo.gif" </dev/null >/dev/null
  size=$(stat -c %s "$work/demo.gif")
  if command -v gifsicle >/dev/null; then
    info=$(gifsicle --info "$work/demo.gif")
    frames=$(grep -c '+ image #' <<<"$info")
    length=$(grep -oE 'delay [0-9.]+s' <<<"$info" | awk '{sum += $2} END {printf "%.2f", sum}')
    echo "whole demonstration at $aspect: $size bytes ($((size / 1024)) KiB), $frames frames, ${length} s"
    # The best optimiser's film of the same frames, against ours.
    best=$(gifsicle -O3 "$work/demo.gif" | wc -c)
    echo "  gifsicle -O3 of it: $best bytes; ours / its: $(bc -l <<<"$size / $best" | xargs printf '%.4f')"
  else
    echo "whole demonstration at $aspect: $size bytes ($((size / 1024)) KiB) (gifsicle not installed)"
  fi
done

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
