#!/usr/bin/env bash
# The real program in a real terminal: a shell in tmux, on a tmux server of
# its own, typed at with send-keys and read with capture-pane.
#   tty_e2e.sh path/to/vantrel
# Exits 77 (skipped) only when tmux is missing.
set -euo pipefail

vantrel=$(realpath "$1")
command -v tmux > /dev/null || { echo "tmux is not installed"; exit 77; }

export LC_ALL=C.UTF-8
work=$(mktemp -d)
socket="vantrel-e2e-$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tmx kill-server 2> /dev/null || true; rm -rf "$work" 2> /dev/null || true; }
trap cleanup EXIT

screen() { tmx capture-pane -p -t t; }
show() { echo "--- screen ($1):"; screen | sed 's/^/|/'; }
fail() { echo "FAIL: $*"; show "at the failure"; exit 1; }
step() { echo "== $*"; }
type_line() { tmx send-keys -t t -l "$1"; tmx send-keys -t t Enter; }

# Braille cells on the screen, and the first and last column they take.
braille() { screen | perl -CSD -ne '$n += () = /[\x{2801}-\x{28FF}]/g; END { print $n + 0, "\n" }'; }
braille_columns() {
    screen | perl -CSD -ne '
        while (/[\x{2801}-\x{28FF}]/g) { my $p = pos() - 1; $f = $p if !defined $f || $p < $f; $l = $p if !defined $l || $p > $l }
        END { print defined $f ? "$f $l\n" : "-1 -1\n" }'
}

# Polls `condition` (a shell command) up to `seconds`.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local end=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < end)) || fail "waited ${seconds}s for $what"
        sleep 0.1
    done
}
has_braille() { (($(braille) > ${1:-0})); }
no_braille() { (($(braille) == 0)); }
screen_has() { screen | grep -qF -- "$1"; }
line_is() { [[ "$(screen | sed -n "$1p")" == "$2" ]]; }
prompt_back() { [[ "$(screen | grep -v '^$' | tail -1)" == '$' ]]; }  # capture-pane drops trailing blanks
picture_within() {  # the picture is there, and only between these columns
    local first last
    read -r first last <<< "$(braille_columns)"
    (($(braille) > 10 && first >= $1 && last <= $2))
}
pane_width_is() { [[ "$(tmx display -p -t t '#{pane_width}')" == "$1" ]]; }
title_on_top() { line_is 1 "The Vantrel show" && line_is 2 "coded by Velkaris" && line_is 3 "e-mail : velkaris@example.org"; }

check_modes() {  # the terminal's modes as they were before the run
    wait_for 10 "the shell" prompt_back
    type_line "stty -a > $work/after-$1"
    wait_for 10 "stty" test -s "$work/after-$1"
    cmp -s "$work/before" "$work/after-$1" || { diff "$work/before" "$work/after-$1" || true; fail "terminal modes changed ($1)"; }
}
check_status() {
    wait_for 10 "the shell" prompt_back
    type_line "echo \$? > $work/status-$1"
    wait_for 10 "the status" test -s "$work/status-$1"
    [[ "$(cat "$work/status-$1")" == "$2" ]] || fail "exit status $(cat "$work/status-$1"), expected $2 ($1)"
}

tmx new-session -d -s t -x 100 -y 30 \
    "exec env -i PATH='$PATH' HOME='$work' HISTFILE=/dev/null LANG=C.UTF-8 TERM=\"\$TERM\" PS1='$ ' bash --norc --noprofile"
tmx set-option -t t history-limit 1000 > /dev/null
wait_for 10 "the shell" prompt_back
type_line "stty -a > $work/before"
wait_for 10 "stty" test -s "$work/before"

# --- a slow run: the title, the picture, resizing, Ctrl+Z, Ctrl+C -----------
step "title page"
type_line "$vantrel --tty --speed 0.2"
wait_for 10 "the title lines on a cleared screen" title_on_top
show "title page"
no_braille || fail "a picture on the title page"

# Asked at start, tmux says it draws no pixels (no sixel in its Debian
# build, no kitty protocol): braille.
step "a scene in braille, fitted 4:3 and centred"
tmx send-keys -t t x
# 100 × 30 cells: the picture is 80 × 30, from column 10 to 89. (Polled as
# one condition: the first flip shows an empty page right after the circle.)
wait_for 10 "the picture within columns 10..89" picture_within 10 89
show "first scene at 100x30"

step "resize to 60x20: re-fitted"
tmx resize-window -t t -x 60 -y 20
wait_for 10 "a 60-column screen" pane_width_is 60
# 60 × 20 cells: the picture is 53 × 20, from column 3 to 55.
wait_for 10 "the picture within columns 3..55" picture_within 3 55
show "first scene at 60x20"

step "resize to 12x4: too small"
tmx resize-window -t t -x 12 -y 4
wait_for 10 "the too-small line" line_is 1 "terminal too"
show "at 12x4"
no_braille || fail "a picture on a screen too small for one"

step "back to 100x30"
tmx resize-window -t t -x 100 -y 30
wait_for 10 "the picture back" has_braille 20

