#!/usr/bin/env bash
# The headless display with a real terminal as standard input, in tmux: keys
# are taken one at a time without echo, an arrow key is one extended key, the
# screen is cleared for the title and the farewell, and the terminal is left
# as it was found, on Ctrl+C too. Exits 77 (skipped) when tmux is missing.
set -euo pipefail
vantrel=$1
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

work=$(mktemp -d)
sock=""
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

start() {  # start NAME [REDIRECT]: run the program in a fresh pane, stty before and after
  [[ -n $sock ]] && tmux -L "$sock" kill-server 2>/dev/null || true
  sock="vantrel-headless-$$-$1"  # a server of its own: the last one may still be going away
  tmux -L "$sock" -f /dev/null new-session -d -x 90 -y 30 \
    "echo 'before the run'; stty -a > $work/$1.before; $vantrel --headless --trace $work/$1.trace ${2:-}; echo \$? > $work/$1.status; stty -a > $work/$1.after; sleep 30"
}
screen() { tmux -L "$sock" capture-pane -p; }
poll() {  # poll WHAT CONDITION...: until the condition holds, for 10 s at most
  local what=$1; shift
  for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done
  echo "never: $what"; screen; exit 1
}
shows() { screen | grep -qF -- "$1"; }
waits() { [[ -f $2 ]] && (( $(grep -c '^getch$' "$2") >= $1 )); }
wait_getch() {  # wait_getch NAME N: until the program waits for its N-th key
  poll "wait number $2 for a key" waits "$2" "$work/$1.trace"
}
fail() { echo "FAIL: $*"; screen; exit 1; }
ended() {  # ended NAME STATUS: the run ended with this status, the terminal's modes as before
  poll "$1 ended" test -s "$work/$1.status"
  [[ $(cat "$work/$1.status") == "$2" ]] || fail "$1: status $(cat "$work/$1.status"), expected $2"
  cmp -s "$work/$1.before" "$work/$1.after" || fail "$1: terminal modes changed: $(diff "$work/$1.before" "$work/$1.after")"
}
keys_to_the_end() {  # keys_to_the_end NAME: a key for the title page and one at the end of each scene
  for n in 1 2 3 4 5; do
    wait_getch "$1" "$n"
    tmux -L "$sock" send-keys x
  done
}

# A whole run: a key for the title page and one at the end of each scene.
start run
poll "the title" shows "The Vantrel show"
[[ $(screen | head -n 1) == "The Vantrel show" ]] || fail "title not on a cleared screen"
keys_to_the_end run
ended run 0
[[ $(screen | head -n 1) == "Thanks" ]] || fail "farewell not on a cleared screen"
screen | grep -q x && fail "a key was echoed"

# Standard output redirected: the lines go to the file and no control code
# with them, while the terminal itself is still cleared.
start redirected "> $work/out.txt"
keys_to_the_end redirected
ended redirected 0
printf 'The Vantrel show\ncoded by Velkaris\ne-mail : velkaris@example.org\nThanks\n' | cmp -s - "$work/out.txt" ||
  fail "redirected output: $(od -c "$work/out.txt" | head)"
screen | grep -q "before the run" && fail "the terminal was not cleared"

# An arrow key leaves the title page as one extended key: 0, then its scan
# code, held back for the first scene's wait. So the first scene is not
# ended by it and runs all its 180 frames, and then does not wait.
start arrow
wait_getch arrow 1
tmux -L "$sock" send-keys Up
wait_getch arrow 3  # the second scene's wait
frames=$(awk '/^getch$/ {n++} n == 1 && /^bioskey 1$/ {f++} END {print f}' "$work/arrow.trace")
[[ $frames == 180 ]] || fail "the first scene ran $frames frames after an arrow key, not 180"
tmux -L "$sock" send-keys C-c
ended arrow 130

# What a terminal sends that is no key names none: a parameter that would
# wrap into F5 (ESC [ 4294967311 ~) or overflow, answers to questions nobody
# asked. So the x after them ends the title page alone, and the first scene
# runs all its 180 frames.
start noise
wait_getch noise 1
noise=$'\e[4294967311~\e[99999999999~\e[?62;22c\e_Gi=31;OK\e\\\e[24;80Rx'
# shellcheck disable=SC2046  # an argument a byte
tmux -L "$sock" send-keys -H $(printf '%s' "$noise" | od -An -tx1)
wait_getch noise 2
frames=$(awk '/^getch$/ {n++} n == 1 && /^bioskey 1$/ {f++} END {print f}' "$work/noise.trace")
[[ $frames == 180 ]] || fail "the first scene ran $frames frames after the terminal's noise and x, not 180"
tmux -L "$sock" send-keys C-c
ended noise 130

# Ctrl+C at the title page.
start interrupt
poll "the title" shows "The Vantrel show"
wait_getch interrupt 1
tmux -L "$sock" send-keys C-c
ended interrupt 130
# Ctrl+Z and fg, from a shell with job control: the shell's modes while the
# program is stopped, single-key mode back after fg (keys taken at once,
# unechoed, so the run goes on to its end).
tmux -L "$sock" kill-server 2>/dev/null || true
sock="vantrel-headless-$$-suspend"
tmux -L "$sock" -f /dev/null new-session -d -x 90 -y 30 \
  "exec env -i PATH='$PATH' HOME='$work' HISTFILE=/dev/null TERM=\"\$TERM\" PS1='$ ' bash --norc --noprofile -i"
type_line() { tmux -L "$sock" send-keys -l "$1"; tmux -L "$sock" send-keys Enter; }
prompt_back() { [[ "$(screen | grep -v '^$' | tail -1)" == '$' ]]; }
poll "the shell" prompt_back
type_line "stty -a > $work/suspend.before"
poll "stty" test -s "$work/suspend.before"
type_line "clear; sh -c 'echo \$\$ > $work/suspend.pid; exec $vantrel --headless --trace $work/suspend.trace'"
wait_getch suspend 1
tmux -L "$sock" send-keys C-z
stopped() { [[ -s $work/suspend.pid && $(awk '{ print $3 }' "/proc/$(cat "$work/suspend.pid")/stat") == T ]]; }
poll "the program stopped" stopped
poll "the shell" prompt_back
type_line "stty -a > $work/suspend.suspended"
poll "stty" test -s "$work/suspend.suspended"
cmp -s "$work/suspend.before" "$work/suspend.suspended" ||
  fail "suspended: terminal modes not the shell's: $(diff "$work/suspend.before" "$work/suspend.suspended")"
type_line "clear; fg"
for n in 2 3 4 5; do
  tmux -L "$sock" send-keys x
  wait_getch suspend "$n"
done
tmux -L "$sock" send-keys x
poll "the run's end" test ! -e "/proc/$(cat "$work/suspend.pid")"
poll "the shell" prompt_back
screen | grep -q x && fail "a key was echoed after fg"
type_line "echo \$? > $work/suspend.status; stty -a > $work/suspend.after"
ended suspend 0
echo "headless terminal run: ok"
