#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A publisher's web server for the update tests, on 127.0.0.1.

Usage: release_server.py ROOT PORTFILE [--tls CERT KEY] [--log FILE]

Serves the release directories under ROOT and writes the port it listens
on into PORTFILE once it accepts connections. A request's first path part
picks how it is answered, the rest names the file:

  /ok/FILE           ROOT/current/FILE (current: a link the test switches)
  /r/NAME/FILE       ROOT/NAME/FILE
  /slow/FILE         as ok, the overlay sent in 20 pieces over about 0.6 s
  /truncate/FILE     the overlay's full length announced, half sent, closed
  /short/FILE        the overlay's first half, announced as the whole
  /long/FILE         the overlay with 1000 bytes more
  /tamper/FILE       the overlay with one byte changed, same size
  /badsig/FILE       the signature with one hex digit changed
  /404/FILE, /500/FILE  that status
  /loop/FILE         302 to /loop2/FILE, which answers 302 to /loop/FILE
  /redirect/FILE     302 (relative) to ../ok/FILE
  /stall/FILE        the overlay: headers and a few bytes, then nothing
  /huge/FILE         the manifest: 200 MB announced and sent in pieces
A request in absolute form (through a proxy, "GET http://host/ok/FILE")
is answered the same and logged with "proxied".
"""
import http.server
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse


def is_overlay(name):
    return name.upper().startswith("KV") and name.upper().endswith(".OVL")


class ReleaseHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."
    log_file = None

    def log_message(self, format, *args):
        if self.log_file:
            with open(self.log_file, "a") as log:
                log.write((format % args) + "\n")

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_body(self, body, length=None):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        return body

    def do_GET(self):
        path = self.path
        if path.startswith("http://") or path.startswith("https://"):
            self.log_message("proxied %s", path)
            path = urllib.parse.urlsplit(path).path
        parts = [p for p in path.split("/") if p]
        if len(parts) < 2:
            return self.answer(404, b"not found\n")
        mode, name = parts[0], parts[-1]
        if mode == "r" and len(parts) == 3:
            folder = parts[1]
        else:
            folder = "current"
        if mode in ("404", "500"):
            return self.answer(int(mode), b"<html>error</html>\n")
        if mode == "loop":
            return self.answer(302, headers=[("Location", "/loop2/" + name)])
        if mode == "loop2":
            return self.answer(302, headers=[("Location", "/loop/" + name)])
        if mode == "redirect":
            return self.answer(302, headers=[("Location", "../ok/" + name)])
        if mode == "huge" and name == "KORVA.MAN":
            size = 200 * 1000 * 1000
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            piece = b"x" * 65536
            try:
                for _ in range(size // len(piece)):
                    self.wfile.write(piece)
            except OSError:
                pass
            self.close_connection = True
            return
        file = os.path.join(self.root, folder, name)
        try:
            with open(file, "rb") as f:
                body = f.read()
        except OSError:
            return self.answer(404, b"not found\n")
        if mode == "badsig" and name == "KORVA.SIG":
            lines = body.split(b"\n")
            digits = bytearray(lines[1])
            digits[10] = ord("0") if digits[10] != ord("0") else ord("1")
            lines[1] = bytes(digits)
            body = b"\n".join(lines)
        if is_overlay(name):
            if mode == "truncate":
                self.send_body(body, len(body))
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            if mode == "short":
                body = body[: len(body) // 2]
            if mode == "long":
                body = body + b"\0" * 1000
            if mode == "tamper":
                changed = bytearray(body)
                changed[len(changed) // 2] ^= 0x55
                body = bytes(changed)
            if mode == "stall":
                self.send_body(body)
                self.wfile.write(body[:10])
                self.wfile.flush()
                time.sleep(120)
                self.close_connection = True
                return
            if mode == "slow":
                self.send_body(body)
                step = max(1, len(body) // 20)
                try:
                    for start in range(0, len(body), step):
                        self.wfile.write(body[start:start + step])
                        self.wfile.flush()
                        time.sleep(0.03)
                except OSError:
                    pass
                return
        self.wfile.write(self.send_body(body))


def main():
    args = sys.argv[1:]
    root, port_file = args[0], args[1]
    cert = key = None
    if "--tls" in args:
        at = args.index("--tls")
        cert, key = args[at + 1], args[at + 2]
    if "--log" in args:
        ReleaseHandler.log_file = args[args.index("--log") + 1]
    ReleaseHandler.root = root
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ReleaseHandler)
    server.daemon_threads = True
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".part", "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(port_file + ".part", port_file)
    threading.current_thread().name = "release-server"
    server.serve_forever()


if __name__ == "__main__":
    main()
