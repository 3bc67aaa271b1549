#!/usr/bin/env python3
"""The terminal display against terminals that claim absurd sizes.

Runs the real program (`vantrel --tty --speed 5 --keys 0:x`) on a
pseudo-terminal whose far end this script holds and answers the start-up
questions as a real 4K terminal would (3840 x 2160 pixels, 480 x 135 cells of
8 x 16), then as each hostile row of the fake terminal's tests does, for each
way of drawing. For each row it prints, as ratios to the 4K row of the same
series (median, min-max over the series):

  - peak memory: the run's ru_maxrss, from wait4 (GNU time's, which starts
    the program: a child of this script would count its copy of Python);
  - the longest gap between two pictures written to the terminal during the
    scenes, from one picture's first byte to the next's: from outside, that
    bounds the longest refresh. A picture in pixels starts at its image
    string; braille has no marker, so there every write is one.

The rows with a window too large for a screen start at 4K and are resized to
it during the scenes, then back: the time from each resize to the program's
first answer on the screen counts as a gap, the quiet while it shows its
notice does not. A row that draws no picture at all (a window of 1 x 1 cells
is too small) shows only its memory.

    bench/tty_hostile.py [--vantrel build/vantrel] [--series 3]
                         [--graphics sixel,kitty,braille]

Takes about 4 s a run: 3 series of 3 ways by 8 rows, about 5 minutes.
"""

import argparse
import fcntl
import os
import select
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

SMCUP, RMCUP = b"\x1b[?1049h", b"\x1b[?1049l"
MARKERS = {"sixel": b"\x1bP", "kitty": b"\x1b_Ga=T"}

# A 4K terminal that draws sixel and kitty pictures in cells of 8 x 16.
FOUR_K = {
    b"\x1b_Gi=31,": b"\x1b_Gi=31;OK\x1b\\",
    b"\x1b[?80$p": b"\x1b[?80;2$y",
    b"\x1b[?8452$p": b"\x1b[?8452;2$y",
    b"\x1b[?2026$p": b"\x1b[?2026;2$y",
    b"\x1b[?2;4;0S": b"\x1b[?2;0;3840;2160S",
    b"\x1b[16t": b"\x1b[6;16;8t",
    b"\x1b[14t": b"\x1b[4;2160;3840t",
    b"\x1b[c": b"\x1b[?62;4;22c",
    b"\x1b[5n": b"\x1b[0n",
}
LONGEST_QUESTION = max(len(q) for q in FOUR_K)

# (lines, columns, x pixels, y pixels) as TIOCGWINSZ gives them.
WINDOW_4K = (135, 480, 3840, 2160)
CELLS_ONLY = (135, 480, 0, 0)  # the pixels left to the answers


def row(name, window=CELLS_ONLY, answers=None, resize_to=None):
    replies = dict(FOUR_K)
    replies.update(answers or {})
    return {"name": name, "window": window, "replies": replies, "resize_to": resize_to}


ROWS = [
    row("4K terminal", window=WINDOW_4K),
    row("cells of 2^31 px", answers={b"\x1b[16t": b"\x1b[6;2147483647;2147483647t", b"\x1b[14t": b""}),
    row("1 x 26,843,545 px cells", answers={b"\x1b[16t": b"\x1b[6;1;26843545t", b"\x1b[14t": b""}),
    row("text area of 2^31 px", answers={b"\x1b[16t": b"", b"\x1b[14t": b"\x1b[4;2147483647;2147483647t"}),
    row("window of 32,768 cells", window=WINDOW_4K, resize_to=(32768, 32768, 0, 0)),
    row("window of 10,000 cells", window=WINDOW_4K, resize_to=(10000, 10000, 0, 0)),
    row("1 x 1 cells of 65,535 px", window=(1, 1, 65535, 65535)),
    row("4K cells, 65,535 px", window=(135, 480, 65535, 65535)),
]

# Within the scenes: when the window grows too large, and when it is put back.
RESIZE_AT, RESIZE_BACK = 0.5, 1.0
GIVE_UP = 60.0
TIME = "/usr/bin/time"


def set_window(fd, window):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", *window))


def start(vantrel, graphics, window, peak_file):
    master, slave = os.openpty()
    set_window(slave, window)
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            os.dup2(slave, 0)
            os.dup2(slave, 1)
            err = os.open(os.devnull, os.O_WRONLY)
            os.dup2(err, 2)
            os.close(master)
            env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
            env.pop("LINES", None)
            env.pop("COLUMNS", None)
            args = [vantrel, "--tty", "--speed", "5", "--keys", "0:x", "--tty-graphics", graphics]
            # GNU time's wait4 gives the peak: this process's own would
            # count the copy of Python it starts as.
            os.execve(TIME, [TIME, "-q", "-f", "%M", "-o", peak_file] + args, env)
        finally:
            os._exit(127)
    os.close(slave)
    return pid, master