step "Ctrl+Z: the terminal as it was; fg: the picture back"
tmx send-keys -t t C-z
wait_for 10 "the job stopped" screen_has "Stopped"
show "suspended"
no_braille || fail "the picture stayed on the screen while suspended"
screen_has "The Vantrel show" || fail "the title lines left the normal screen"
check_modes suspended
type_line "fg"
wait_for 10 "the picture redrawn" has_braille 20
show "resumed"

step "Ctrl+C: status 130, terminal restored"
tmx send-keys -t t C-c
check_status ctrl-c 130
check_modes ctrl-c
no_braille || fail "the picture stayed after Ctrl+C"
screen_has "The Vantrel show" || fail "the title lines are gone from the normal screen"

# --- a run at the PC's pace: an arrow key, the farewell ----------------------
step "an Up arrow ends the first scene; its scan code ends the second"
type_line "clear"
# Input from /dev/null, as a desktop's launcher gives it: still no
# redirection, so the waits are for the terminal's keys.
type_line "$vantrel --tty --trace $work/trace < /dev/null"
wait_for 10 "the title lines" title_on_top
tmx send-keys -t t x
wait_for 10 "the first scene" has_braille 20
tmx send-keys -t t Up
# The second scene runs its 361 frames (about 5 s) and closes without
# waiting; the sphere of the third then builds up, untouched by any key.
wait_for 40 "the sphere of the third scene" has_braille 600
show "the sphere"

step "the farewell on a cleared screen"
tmx send-keys -t t a  # ends the third scene
tmx send-keys -t t b  # and the fourth
wait_for 20 "Thanks" line_is 1 "Thanks"
wait_for 10 "the shell" prompt_back
show "farewell"
[[ "$(screen | grep -c .)" == 2 ]] || fail "more than the farewell and the prompt on the screen"
check_status farewell 0
check_modes farewell
# Frames of each scene: had the arrow come as Esc [ A, the second scene
# would have ended after one frame.
frames=$(awk '/^initgraph/ { n++ } /^setvisualpage/ { f[n]++ } END { print f[1] + 0, f[2] + 0 }' "$work/trace")
read -r first_frames second_frames <<< "$frames"
((first_frames < 180 && second_frames == 361)) || fail "frames of the first two scenes: $frames, expected <180 and 361"
tmx capture-pane -p -t t -S - -E -1 | grep -qF "coded by Velkaris" || fail "the title lines left the scrollback"

# --- without a UTF-8 locale: the same picture in ASCII ----------------------
step "ASCII picture under LC_ALL=C"
type_line "clear"
type_line "LC_ALL=C $vantrel --tty --speed 0.2"
wait_for 10 "the title lines" title_on_top
tmx send-keys -t t x
ascii_picture() { (($(screen | tr -cd '.:=+*#@-' | wc -c) > 20)); }
wait_for 10 "an ASCII picture" ascii_picture
show "ASCII picture"
no_braille || fail "braille without a UTF-8 locale"
tmx send-keys -t t C-c
check_status ascii 130
check_modes ascii

# --- ended by a signal: each that ends the run, from kill or the terminal's keys ---
# SIG:WHEN:HOW. WHEN is the title page, a scene, or a scene at the slowest
# pace (one refresh in 1.4 s); HOW is kill, or the keys that send it.
for case in INT:title:kill TERM:scene:kill HUP:scene:kill 'QUIT:scene:C-\' QUIT:title:kill PIPE:scene:kill \
            ABRT:scene:kill USR1:scene:kill ALRM:title:kill XCPU:scene:kill INT:slow:C-c TERM:slow:kill; do
    IFS=: read -r sig when how <<< "$case"
    step "SIG$sig on the $when, by $how"
    rm -f "$work/pid"
    type_line "clear"
    speed=1
    [[ $when == slow ]] && speed=0.01
    # The process id is the shell's that becomes the program.
    type_line "sh -c 'echo \$\$ > $work/pid; exec $vantrel --tty --speed $speed'"
    wait_for 10 "the title lines" title_on_top
    if [[ $when != title ]]; then
        tmx send-keys -t t x
        wait_for 20 "a scene" has_braille 20
    fi
    pid=$(cat "$work/pid")
    sent=$(date +%s%N)
    if [[ $how == kill ]]; then kill "-$sig" "$pid"; else tmx send-keys -t t "$how"; fi
    wait_for 10 "the end of the run" test ! -e "/proc/$pid"
    took=$((($(date +%s%N) - sent) / 1000000))
    # Within the refresh the signal came in, at any pace (and some slack).
    ((took < 1430 + 500)) || fail "SIG$sig took ${took} ms to end the run"
    check_status "sig$sig-$when" $((128 + $(kill -l "$sig")))
    check_modes "sig$sig-$when"
    no_braille || fail "the picture stayed after SIG$sig"
    title_on_top || fail "the normal screen is not back after SIG$sig"
done

