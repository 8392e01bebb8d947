#!/usr/bin/python3
"""Loopback origin server for the download tests and benchmark.

Listens on 127.0.0.1 only, on ports the system picks, with one plain HTTP
listener and several TLS listeners (good certificate, TLS 1.2 only, TLS 1.3
only, each also with an RSA certificate, TLS 1.2 with DHE only, TLS 1.1 only,
and one per faulty certificate). It prints one line
"READY name=port name=port ..." on standard output, then serves until standard
input closes or --max-seconds pass. Every raw request head is appended to the
log file as "REQUEST <length> <listener>\\n" followed by the bytes and "\\n".

What to answer is chosen by the path:
  /file/N                  N bytes, honouring "Range: bytes=S-" (206, or 416 when S >= N)
  /norange/N               N bytes, always 200 (Range ignored)
  /badrange/N[/S]          206 from byte S (default 0) whatever was asked
  /endlesshead             a status line, then header lines until the client goes
  /tricklehead/MS          header lines, one every MS milliseconds (for at most 10 s)
  /cut/N/K                 like /file, but the connection closes after K body bytes
  /reset/N/K               like /cut, but the connection is reset
  /flaky/TOKEN/N/K         the first request for TOKEN is /cut/N/K, later ones get 503
  /status/CODE             that status with a short body
  /redirect/CODE/REST      Location: the absolute address of /REST on this listener
  /relredirect/CODE/REST   Location: /REST
  /loop/CODE               Location: this same address
  /nolength/N              N bytes without a length, then close (TLS: without a close notification)
  /nolengthnotify/N        N bytes without a length, then the TLS close notification and close
  /chunked/N               N bytes chunked (Range honoured with 206)
  /badchunk                a chunk size that is not hexadecimal
  /longheader/N            a 2047-byte header line run into "Content-Length: N",
                           then N + 10 bytes and close
  /nostatus                close without a byte
  /garbage                 bytes that are not HTTP, then close
  /longer/N                Content-Length N, but N + 100 bytes sent
  /stall/N/K/MS            like /cut/N/K, with a pause of MS (at most 10000) before the close
  /noclosenotify/N         like /file; TLS ends without a close notification
  /paced/RATE/N            N bytes (200, with a length) sent at RATE bytes a second at most
Body byte i (counting from the file's start) is i % 251.
"""

import argparse
import os
import random
import re
import select
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import warnings

PATTERN_PERIOD = 251
BLOCK = bytes(i % PATTERN_PERIOD for i in range(PATTERN_PERIOD * 4096))
MAX_STALL_MS = 10000
HEAD_LIMIT = 65536
PACE_STEP = 65536  # bytes sent between two looks at the clock on a paced answer

log_lock = threading.Lock()
flaky_lock = threading.Lock()
flaky_seen = set()


def body_bytes(start, count):
    """Yields the file's bytes from `start`, `count` of them, in large pieces."""
    offset = start % PATTERN_PERIOD
    view = memoryview(BLOCK)
    while count > 0:
        take = min(count, len(BLOCK) - offset)
        yield view[offset:offset + take]
        count -= take
        offset = 0


