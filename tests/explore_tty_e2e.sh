#!/usr/bin/env bash
# Explore mode in a real terminal: tmux on a server of the test's own, typed
# at with send-keys (the pointer too, as the SGR reports a terminal sends)
# and read with capture-pane. The panel must read as text: every character
# the trace says the panel holds is on the screen where the panel stands.
#   explore_tty_e2e.sh path/to/vantrel
# Exits 77 (skipped) only when tmux is missing.
set -u
vantrel=$(realpath "$1")
command -v tmux > /dev/null || { echo "tmux is not installed"; exit 77; }

work=$(mktemp -d)
# A server of its own for each size: one just killed may still hold its socket.
socket=
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
sockets=()
cleanup() {
    for socket in "${sockets[@]}"; do
        tmx kill-server 2> /dev/null || true
        rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
    done
    rm -rf "$work" 2> /dev/null || true
}
trap cleanup EXIT

screen() { tmx capture-pane -p -t t; }
fail() { echo "FAIL: $*"; echo "--- screen:"; screen | sed 's/^/|/'; exit 1; }
step() { echo "== $*"; }
wait_for() {
    local seconds=$1
    shift
    local until=$((SECONDS + seconds))
    while ((SECONDS < until)); do
        "$@" && return 0
        sleep 0.05
    done
    "$@"
}
ended() { test -s "$work/status"; }

# The panel as the trace has written it last: its 80 × 25 cells from the
# last panel_clear on, the texts cut at its edge, one line a row.
panel_from_trace() {
    [[ -s "$work/trace" ]] || return 0
    perl -ne '
        if (/^panel_clear$/) { @g = map { " " x 80 } 0 .. 24; next }
        next unless /^panel_text (-?\d+) (\d+) \d+ (.*)$/;
        my ($c, $r, $t) = ($1, $2, $3);
        next if $r > 24;
        for my $i (0 .. length($t) - 1) {
            my $x = $c + $i;
            substr($g[$r], $x, 1) = substr($t, $i, 1) if $x >= 0 && $x < 80;
        }
        END { print "$_\n" for @g }' "$work/trace"
}

# Whether the screen shows the panel's text where it stands: its first
# row found by the title, then each of its characters in its cell. Cells of
# the panel that hold no character show the insets (braille or blank); on a
# terminal of 80 columns the page stands over its top-right corner
# (19 × 9 cells), where no text is looked for.
panel_on_screen() {
    local lines=$1
    panel_from_trace > "$work/panel"
    screen > "$work/screen"
    perl -CSD -e '
        my ($lines, $panel, $screen) = @ARGV;
        open my $p, "<:utf8", $panel or die; my @p = map { chomp; $_ } <$p>;
        open my $s, "<:utf8", $screen or die; my @s = map { chomp; $_ } <$s>;
        push @s, "" while @s < $lines;
        my $title = $p[0]; $title =~ s/\s+$//;
        exit 1 if $title eq "";
        my ($top, $left) = (-1, -1);
        for my $l (0 .. $#s) { my $i = index($s[$l], $title); if ($i >= 0) { ($top, $left) = ($l, $i); last } }
        exit 1 if $top < 0;
        my $narrow = length($s[$top]) <= 80 && $left == 0;
        for my $r (0 .. 24) {
            last if $top + $r >= $lines;
            my $row = $s[$top + $r] . (" " x 300);
            for my $c (0 .. 79) {
                my $want = substr($p[$r], $c, 1);
                next if $want eq " ";
                next if $narrow && $c >= 61 && $r < 9;
                my $got = substr($row, $left + $c, 1);
                if ($got ne $want) { print STDERR "row $r column $c: \"$got\" for \"$want\"\n" if $ENV{SAY}; exit 1 }
            }
        }
        exit 0' "$lines" "$work/panel" "$work/screen"
}

# theta as the panel shows it, from the trace.
theta() { panel_from_trace | sed -n 5p | cut -c27-40 | tr -d ' '; }

# A press of the main button at a cell (1-based, as the report counts), moves to others, a release.
press() { tmx send-keys -t t -l $'\e'"[<0;$1;$2M"; }
drag_to() { tmx send-keys -t t -l $'\e'"[<32;$1;$2M"; }
release() { tmx send-keys -t t -l $'\e'"[<0;$1;$2m"; }
wheel_up() { tmx send-keys -t t -l $'\e'"[<64;$1;$2M"; }

for size in 200x60 80x24; do
    columns=${size%x*}
    lines=${size#*x}
    step "explore mode at $columns × $lines"
    rm -f "$work/trace" "$work/status"
    socket="vantrel-explore-$$-$size"
    sockets+=("$socket")
    tmx new-session -d -s t -x "$columns" -y "$lines" \
        "TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 '$vantrel' --tty --explore --trace '$work/trace'; echo \$? > '$work/status'; sleep 60"
    wait_for 20 panel_on_screen "$lines" || SAY=1 panel_on_screen "$lines" || fail "the panel's text at start"

    # Keys as today: the numbers on the screen follow them.
    tmx send-keys -t t Left Up PgUp
    wait_for 20 eval '[[ "$(panel_from_trace | sed -n 5p)" == *"theta  35"*"phi    55"* ]]' ||
        fail "the keys did not reach the panel: $(panel_from_trace | sed -n 5p)"
    wait_for 20 panel_on_screen "$lines" || SAY=1 panel_on_screen "$lines" || fail "the panel's text after the keys"

    # A drag on the page turns the eye; the viewing coefficients change with it.
    before=$(theta)
    v11=$(panel_from_trace | sed -n 9p)
    if ((columns > 80)); then at_column=30 at_line=30; else at_column=70 at_line=3; fi
    press "$at_column" "$at_line"
    drag_to $((at_column + 4)) "$at_line"
    release $((at_column + 4)) "$at_line"
    wait_for 20 eval '[[ "$(theta)" != "$before" ]]' || fail "a drag did not turn the eye (theta $before)"
    [[ "$(panel_from_trace | sed -n 9p)" != "$v11" ]] || fail "the drag turned theta but not the coefficients"
    wait_for 20 panel_on_screen "$lines" || SAY=1 panel_on_screen "$lines" || fail "the panel's text after the drag"

    # The wheel comes nearer: rho falls.
    rho=$(panel_from_trace | sed -n 5p | cut -c7-20 | tr -d ' ')
    wheel_up "$at_column" "$at_line"
    wait_for 20 eval '[[ "$(panel_from_trace | sed -n 5p | cut -c7-20 | tr -d " ")" != "$rho" ]]' ||
        fail "the wheel did not come nearer (rho $rho)"
    wait_for 20 panel_on_screen "$lines" || SAY=1 panel_on_screen "$lines" || fail "the panel's text after the wheel"

    # A click picks the vertex nearest to it.
    press "$at_column" "$at_line"
    release "$at_column" "$at_line"
    wait_for 20 eval '! panel_from_trace | grep -q "no vertex picked"' || fail "a click picked nothing"
    wait_for 20 panel_on_screen "$lines" || SAY=1 panel_on_screen "$lines" || fail "the panel's text after the click"

    tmx send-keys -t t q
    wait_for 20 ended || fail "q did not end explore mode"
    [[ "$(cat "$work/status")" == 0 ]] || fail "status $(cat "$work/status")"
    # The pointer's reports asked for are given back: tmux says the pane reads no mouse.
    [[ "$(tmx display -p -t t '#{mouse_any_flag}#{mouse_sgr_flag}')" == 00 ]] || fail "the pointer's modes are left on"
done
echo "all passed"