# --- a reader of standard output that goes away: SIGPIPE at the farewell ------
# Under sh, which leaves the terminal's modes as a job left them. The reader
# takes the title, closes the pipe and only then says so; the title page
# waits for a key, so nothing but the farewell can be written after that,
# however late the reader is scheduled.
step "SIGPIPE: the farewell written to a pipe nobody reads"
type_line "clear"
type_line "sh -c '{ \"\$0\" --tty --speed max; echo \$? > $work/status-pipe; } | { read -r a; read -r b; read -r c; exec 0<&-; echo \"\$c\" > $work/pipe-closed; }' $vantrel"
wait_for 10 "the reader to take the title and close the pipe" test -s "$work/pipe-closed"
[[ "$(cat "$work/pipe-closed")" == "e-mail : velkaris@example.org" ]] || fail "the title's last line was $(cat "$work/pipe-closed")"
# Enter goes on from the title and through each scene; one that arrives
# after the run is an empty line to the shell.
press_until_ended() { test -s "$work/status-pipe" || { tmx send-keys -t t Enter; false; }; }
wait_for 30 "the run" press_until_ended
[[ "$(cat "$work/status-pipe")" == 141 ]] || fail "exit status $(cat "$work/status-pipe") at SIGPIPE, expected 141"
check_modes sigpipe

# --- Ctrl+Z and fg under a shell script that runs the program ----------------
# Ctrl+Z stops the script with the program: the program gives the terminal
# back first, so the shell's prompt comes on the normal screen after it, and
# fg brings the program back every time.
step "Ctrl+Z and fg under a wrapper, again and again"
type_line "clear"
printf '#!/bin/sh\nsh -c '\''echo $$ > %s; exec %s --tty --speed 0.2'\''\necho "wrapper: $?"\n' \
    "$work/wrapped" "$vantrel" > "$work/wrapper.sh"
type_line "sh $work/wrapper.sh"
wait_for 10 "the title lines" title_on_top
tmx send-keys -t t x
wait_for 10 "a scene" has_braille 20
wrapped=$(cat "$work/wrapped")
stopped() { [[ "$(awk '{ print $3 }' "/proc/$wrapped/stat")" == T ]]; }
for try in 1 2 3 4 5 6 7 8 9 10 11 12; do
    tmx send-keys -t t C-z
    wait_for 10 "the program stopped (try $try)" stopped
    wait_for 10 "the picture gone (try $try)" no_braille
    wait_for 10 "the shell's prompt on the normal screen (try $try)" prompt_back
    if ((try == 1)); then
        type_line "stty -a > $work/suspended-wrapped"
        wait_for 10 "stty" test -s "$work/suspended-wrapped"
        cmp -s "$work/before" "$work/suspended-wrapped" || fail "terminal modes changed while suspended under a wrapper"
    fi
    type_line "fg"
    wait_for 10 "the picture back after fg (try $try)" has_braille 20
done
tmx send-keys -t t C-c  # ends the script too, as a shell ends at Ctrl+C
wait_for 10 "the end of the run" test ! -e "/proc/$wrapped"
check_modes wrapped

# --- out of memory: every limit of the address space up to one that suffices ---
# Each run either cannot start (the loader says so), says "vantrel: out of
# memory" with status 1, or ends well; the terminal's modes as before after
# every one, and at least one run ran out of memory once it had started.
step "out of memory under ulimit -v"
type_line "clear"
cat > "$work/oom.sh" << EOF
for kb in \$(seq 1000 50 200000); do
    rm -f $work/oom.trace
    ( ulimit -v \$kb; exec $vantrel --tty --speed max --keys 0:a,0:b,0:c,0:d,0:e --trace $work/oom.trace ) \\
        > /dev/null 2> $work/oom.err
    status=\$?
    # Too little even for the loader, or for the C++ runtime's own reserve
    # (so that nothing can be thrown): the program never started.
    [ ! -e $work/oom.trace ] && [ \$status = 139 ] && [ ! -s $work/oom.err ] && continue
    [ ! -e $work/oom.trace ] && [ \$status = 134 ] && grep -qx 'terminate called without an active exception' $work/oom.err && continue
    stty -a > $work/oom.after
    cmp -s $work/before $work/oom.after || { echo "\$kb: the terminal's modes changed" >> $work/oom.result; break; }
    case \$status in
        0) echo "\$kb: ended" >> $work/oom.result; break ;;
        1) grep -qx 'vantrel: out of memory' $work/oom.err || { echo "\$kb: \$(head -c 200 $work/oom.err)" >> $work/oom.result; break; }
           echo "\$kb: out of memory" >> $work/oom.result ;;
        127) [ ! -e $work/oom.trace ] || { echo "\$kb: status 127" >> $work/oom.result; break; } ;;  # the loader's
        *) echo "\$kb: status \$status" >> $work/oom.result; break ;;
    esac
done
echo done >> $work/oom.result
EOF
type_line "sh $work/oom.sh"
oom_done() { grep -qx done "$work/oom.result" 2> /dev/null; }
wait_for 120 "the runs under ulimit -v" oom_done
last=$(grep -vx done "$work/oom.result" | tail -1)
[[ $last == *": ended" ]] || fail "under ulimit -v $last"
grep -q ": out of memory" "$work/oom.result" || fail "no limit ran out of memory once the program had started"
check_modes oom

echo "PASS"