def requested_start(head):
    match = re.search(rb"\r\nrange:\s*bytes=(\d+)-", head, re.IGNORECASE)
    return int(match.group(1)) if match else None


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.conn = self.request
        self.conn.settimeout(10)
        self.close_notify = True

    def handle(self):
        if self.server.tls_context is not None:
            try:
                self.conn = self.server.tls_context.wrap_socket(self.conn, server_side=True)
            except (ssl.SSLError, OSError):
                return
        try:
            head = self.read_head()
            if head is None:
                return
            self.log(head)
            self.dispatch(head)
            self.finish_connection()
        except (OSError, ssl.SSLError, ValueError):
            pass
        finally:
            self.conn.close()

    def read_head(self):
        data = b""
        while b"\r\n\r\n" not in data and len(data) < HEAD_LIMIT:
            try:
                piece = self.conn.recv(4096)
            except (OSError, ssl.SSLError):
                return None
            if not piece:
                return None
            data += piece
        return data[:data.find(b"\r\n\r\n") + 4] if b"\r\n\r\n" in data else data

    def log(self, head):
        with log_lock, open(self.server.log_path, "ab") as out:
            out.write(b"REQUEST %d %s\n" % (len(head), self.server.name.encode()))
            out.write(head)
            out.write(b"\n")

    def finish_connection(self):
        if isinstance(self.conn, ssl.SSLSocket) and self.close_notify:
            try:
                self.conn.unwrap()
            except (OSError, ssl.SSLError, ValueError):
                pass

    def send(self, data):
        self.conn.sendall(data)

    def send_head(self, status, headers):
        reason = {200: "OK", 206: "Partial Content", 404: "Not Found", 416: "Range Not Satisfiable",
                  429: "Too Many Requests", 503: "Service Unavailable"}.get(status, "Status")
        lines = ["HTTP/1.1 %d %s" % (status, reason)] + ["%s: %s" % kv for kv in headers]
        self.send(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))

    def send_body(self, start, count):
        for piece in body_bytes(start, count):
            self.send(piece)

    def range_answer(self, head, size):
        """Status, first byte and headers of a ranged file answer; None after a 416."""
        start = requested_start(head)
        if start is None:
            return 200, 0, []
        if start >= size:
            self.send_head(416, [("Content-Range", "bytes */%d" % size), ("Content-Length", "0")])
            return None
        return 206, start, [("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))]

    def serve_file(self, head, size, limit=None):
        answer = self.range_answer(head, size)
        if answer is None:
            return 0
        status, start, headers = answer
        self.send_head(status, headers + [("Content-Length", str(size - start))])
        count = size - start if limit is None else min(limit, size - start)
        self.send_body(start, count)
        return count

    def abort(self):
        """Closes with a reset instead of an orderly end."""
        linger = struct.pack("ii", 1, 0)
        self.conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, linger)
        self.close_notify = False
        self.conn.close()

    def dispatch(self, head):
        request_line = head.split(b"\r\n", 1)[0].decode("latin-1")
        parts = request_line.split(" ")
        path = parts[1] if len(parts) > 1 else "/"
        words = path.strip("/").split("/")
        kind, args = words[0], words[1:]
        handler = getattr(self, "do_" + kind, None)
        if handler is None:
            self.send_head(404, [("Content-Length", "0")])
            return
        handler(head, path, args)

    def do_file(self, head, path, args):
        self.serve_file(head, int(args[0]))

    def do_noclosenotify(self, head, path, args):
        self.serve_file(head, int(args[0]))
        self.close_notify = False

    def do_paced(self, head, path, args):
        rate, size = max(int(args[0]), 1), int(args[1])
        self.send_head(200, [("Content-Length", str(size))])
        start, sent = time.monotonic(), 0
        for piece in body_bytes(0, size):
            for offset in range(0, len(piece), PACE_STEP):
                step = piece[offset:offset + PACE_STEP]
                self.send(step)
                sent += len(step)
                ahead = start + sent / rate - time.monotonic()
                if ahead > 0:
                    time.sleep(ahead)

    def do_norange(self, head, path, args):
        size = int(args[0])
        self.send_head(200, [("Content-Length", str(size))])
        self.send_body(0, size)

    def do_badrange(self, head, path, args):
        size = int(args[0])
        start = int(args[1]) if len(args) > 1 else 0
        self.send_head(206, [("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size)),
                             ("Content-Length", str(size - start))])
        self.send_body(start, size - start)

    def do_endlesshead(self, head, path, args):
        self.send(b"HTTP/1.1 200 OK\r\n")
        for i in range(100000):
            self.send(b"X-Pad-%d: %s\r\n" % (i, b"v" * 100))
        self.close_notify = False

    def do_tricklehead(self, head, path, args):
        pause = max(int(args[0]), 1) / 1000.0
        self.send(b"HTTP/1.1 200 OK\r\n")
        deadline = time.monotonic() + MAX_STALL_MS / 1000.0
        i = 0
        while time.monotonic() < deadline:
            self.send(b"X-Slow-%d: v\r\n" % i)
            i += 1
            time.sleep(pause)
        self.close_notify = False

    def do_cut(self, head, path, args):
        self.serve_file(head, int(args[0]), limit=int(args[1]))
        self.close_notify = False

    def do_reset(self, head, path, args):
        self.serve_file(head, int(args[0]), limit=int(args[1]))
        self.abort()

    def do_flaky(self, head, path, args):
        with flaky_lock:
            first = args[0] not in flaky_seen
            flaky_seen.add(args[0])
        if first:
            self.do_cut(head, path, args[1:])
        else:
            self.do_status(head, path, ["503"])

    def do_status(self, head, path, args):
        body = b"status page\n"
        self.send_head(int(args[0]), [("Content-Length", str(len(body)))])
        self.send(body)

    def location_for(self, head, rest):
        match = re.search(rb"\r\nhost:\s*([^\r]*)", head, re.IGNORECASE)
        host = match.group(1).decode("latin-1") if match else "127.0.0.1"
        scheme = "https" if self.server.tls_context is not None else "http"
        return "%s://%s:%d/%s" % (scheme, host, self.server.server_address[1], rest)

    def send_redirect(self, code, target):
        self.send_head(code, [("Location", target), ("Content-Length", "0")])

    def do_redirect(self, head, path, args):
        self.send_redirect(int(args[0]), self.location_for(head, "/".join(args[1:])))

    def do_relredirect(self, head, path, args):
        self.send_redirect(int(args[0]), "/" + "/".join(args[1:]))

    def do_loop(self, head, path, args):
        self.send_redirect(int(args[0]), self.location_for(head, path.lstrip("/")))

    def do_nolength(self, head, path, args):
        size = int(args[0])
        self.send_head(200, [])
        self.send_body(0, size)
        self.close_notify = False

    def do_chunked(self, head, path, args):
        size = int(args[0])
        answer = self.range_answer(head, size)
        if answer is None:
            return
        status, start, headers = answer
        self.send_head(status, headers + [("Transfer-Encoding", "chunked")])
        data = b"".join(bytes(p) for p in body_bytes(start, size - start))
        sizes = [1, 7, 300, 4096, 70000]
        pos, turn = 0, 0
        while pos < len(data):
            take = min(sizes[turn % len(sizes)], len(data) - pos)
            extension = ";note=x" if turn % 2 else ""
            self.send(b"%X%s\r\n" % (take, extension.encode()) + data[pos:pos + take] + b"\r\n")
            pos += take
            turn += 1
        self.send(b"0\r\nX-Trailer: done\r\n\r\n")

    def do_nolengthnotify(self, head, path, args):
        size = int(args[0])
        self.send_head(200, [])
        self.send_body(0, size)

    def do_badchunk(self, head, path, args):
        self.send_head(200, [("Transfer-Encoding", "chunked")])
        self.send(b"5\r\nhello\r\nzz\r\nmore\r\n0\r\n\r\n")

    def do_longheader(self, head, path, args):
        size = int(args[0])
        filler = "X-Pad: " + "a" * (2047 - len("X-Pad: "))
        self.send(("HTTP/1.1 200 OK\r\n%sContent-Length: %d\r\n\r\n" % (filler, size)).encode())
        self.send_body(0, size + 10)
        self.close_notify = False

    def do_nostatus(self, head, path, args):
        self.close_notify = False

    def do_garbage(self, head, path, args):
        noise = random.Random(7)
        # High bytes only: no space, no line end, so not even a status can be read.
        self.send(bytes(noise.randrange(128, 256) for _ in range(3000)))
        self.close_notify = False

    def do_longer(self, head, path, args):
        size = int(args[0])
        self.send_head(200, [("Content-Length", str(size))])
        self.send_body(0, size + 100)

    def do_stall(self, head, path, args):
        size, sent, pause = int(args[0]), int(args[1]), min(int(args[2]), MAX_STALL_MS)
        self.serve_file(head, size, limit=sent)
        time.sleep(pause / 1000.0)
        self.close_notify = False


class Listener(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, name, tls_context, log_path):
        self.name = name
        self.tls_context = tls_context
        self.log_path = log_path
        super().__init__(("127.0.0.1", 0), Handler)


def tls_context(ca_dir, leaf, versions=None):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(ca_dir, leaf + ".pem"), os.path.join(ca_dir, leaf + ".key"))
    if versions:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            context.minimum_version, context.maximum_version = versions
            if versions[1] < ssl.TLSVersion.TLSv1_2:
                context.set_ciphers("DEFAULT:@SECLEVEL=0")
    return context


def listener_plan(ca_dir):
    yield "http", None
    yield "https", tls_context(ca_dir, "localhost")
    yield "tls12", tls_context(ca_dir, "localhost", (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_2))
    yield "tls13", tls_context(ca_dir, "localhost", (ssl.TLSVersion.TLSv1_3, ssl.TLSVersion.TLSv1_3))
    # The same with an RSA certificate, as most servers have: OpenSSL signs
    # the key exchange with RSA-PSS wherever the client offers it.
    yield "tls12rsa", tls_context(ca_dir, "localhost-rsa", (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_2))
    yield "tls13rsa", tls_context(ca_dir, "localhost-rsa", (ssl.TLSVersion.TLSv1_3, ssl.TLSVersion.TLSv1_3))
    dhe = tls_context(ca_dir, "localhost-rsa", (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_2))
    dhe.load_dh_params(os.path.join(ca_dir, "ffdhe2048.pem"))
    dhe.set_ciphers("DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384")
    yield "tls12dhe", dhe
    try:
        yield "tls11", tls_context(ca_dir, "localhost", (ssl.TLSVersion.TLSv1, ssl.TLSVersion.TLSv1_1))
    except (ssl.SSLError, ValueError):
        pass  # this OpenSSL cannot speak TLS 1.1 at all; the test skips
    for leaf in ("expired", "notyet", "wrongname", "unknownroot"):
        yield leaf, tls_context(ca_dir, leaf)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ca-dir", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--max-seconds", type=float, default=600)
    options = parser.parse_args()

    listeners = [Listener(name, context, options.log) for name, context in listener_plan(options.ca_dir)]
    for listener in listeners:
        threading.Thread(target=listener.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()
    sys.stdout.write("READY " + " ".join("%s=%d" % (l.name, l.server_address[1]) for l in listeners) + "\n")
    sys.stdout.flush()

    deadline = time.monotonic() + options.max_seconds
    while time.monotonic() < deadline:
        readable, _, _ = select.select([sys.stdin], [], [], 0.5)
        if readable and not os.read(sys.stdin.fileno(), 4096):
            break
    for listener in listeners:
        listener.shutdown()
        listener.server_close()


if __name__ == "__main__":
    main()
