#!/usr/bin/env python3
"""Bytes the terminal display writes for each turn of the eye in explore mode.

Runs the real program (`vantrel --tty --explore --tty-graphics DRAWING`) on a
pseudo-terminal of COLUMNS x LINES cells of 8 x 16 pixels whose far end this
script holds, answering as a terminal does (its device attributes, its
status after each picture); presses Left (the eye turns: the page, the plan
and the numbers all change) once every 0.4 s and counts what comes back
after each press. Prints the median bytes a press with the range (min-max),
for each series.

  bench/tty_explore_bytes.py path/to/vantrel [DRAWING [COLUMNS LINES [PRESSES [SERIES]]]]
    (defaults: sixel 200 60 20 3)
"""
import fcntl
import os
import pty
import select
import statistics
import struct
import sys
import termios
import time


def series(vantrel, drawing, columns, lines, presses):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(vantrel, [vantrel, "--tty", "--explore", "--tty-graphics", drawing])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, columns * 8, lines * 16))

    def pump(seconds):
        got = 0
        until = time.time() + seconds
        while (left := until - time.time()) > 0:
            if not select.select([fd], [], [], left)[0]:
                continue
            try:
                data = os.read(fd, 1 << 16)
            except OSError:
                break
            got += len(data)
            if b"\x1b[5n" in data:
                os.write(fd, b"\x1b[0n" * data.count(b"\x1b[5n"))
            if b"\x1b[c" in data:
                os.write(fd, b"\x1b[?62;4c")
        return got

    pump(2.0)
    sizes = []
    for _ in range(presses):
        os.write(fd, b"\x1b[D")
        sizes.append(pump(0.4))
    os.write(fd, b"q")
    pump(1.0)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    return sizes


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    vantrel = args[0]
    drawing = args[1] if len(args) > 1 else "sixel"
    columns, lines = (int(args[2]), int(args[3])) if len(args) > 3 else (200, 60)
    presses = int(args[4]) if len(args) > 4 else 20
    runs = int(args[5]) if len(args) > 5 else 3
    for n in range(runs):
        sizes = series(vantrel, drawing, columns, lines, presses)
        print(f"{drawing} {columns}x{lines}, series {n + 1}: median {statistics.median(sizes):.0f} bytes a press "
              f"({min(sizes)}-{max(sizes)}) over {presses}")


if __name__ == "__main__":
    main()
