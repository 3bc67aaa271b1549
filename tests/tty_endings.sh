#!/usr/bin/env bash
# Every way a run in pixels ends, in real terminals: xterm as a VT340 and
# kitty (on an X server of the test's own, typed at with xdotool) and tmux.
# After a run that ends by itself, by Ctrl+C, by SIGTERM, or by Ctrl+C after
# Ctrl+Z and fg (and at the stop itself): nothing of the terminal's answers is
# left for the shell to read, and the terminal's modes are as before. In
# xterm the lines on the screen before the run and the title stay in the
# scrollback, in order, above the farewell.
#   tty_endings.sh path/to/vantrel
# Exits 77 (skipped) when no terminal could be run; a missing one is named.
set -euo pipefail

vantrel=$(realpath "$1")
# A server that never resets and never repeats a key, as in tests/x_server.h:
# a client connecting as the last one leaves would be cut off, and a key
# typed under load could come twice.
if [[ -z ${VANTREL_XVFB:-} ]] && command -v xvfb-run > /dev/null; then
    VANTREL_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset -r" bash "$0" "$@"
fi

work=$(mktemp -d)
socket="vantrel-endings-$$"
client=
client_pid=
cleanup() {
    tmux -L "$socket" kill-server 2> /dev/null || true
    if [[ -n $client_pid ]]; then kill "$client_pid" 2> /dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    if [[ $client == tmux ]]; then tmux -L "$socket" capture-pane -p -t t | sed 's/^/|/'; fi
    exit 1
}

# Polls `condition` (a command) up to `seconds`.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local end=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < end)) || fail "$client: waited ${seconds}s for $what"
        sleep 0.1
    done
}

# Before each prompt the shell notes the status, reads raw whatever the
# terminal still sends within half a second of quiet (what the shell itself
# would read next), and notes the modes: after a run ends, and when it stops
# at Ctrl+Z, before the shell reads a thing.
cat > "$work/prompt.sh" << 'END'
status=$?
saved=$(stty -g)
stty raw -echo
perl -e 'my $in = ""; vec($in, 0, 1) = 1; my $left = "";
         while (select(my $r = $in, undef, undef, 0.5)) { sysread(STDIN, my $b, 4096) or last; $left .= $b }
         print $left' >> "$WORK/left"
stty "$saved"
stty -a > "$WORK/modes"
echo $status > "$WORK/status"
touch "$WORK/ready"
END
prompt_command=". $work/prompt.sh"

frames() { find "$work/$1.frames" -name '*.png' 2> /dev/null | wc -l; }
more_frames() { (($(frames "$1") > $2)); }
stopped() { [[ "$(awk '{print $3}' "/proc/$(cat "$work/$1.pid")/stat" 2> /dev/null)" == T ]]; }
running() { [[ "$(awk '{print $3}' "/proc/$(cat "$work/$1.pid")/stat" 2> /dev/null)" == [RS] ]]; }

prompt_back() { test -e "$work/ready"; }
next_prompt() { rm -f "$work/ready"; : > "$work/left"; }
# The prompt's notes: the status, nothing left to read, the modes as at the first prompt.
expect_clean() {  # what, status
    [[ "$(cat "$work/status")" == "$2" ]] || fail "$client $1: status $(cat "$work/status"), expected $2: $(cat "$out.err")"
    [[ ! -s "$work/left" ]] || fail "$client $1: left for the shell to read: $(od -c "$work/left" | head -5)"
    cmp -s "$work/modes-before" "$work/modes" || { diff "$work/modes-before" "$work/modes" || true; fail "$client $1: modes changed"; }
}
first_prompt() {
    wait_for 20 "the shell" prompt_back
    cp "$work/modes" "$work/modes-before"
}