def play(vantrel, graphics, r, scratch):
    """One run: its status, peak RSS in KiB, longest gap in s (None without
    two pictures) and time taken."""
    peak_file = os.path.join(scratch, "peak")
    pid, master = start(vantrel, graphics, r["window"], peak_file)
    marker = MARKERS.get(graphics)
    replies = [(q, a) for q, a in r["replies"].items() if a]
    began = time.monotonic()
    tail = b""
    in_scenes = False
    scenes_at = None
    events = []  # (time, kind): "picture", "resize", "back"
    resized = back = False
    huge = False
    result = None
    while result is None:
        now = time.monotonic()
        if now - began > GIVE_UP:
            os.killpg(pid, signal.SIGKILL)  # GNU time and the program under it
            os.waitpid(pid, 0)
            result = ("did not end",)
            break
        if r["resize_to"] and scenes_at is not None:
            if not resized and now - scenes_at >= RESIZE_AT:
                set_window(master, r["resize_to"])
                events.append((now, "resize"))
                resized = huge = True
            elif resized and not back and now - scenes_at >= RESIZE_BACK:
                set_window(master, r["window"])
                events.append((now, "back"))
                back, huge = True, False
        ready, _, _ = select.select([master], [], [], 0.005)
        if ready:
            try:
                data = os.read(master, 1 << 16)
            except OSError:
                data = b""
            if data:
                at = time.monotonic()
                seen = tail + data
                fresh = len(tail)

                def found(pattern):
                    # Occurrences that end in the new bytes, each counted once.
                    n, i = 0, seen.find(pattern, max(0, fresh - len(pattern) + 1))
                    while i >= 0:
                        n += 1
                        i = seen.find(pattern, i + 1)
                    return n

                for q, a in replies:
                    for _ in range(found(q)):
                        os.write(master, a)
                if not in_scenes and found(SMCUP):
                    in_scenes, scenes_at = True, at
                if in_scenes and found(RMCUP):
                    in_scenes = False
                elif in_scenes and (marker is None or huge or found(marker)):
                    events.append((at, "picture"))
                tail = seen[-(LONGEST_QUESTION + 8):]
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            result = (os.waitstatus_to_exitcode(status),)
    took = time.monotonic() - began
    os.close(master)
    try:
        with open(peak_file) as f:
            peak = int(f.read().split()[-1])  # KiB
    except (OSError, ValueError, IndexError):
        peak = None
    if os.path.exists(peak_file):
        os.unlink(peak_file)
    gaps = []
    pictures = [e for e in events if e[1] == "picture"]
    if len(pictures) >= 2:
        # From the first picture to the last; a resize is a moment the
        # screen has to answer, the quiet before the window is put back is not.
        kept = [e for e in events if pictures[0][0] <= e[0] <= pictures[-1][0]]
        for (t0, _), (t1, k1) in zip(kept, kept[1:]):
            if k1 != "back":
                gaps.append(t1 - t0)
    return result[0], peak, (max(gaps) if gaps else None), took


def spread(values):
    if not values:
        return "-"
    return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vantrel", default=os.path.join(here, "..", "build", "vantrel"))
    parser.add_argument("--series", type=int, default=3)
    parser.add_argument("--graphics", default="sixel,kitty,braille")
    args = parser.parse_args()
    vantrel = os.path.abspath(args.vantrel)
    if not os.access(vantrel, os.X_OK):
        sys.exit(f"tty_hostile: no program at {vantrel} (build it first)")
    if args.series < 1:
        sys.exit("tty_hostile: --series takes a count of 1 or more")
    ways = [g for g in args.graphics.split(",") if g]
    if not os.access(TIME, os.X_OK):
        sys.exit(f"tty_hostile: {TIME} is needed (scripts/deps.sh installs it)")
    scratch = tempfile.mkdtemp(prefix="tty_hostile.")
    failed = False
    for graphics in ways:
        # runs[name] = [(status, rss, gap, took)] over the series
        runs = {r["name"]: [] for r in ROWS}
        for _ in range(args.series):
            # The rows of a series one after the other, so that the load on
            # the machine weighs on the 4K row as on the others.
            for r in ROWS:
                runs[r["name"]].append(play(vantrel, graphics, r, scratch))
        base = runs[ROWS[0]["name"]]
        print(f"--tty-graphics {graphics}: {args.series} series, the 4K row's peak "
              f"{spread([b[1] / 1024 for b in base if b[1]])} MiB, longest gap "
              f"{spread([b[2] * 1000 for b in base if b[2] is not None])} ms")
        print(f"  {'row':<26} {'status':>6} {'memory x 4K':>18} {'longest gap x 4K':>18} {'run s':>18}")
        for r in ROWS:
            mine = runs[r["name"]]
            statuses = sorted({str(m[0]) for m in mine})
            memory = [m[1] / b[1] for m, b in zip(mine, base) if m[1] and b[1]]
            gap = [m[2] / b[2] for m, b in zip(mine, base) if m[2] is not None and b[2]]
            took = [m[3] for m in mine]
            print(f"  {r['name']:<26} {','.join(statuses):>6} {spread(memory):>18} {spread(gap):>18} {spread(took):>18}")
            failed = failed or statuses != ["0"]
        sys.stdout.flush()
    os.rmdir(scratch)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
