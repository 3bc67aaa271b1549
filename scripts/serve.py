#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 as a static web host does: each file with its
type, compressed with gzip for a browser that takes it, so that what the
browser receives is what the page's size says.

    scripts/serve.py FOLDER [PORT]

Takes PORT (8000 unless given; 0 for one the system gives) or, when it is taken, the next free one of
the few after it, else one the system gives; says the address only once it
serves there. Ctrl+C ends it.
"""
import errno
import gzip
import http.server
import os
import re
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".png": "image/png",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
}
# What a host compresses: text and WebAssembly, not pictures already squeezed.
COMPRESSED = {".html", ".js", ".wasm", ".css", ".json"}
TRIES = 10  # ports tried after the one asked for, before the system chooses


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."
    cache = {}  # path -> (mtime, size, the file gzipped)

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def answer(self, body):
        path = self.file_asked()
        if path is None:
            self.send_error(404, "no such file")
            return
        ext = os.path.splitext(path)[1].lower()
        try:
            with open(path, "rb") as f:
                data = f.read()
            stat = os.stat(path)
        except OSError:
            self.send_error(404, "no such file")
            return
        gzipped = ext in COMPRESSED and self.takes_gzip()
        if gzipped:
            key = (stat.st_mtime_ns, stat.st_size)
            kept = self.cache.get(path)
            if kept is None or kept[0] != key:
                kept = (key, gzip.compress(data, compresslevel=9, mtime=0))
                self.cache[path] = kept
            data = kept[1]
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-cache")
        if ext in COMPRESSED:
            self.send_header("Vary", "Accept-Encoding")
        if gzipped:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        if body:
            self.wfile.write(data)

    def takes_gzip(self):
        for item in self.headers.get("Accept-Encoding", "").split(","):
            name, _, params = item.strip().partition(";")
            if name.strip().lower() in ("gzip", "*"):
                return params.replace(" ", "") not in ("q=0", "q=0.0", "q=0.00", "q=0.000")
        return False

    def file_asked(self):
        """The file under the root that the request names, or None: a name
        that leads outside it is no file of the page."""
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if "\0" in name:
            return None
        root = os.path.realpath(self.root)
        path = os.path.realpath(os.path.join(root, name.lstrip("/")))
        if path != root and not path.startswith(root + os.sep):
            return None
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        return path if os.path.isfile(path) else None

    def log_message(self, format, *args):
        pass  # the terminal keeps the one line that says where the page is


def server_on(port):
    """A server on `port`, or on a free one after it, or on one the system
    gives."""
    for p in (list(range(port, min(port + TRIES, 65535) + 1)) if port else []) + [0]:
        try:
            return http.server.ThreadingHTTPServer(("127.0.0.1", p), Handler)
        except OSError as e:
            if e.errno not in (errno.EADDRINUSE, errno.EACCES):
                raise
    raise OSError(errno.EADDRINUSE, "no free port")


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: serve.py FOLDER [PORT]\n")
        return 2
    port_text = argv[2] if len(argv) == 3 else "8000"
    # 0: one the system gives, at once.
    if not re.fullmatch("[0-9]{1,5}", port_text) or not 0 <= int(port_text) <= 65535:
        sys.stderr.write(f"serve.py: a port is a number from 0 to 65535, not {port_text!r}\n")
        return 2
    Handler.root = argv[1]
    server = server_on(int(port_text))
    # Bound and listening: a browser that comes now is answered.
    host, port = server.server_address[:2]
    print(f"The Vantrel show is at http://{host}:{port}/ (Ctrl+C ends the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