# With VANTREL_SHOTS set, what the terminal shows is kept there, to be looked at.
shot() {
    [[ -n ${VANTREL_SHOTS:-} ]] || return 0
    if [[ $client == tmux ]]; then
        tmux -L "$socket" capture-pane -p -e -S - -t t > "$VANTREL_SHOTS/$1.txt"
    else
        import -window "$window" "png:$VANTREL_SHOTS/$1.png" 2> /dev/null || true
    fi
}

# One ending of one run: `case` names its files, `graphics` is the
# --tty-graphics asked for, `says` the start of what -v says after a run
# that ends by itself. The program is the shell's own job, as a person
# runs it; the shell that becomes it notes its pid.
run_case() {
    local case=$1 ending=$2 graphics=$3 says=$4 want
    out="$work/$case"
    local start="sh -c 'echo \$\$ > $out.pid; exec \"\$0\" \"\$@\"' $vantrel --tty --tty-graphics $graphics"
    next_prompt
    shot "$case-before"
    if [[ $ending == end ]]; then
        type_line "$start -v --speed max --keys 0:a,0:b,0:c,0:d,0:e 2> $out.err"
        want=0
    else
        type_line "$start --frames $out.frames 2> $out.err"
        wait_for 20 "the title page" more_frames "$case" 0
        press x
        wait_for 20 "pictures of the first scene" more_frames "$case" 3
        shot "$case-during"
        case $ending in
        ctrl-c) press ctrl-c; want=130 ;;
        term) kill -TERM "$(cat "$out.pid")"; want=143 ;;
        ctrl-z)
            press ctrl-z
            wait_for 20 "the run stopped" stopped "$case"
            wait_for 20 "the shell's prompt after Ctrl+Z" prompt_back
            expect_clean "$case (stopped)" 148
            shot "$case-stopped"
            next_prompt
            type_line fg
            wait_for 20 "the run going on" running "$case"
            local now
            now=$(frames "$case")
            wait_for 20 "pictures after fg" more_frames "$case" "$now"
            press ctrl-c
            want=130
            ;;
        esac
    fi
    wait_for 40 "the end of the run ($ending)" prompt_back
    expect_clean "$case" "$want"
    if [[ $ending == end && "$(cat "$out.err")" != "vantrel: the terminal draws in $says"* ]]; then
        fail "$client $case: -v said: $(cat "$out.err")"
    fi
    shot "$case-after"
    echo "ok: $client $case ($graphics, status $want, nothing left, modes as before)$([[ $ending == end ]] && echo "; -v: $(cat "$out.err")")"
}

endings=(end ctrl-c term ctrl-z)
ran=0

# --- tmux ---------------------------------------------------------------
if command -v tmux > /dev/null; then
    client=tmux
    tmx() { tmux -L "$socket" -f /dev/null "$@"; }
    type_line() { tmx send-keys -t t -l "$1"; tmx send-keys -t t Enter; }
    press() { case $1 in ctrl-c) tmx send-keys -t t C-c ;; ctrl-z) tmx send-keys -t t C-z ;; *) tmx send-keys -t t "$1" ;; esac; }
    tmx new-session -d -s t -x 100 -y 30 \
        "exec env -i PATH='$PATH' HOME='$work' HISTFILE=/dev/null LANG=C.UTF-8 TERM=\"\$TERM\" PS1='$ ' WORK='$work' PROMPT_COMMAND='$prompt_command' bash --norc --noprofile"
    first_prompt
    # tmux draws no pictures itself; asked for them, the program still asks
    # for its status after each, which tmux answers.
    for graphics in sixel kitty; do
        for ending in "${endings[@]}"; do
            run_case "tmux-$graphics-$ending" "$ending" "$graphics" "$graphics (--tty-graphics); it says it is tmux "
        done
    done
    tmx kill-server
    ran=$((ran + 1))
else
    echo "skipped: tmux is not installed"
fi

