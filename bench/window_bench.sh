#!/usr/bin/env bash
# Times the real program in a window on an X server of its own (Xvfb):
#   - how long the scenes last at the PC's pace,
#   - its CPU time while a scene animates, against bench/bare_sdl, a bare SDL2
#     program presenting a 640x350 texture 70 times a second in the same window,
#   - its CPU time while it waits for a key,
#   - the X server's CPU time beside each (what the window hands it to copy is
#     drawn there, on the processor too),
#   - how soon a key ends a scene.
# usage: bench/window_bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build=$(realpath "${1:-build}")
if [[ -z "${VANTREL_XVFB:-}" ]]; then
  export VANTREL_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$build"
fi
vantrel=$build/vantrel
bare=$build/bench/bare_sdl
hz=$(getconf CLK_TCK)

now() { date +%s.%N; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
xserver=$(pgrep -f "^Xvfb $DISPLAY( |\$)" | head -1 || true)
# CPU share of a core that process $1 used from second $2 to second $3 of its
# life; when a fourth argument names a file, the X server's share meanwhile
# goes into it.
cpu_share() {
  local pid=$1 from=$2 to=$3 a b xa=0 xb=0
  sleep "$from"; a=$(ticks "$pid"); [[ -n $xserver ]] && xa=$(ticks "$xserver")
  sleep "$(echo "$to - $from" | bc -l)"; b=$(ticks "$pid"); [[ -n $xserver ]] && xb=$(ticks "$xserver")
  [[ -n ${4:-} ]] && echo "scale=3; ($xb - $xa) / $hz / ($to - $from)" | bc -l >"$4"
  echo "scale=3; ($b - $a) / $hz / ($to - $from)" | bc -l
}
xshare=$(mktemp)
trap 'rm -f "$xshare"' EXIT
wall() {  # seconds a scripted run in the window takes
  local t0 t1
  t0=$(now); "$vantrel" --window --keys "$1" </dev/null >/dev/null; t1=$(now)
  echo "$t1 - $t0" | bc -l
}

echo "== scene durations at the PC's pace (wall clock, minus a run that ends every scene at once)"
# Key tests per scene when left to run: 180, 361, 198135, 90. A key ends the
# scene at the test it comes before, and that scene's getch takes it; the
# scene timed gets its key at its last test, so that it does not wait.
base=$(wall 0:a,1:b,2:c,3:d,4:e)
printf "  start-up and four one-frame scenes: %.2f s\n" "$base"
for row in "show_0 2.57 0:a,180:x,181:c,182:d,183:e" "show_1 5.15 0:a,1:b,362:x,363:d,364:e" \
           "show_2 6 0:a,1:b,2:c,198137:x,198138:e" "show_3 1.28 0:a,1:b,2:c,3:d,93:x"; do
  read -r scene expect keys <<<"$row"
  t=$(wall "$keys")
  printf "  %s: %.2f s (about %s s expected)\n" "$scene" "$(echo "$t - $base" | bc -l)" "$expect"
done

# The median and the range (min-max) of the numbers on standard input.
stats() {
  sort -g | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                    printf "median %.3f (%.3f-%.3f) over %d\n", m, v[1], v[NR], NR}'
}
rounds=${ROUNDS:-5}

echo "== CPU while animating, seconds 1 to 7 (show_0 and show_1), against bare SDL in the same rounds"
for scale in sharp nearest; do
  ratios=()
  for round in $(seq "$rounds"); do
    # Past the title page by a scripted key; the script used up, no wait holds the scenes.
    "$vantrel" --window --scale "$scale" --keys 0:a </dev/null >/dev/null & pid=$!
    v=$(cpu_share $pid 1 7 "$xshare"); vx=$(<"$xshare"); kill $pid; wait $pid 2>/dev/null || true
    "$bare" 8 >/dev/null & pid=$!
    b=$(cpu_share $pid 1 7 "$xshare"); bx=$(<"$xshare"); wait $pid
    ratios+=("$(echo "$v / $b" | bc -l)")
    printf "  %s round %d: vantrel %.3f (X server %.3f), bare SDL %.3f (X server %.3f) of a core\n" \
      "$scale" "$round" "$v" "$vx" "$b" "$bx"
  done
  printf "  --scale %s / bare: %s\n" "$scale" "$(printf '%s\n' "${ratios[@]}" | stats)"
done
"$bare" 3 | sed 's/^/  bare_sdl: /'

echo "== CPU while waiting for a key at the title page, 10 s, share of one core"
shares=() xshares=()
for round in $(seq "$rounds"); do
  # A terminal of its own, so that the wait is for the window's keyboard.
  sleep 30 | script -qfec "exec $vantrel --window" /dev/null >/dev/null & sleep 1
  pid=$(pgrep -n -f "^$vantrel --window$")
  shares+=("$(cpu_share "$pid" 0 10 "$xshare")")
  xshares+=("$(<"$xshare")")
  kill "$pid"; wait 2>/dev/null || true
done
printf "  vantrel:  %s\n" "$(printf '%s\n' "${shares[@]}" | stats)"
printf "  X server: %s\n" "$(printf '%s\n' "${xshares[@]}" | stats)"

echo "== from a key to a new picture: show_0 waits at its end, a key starts show_1"
echo "   (xdotool itself takes about 15 ms, and each look at the window (xwd) about 25 ms)"
for round in 1 2 3; do
  sleep 30 | script -qfec "exec $vantrel --window" /dev/null >/dev/null & sleep 1
  pid=$(pgrep -n -f "^$vantrel --window$")
  win=$(xdotool search --sync --onlyvisible --name '^Vantrel$' | head -1)
  xdotool windowfocus --sync "$win"
  xdotool key a; sleep 3.5
  before=$(xwd -id "$win" -silent | md5sum)
  t0=$(now); xdotool key b
  while [[ "$(xwd -id "$win" -silent | md5sum)" == "$before" ]]; do :; done
  t1=$(now)
  printf "  %.0f ms\n" "$(echo "($t1 - $t0) * 1000" | bc -l)"
  kill "$pid"; wait 2>/dev/null || true
done
