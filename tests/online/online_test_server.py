#!/usr/bin/env python3
"""A small web server for the online tests, on 127.0.0.1 only.

It serves the maker's paths from files in a folder the tests fill (and may change between requests), and a set
of endpoints that misbehave on purpose. A file NAME.seconds beside a served file NAME spreads its body over that
many seconds, so that a download's progress can be watched. It listens on a free port and writes that port into ROOT/port once it
is ready. The tests start it and stop it.

Any path may be prefixed to make its answer misbehave, so that a whole server address can be made slow:
/late/SECONDS/PATH answers PATH only after SECONDS; /drip/SECONDS/PATH spreads PATH's body over SECONDS;
/stall/PATH sends PATH's headers and its first 10 bytes, then nothing more while the connection stays open.
/bad/moved?to=ADDRESS redirects to ADDRESS. Every request's path is written, one a line, into ROOT/requests.log.

With --tls, the server speaks https with the certificate and key in the two PEM files.

    online_test_server.py ROOT [--tls CERTIFICATE KEY]
"""

import http.server
import os
import re
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

ROOT = sys.argv[1]

# The maker's paths and the files of ROOT that answer them.
SERVED = {
    "/Products/Corvala/files/CorvalaDataVers.txt": ("version.txt", "text/plain"),
    "/products/Corvala/files/ZanCorvalaDataFiles2025.zip": ("archive.zip", "application/zip"),
    "/check_notifications.asp": ("feed.xml", "text/xml"),
}

HTML_PAGE = b"<!DOCTYPE html><html><head><title>Not here</title></head><body><h1>Moved</h1></body></html>\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def send_body(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        try:
            self.answer(path)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def answer(self, path):
        late = re.match(r"^/late/([0-9.]+)(/.*)$", path)
        if late:
            time.sleep(float(late.group(1)))
            path = late.group(2)
        if path.startswith("/stall/"):
            self.stall(path[len("/stall"):])
            return
        pace = None
        drip = re.match(r"^/drip/([0-9.]+)(/.*)$", path)
        if drip:
            pace = float(drip.group(1))
            path = drip.group(2)

        if path in SERVED:
            name, content_type = SERVED[path]
            file = os.path.join(ROOT, name)
            if not os.path.isfile(file):
                self.send_body(404, b"Not found\n")
                return
            with open(file, "rb") as f:
                body = f.read()
            seconds = pace if pace is not None else self.pace_of(name)
            if seconds > 0:
                self.send_paced(body, content_type, seconds)
            else:
                self.send_body(200, body, content_type)
            return

        if path == "/bad/404":
            self.send_body(404, b"Not found\n")
        elif path == "/bad/500":
            self.send_body(500, b"Internal error\n")
        elif path == "/bad/html":
            self.send_body(200, HTML_PAGE, "text/html")
        elif path == "/bad/empty":
            self.send_body(200, b"")
        elif path.startswith("/bad/late/"):
            # Answers only after the given number of seconds.
            time.sleep(float(path.rsplit("/", 1)[1]))
            self.send_body(200, b"late answer")
        elif path == "/bad/slow":
            # A body that arrives slowly but steadily: 8 parts of 2000 bytes, a quarter second apart.
            self.send_response(200)
            self.send_header("Content-Length", str(8 * 2000))
            self.end_headers()
            for _ in range(8):
                self.wfile.write(b"s" * 2000)
                self.wfile.flush()
                time.sleep(0.25)
        elif path == "/bad/stall":
            # Announces a body, sends a little of it and then nothing more.
            self.send_response(200)
            self.send_header("Content-Length", "200000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            time.sleep(120)
        elif path == "/bad/short":
            # Announces more than it sends, then closes the connection.
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"y" * 1000)
            self.wfile.flush()
            self.close_connection = True
        elif path == "/bad/moved":
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            self.send_response(302)
            self.send_header("Location", query.get("to", ["/"])[0])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path.startswith("/bad/redirect/"):
            # An endless chain of redirects.
            step = int(path.rsplit("/", 1)[1])
            self.send_response(302)
            self.send_header("Location", "/bad/redirect/%d" % (step + 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/bad/huge":
            # A huge body, announced.
            size = 64 * 1024 * 1024
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.stream_zeros(size)
        elif path == "/bad/huge-unannounced":
            # A huge body without a length: it ends when the connection closes.
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            self.stream_zeros(64 * 1024 * 1024)
        else:
            self.send_body(404, b"Not found\n")

    def stall(self, path):
        """Announces the body PATH would have, sends its first 10 bytes and then holds the connection."""
        body = b"x" * 100000
        if path in SERVED and os.path.isfile(os.path.join(ROOT, SERVED[path][0])):
            with open(os.path.join(ROOT, SERVED[path][0]), "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:10])
        self.wfile.flush()
        time.sleep(120)

    def pace_of(self, name):
        """Seconds over which NAME is to be spread, from ROOT/NAME.seconds; 0 when there is no such file."""
        try:
            with open(os.path.join(ROOT, name + ".seconds")) as f:
                return max(0.0, float(f.read().strip()))
        except (OSError, ValueError):
            return 0.0

    def send_paced(self, body, content_type, seconds):
        """Sends BODY in steady parts over about SECONDS, so that a client shows its progress meanwhile."""
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        parts = max(1, int(seconds * 10))
        step = (len(body) + parts - 1) // parts
        for start in range(0, len(body), step):
            self.wfile.write(body[start:start + step])
            self.wfile.flush()
            time.sleep(seconds / parts)

    def stream_zeros(self, size):
        block = b"\0" * 65536
        sent = 0
        while sent < size:
            self.wfile.write(block)
            sent += len(block)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def leave_with_parent():
    """Ends the server once the test that started it is gone, however it ended: a server left behind would hold
    the test runner's output open and keep it waiting."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    threading.Thread(target=leave_with_parent, daemon=True).start()
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 4 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    port_file = os.path.join(ROOT, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