# --- xterm and kitty, on the X server -------------------------------------
x_client() {  # kind, command...
    local kind=$1
    shift
    client=$kind
    rm -f "$work/ready"
    env -i PATH="$PATH" HOME="$work" DISPLAY="$DISPLAY" LIBGL_ALWAYS_SOFTWARE=1 XAUTHORITY="${XAUTHORITY:-}" \
        "$@" -e env HISTFILE=/dev/null LANG=C.UTF-8 PS1='$ ' WORK="$work" PROMPT_COMMAND="$prompt_command" \
        bash --norc --noprofile > "$work/$kind.log" 2>&1 &
    client_pid=$!
    local end=$((SECONDS + 30))
    window=
    until [[ -n $window && -e $work/ready ]]; do
        ((SECONDS < end)) || return 1
        window=$(xdotool search --onlyvisible --pid "$client_pid" 2> /dev/null | head -1 || true)
        [[ -n $window ]] || window=$(xdotool search --onlyvisible --class "$kind" 2> /dev/null | head -1 || true)
        sleep 0.1
    done
}
x_done() { kill "$client_pid" 2> /dev/null || true; wait "$client_pid" 2> /dev/null || true; client_pid=; }

if [[ -n ${VANTREL_XVFB:-} ]] && command -v xdotool > /dev/null; then
    type_line() { xdotool windowfocus --sync "$window" type --delay 5 "$1"; xdotool key Return; }
    press() {
        case $1 in ctrl-c) xdotool windowfocus --sync "$window" key ctrl+c ;; ctrl-z) xdotool windowfocus --sync "$window" key ctrl+z ;;
        *) xdotool windowfocus --sync "$window" key "$1" ;; esac
    }
    if command -v xterm > /dev/null; then
        # print-everything writes the scrollback and the screen as text.
        if x_client XTerm xterm -ti vt340 -xrm 'XTerm*maxGraphicSize: 2000x2000' -geometry 100x40+0+0 \
            -xrm "XTerm*printerCommand: cat > $work/xterm-lines" -xrm 'XTerm*printAttributes: 0' \
            -xrm 'XTerm*VT100.translations: #override <Key>F12: print-everything()'; then
            first_prompt
            next_prompt
            type_line "echo before-one; echo before-two"
            wait_for 10 "the shell" prompt_back
            for ending in "${endings[@]}"; do
                run_case "xterm-$ending" "$ending" auto "sixel; it says it is XTerm("
                if [[ $ending == end ]]; then
                    # The lines before, the title, the farewell: in that order.
                    press F12
                    wait_for 10 "xterm's lines" test -s "$work/xterm-lines"
                    order=$(grep -x -e 'before-one' -e 'before-two' -e 'The Vantrel show' -e 'Thanks' \
                        "$work/xterm-lines" | tr '\n' ' ')
                    [[ $order == *"before-one before-two The Vantrel show Thanks "* ]] ||
                        { cat "$work/xterm-lines"; fail "xterm: the scrollback holds, in order: $order"; }
                    echo "ok: xterm's scrollback: the lines before, the title, the farewell, in order"
                fi
            done
            x_done
            ran=$((ran + 1))
        else
            echo "skipped: xterm did not start: $(cat "$work/XTerm.log")"
            x_done
        fi
    else
        echo "skipped: xterm is not installed"
    fi
    if command -v kitty > /dev/null; then
        if x_client kitty kitty --config NONE -o initial_window_width=900 -o initial_window_height=700 \
            -o remember_window_size=no -o placement_strategy=top-left; then
            first_prompt
            for ending in "${endings[@]}"; do
                run_case "kitty-$ending" "$ending" auto "kitty; it says it is kitty("
            done
            x_done
            ran=$((ran + 1))
        else
            echo "skipped: kitty did not start: $(cat "$work/kitty.log")"
            x_done
        fi
    else
        echo "skipped: kitty is not installed"
    fi
else
    echo "skipped: xterm and kitty (no xvfb-run or xdotool)"
fi

((ran > 0)) || exit 77
