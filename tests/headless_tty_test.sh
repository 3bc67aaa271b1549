#!/usr/bin/env bash
# The headless display with a real terminal as standard input, in tmux: keys
# are taken one at a time without echo, the screen is cleared for the title
# and the farewell, and the terminal is left as it was found, on Ctrl+C too.
set -euo pipefail
vantrel=$1
command -v tmux >/dev/null || { echo "tmux is missing"; exit 1; }

work=$(mktemp -d)
sock=""
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

start() {  # start NAME: run the program in a fresh pane, stty before and after
  [[ -n $sock ]] && tmux -L "$sock" kill-server 2>/dev/null || true
  sock="vantrel-headless-$$-$1"  # a server of its own: the last one may still be going away
  tmux -L "$sock" -f /dev/null new-session -d -x 90 -y 30 \
    "stty -a > $work/$1.before; $vantrel --headless; echo \$? > $work/$1.status; stty -a > $work/$1.after; sleep 30"
}
screen() { tmux -L "$sock" capture-pane -p; }
wait_for() {  # wait_for TEXT: until the screen shows it, for 10 s at most
  for _ in $(seq 100); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "never saw: $1"; screen; exit 1
}
wait_file() { for _ in $(seq 100); do [[ -s $1 ]] && return 0; sleep 0.1; done; echo "no $1"; exit 1; }
fail() { echo "FAIL: $*"; screen; exit 1; }

# A whole run: a key for the title page and one at the end of each scene.
start run
wait_for "The Vantrel show"
[[ $(screen | head -n 1) == "The Vantrel show" ]] || fail "title not on a cleared screen"
for _ in 1 2 3 4 5; do
  tmux -L "$sock" send-keys x
  sleep 0.3
done
wait_file "$work/run.status"
[[ $(cat "$work/run.status") == 0 ]] || fail "status $(cat "$work/run.status")"
[[ $(screen | head -n 1) == "Thanks" ]] || fail "farewell not on a cleared screen"
screen | grep -q x && fail "a key was echoed"
cmp -s "$work/run.before" "$work/run.after" || fail "terminal modes changed: $(diff "$work/run.before" "$work/run.after")"

# Ctrl+C at the title page.
start interrupt
wait_for "The Vantrel show"
tmux -L "$sock" send-keys C-c
wait_file "$work/interrupt.status"
[[ $(cat "$work/interrupt.status") == 130 ]] || fail "Ctrl+C gave status $(cat "$work/interrupt.status")"
cmp -s "$work/interrupt.before" "$work/interrupt.after" || fail "terminal modes changed after Ctrl+C"
echo "headless terminal run: ok"
