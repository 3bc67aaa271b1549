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

start() {  # start NAME [REDIRECT]: run the program in a fresh pane, stty before and after
  [[ -n $sock ]] && tmux -L "$sock" kill-server 2>/dev/null || true
  sock="vantrel-headless-$$-$1"  # a server of its own: the last one may still be going away
  tmux -L "$sock" -f /dev/null new-session -d -x 90 -y 30 \
    "echo 'before the run'; stty -a > $work/$1.before; $vantrel --headless ${2:-}; echo \$? > $work/$1.status; stty -a > $work/$1.after; sleep 30"
}
screen() { tmux -L "$sock" capture-pane -p; }
wait_for() {  # wait_for TEXT: until the screen shows it, for 10 s at most
  for _ in $(seq 100); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "never saw: $1"; screen; exit 1
}
wait_file() { for _ in $(seq 100); do [[ -s $1 ]] && return 0; sleep 0.1; done; echo "no $1"; exit 1; }
fail() { echo "FAIL: $*"; screen; exit 1; }
ended() {  # ended NAME STATUS: the run ended with this status, the terminal's modes as before
  wait_file "$work/$1.status"
  [[ $(cat "$work/$1.status") == "$2" ]] || fail "$1: status $(cat "$work/$1.status"), expected $2"
  cmp -s "$work/$1.before" "$work/$1.after" || fail "$1: terminal modes changed: $(diff "$work/$1.before" "$work/$1.after")"
}
keys_to_the_end() {  # a key for the title page and one at the end of each scene
  for _ in 1 2 3 4 5; do
    tmux -L "$sock" send-keys x
    sleep 0.3
  done
}

# A whole run: a key for the title page and one at the end of each scene.
start run
wait_for "The Vantrel show"
[[ $(screen | head -n 1) == "The Vantrel show" ]] || fail "title not on a cleared screen"
keys_to_the_end
ended run 0
[[ $(screen | head -n 1) == "Thanks" ]] || fail "farewell not on a cleared screen"
screen | grep -q x && fail "a key was echoed"

# Standard output redirected: the lines go to the file and no control code
# with them, while the terminal itself is still cleared.
start redirected "> $work/out.txt"
sleep 1  # nothing to wait for on the screen: the title went to the file
keys_to_the_end
ended redirected 0
printf 'The Vantrel show\ncoded by Velkaris\ne-mail : velkaris@example.org\nThanks\n' | cmp -s - "$work/out.txt" ||
  fail "redirected output: $(od -c "$work/out.txt" | head)"
screen | grep -q "before the run" && fail "the terminal was not cleared"

# Ctrl+C at the title page.
start interrupt
wait_for "The Vantrel show"
tmux -L "$sock" send-keys C-c
ended interrupt 130
echo "headless terminal run: ok"
