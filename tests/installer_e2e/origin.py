#!/usr/bin/python3
"""A file-serving loopback origin for the installer's end-to-end tests.

Serves the plain files of one folder ("GET /<name>") on 127.0.0.1, on a port
the system picks, over HTTP or (with --cert and --key) HTTPS. Honours
"Range: bytes=S-" and "bytes=S-E" with 206, and answers 416 when S is at or
past the end. Every response closes its connection.

  --rate BPS        send bodies at about BPS bytes per second (0: at once)
  --stop-after N    close each connection after N body bytes (0: never)
  --log FILE        append "GET <path> range=<header or ->" per request
  --max-seconds S   end after S seconds whatever happens (default 120)

Prints "READY <port>" once listening, then serves until standard input
closes or the time is up.
"""

import argparse
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler

SOCKET_TIMEOUT = 10.0
PIECE = 65536
TICK = 0.05


class Settings:
    root = ""
    rate = 0
    stop_after = 0
    log_path = ""
    context = None


log_lock = threading.Lock()


def note_request(path, range_header):
    if not Settings.log_path:
        return
    with log_lock:
        with open(Settings.log_path, "a", encoding="utf-8") as log:
            log.write("GET %s range=%s\n" % (path, range_header or "-"))


def parse_range(header, size):
    """(start, end) inclusive for a single "bytes=S-[E]" range, else None."""
    if not header or not header.startswith("bytes="):
        return None
    wanted = header[len("bytes="):].strip()
    if "," in wanted or "-" not in wanted:
        return None
    first, last = wanted.split("-", 1)
    if not first.isdigit():
        return None
    start = int(first)
    end = int(last) if last.isdigit() else size - 1
    return start, min(end, size - 1)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def do_GET(self):
        range_header = self.headers.get("Range")
        note_request(self.path, range_header)
        name = self.path.lstrip("/")
        path = os.path.join(Settings.root, name)
        if not name or "/" in name or name in (".", "..") or not os.path.isfile(path):
            self.answer_empty(404)
            return
        size = os.path.getsize(path)
        wanted = parse_range(range_header, size)
        if wanted and wanted[0] >= size:
            self.answer_empty(416, {"Content-Range": "bytes */%d" % size})
            return
        start, end = wanted if wanted else (0, size - 1)
        self.send_response(206 if wanted else 200)
        if wanted:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.send_header("Content-Length", str(end - start + 1))
        self.send_header("Connection", "close")
        self.end_headers()
        self.send_body(path, start, end - start + 1)
        self.close_connection = True

    def answer_empty(self, status, headers=None):
        self.send_response(status)
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def send_body(self, path, start, count):
        if Settings.stop_after > 0:
            count = min(count, Settings.stop_after)
        piece = PIECE if Settings.rate <= 0 else max(1, int(Settings.rate * TICK))
        with open(path, "rb") as source:
            source.seek(start)
            try:
                while count > 0:
                    data = source.read(min(piece, count))
                    if not data:
                        return
                    self.wfile.write(data)
                    self.wfile.flush()
                    count -= len(data)
                    if Settings.rate > 0:
                        time.sleep(TICK)
            except (OSError, ssl.SSLError):
                pass  # the client went away; nothing to tell it


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so a client that
        # never completes it cannot hold up the others.
        request.settimeout(SOCKET_TIMEOUT)
        if Settings.context is not None:
            try:
                request = Settings.context.wrap_socket(request, server_side=True)
            except (OSError, ssl.SSLError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


def wait_for_end(max_seconds):
    deadline = time.monotonic() + max_seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return
        readable, _, _ = select.select([sys.stdin], [], [], min(left, 1.0))
        if readable and not os.read(sys.stdin.fileno(), 4096):
            return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--stop-after", type=int, default=0)
    parser.add_argument("--log", default="")
    parser.add_argument("--max-seconds", type=float, default=120.0)
    args = parser.parse_args()

    Settings.root = args.root
    Settings.rate = args.rate
    Settings.stop_after = args.stop_after
    Settings.log_path = args.log
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        Settings.context = context

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdout.write("READY %d\n" % server.server_address[1])
    sys.stdout.flush()
    wait_for_end(min(max(args.max_seconds, 1.0), 600.0))
    server.shutdown()
    server.server_close()
    os._exit(0)


if __name__ == "__main__":
    main()
