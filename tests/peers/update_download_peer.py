#!/usr/bin/env python3
"""Plays the server an update installer is downloaded from: Python's http.server over TLS on
127.0.0.1, serving the files of --root.

Paths:
  /files/<name>            the file, with its length
  /nolength/<name>         the file, no length announced (the connection closes at the end)
  /slow/<name>             announces 10 MiB, sends 64 KiB, then stalls until the client leaves
  /redirect/<n>/<rest>     n redirects (302) ending at /<rest>
  /toplain/<rest>          302 to the same server over plain http://
  anything else            404
Every request path is appended to --log, one per line. Prints "PORT <n>" once listening.
"""
import argparse
import os
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), required=True)
    options = parser.parse_args()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send_file(self, name, announce=True):
            path = os.path.join(options.root, name)
            if "/" in name or not os.path.isfile(path):
                return self.not_found()
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if announce:
                self.send_header("Content-Length", str(len(data)))
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            self.wfile.write(data)

        def not_found(self):
            body = b"not here"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def redirect(self, location):
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            with open(options.log, "a") as log:
                log.write(self.path + "\n")
            parts = self.path.split("/", 2)
            kind = parts[1] if len(parts) > 1 else ""
            rest = parts[2] if len(parts) > 2 else ""
            if kind == "files":
                return self.send_file(rest)
            if kind == "nolength":
                return self.send_file(rest, announce=False)
            if kind == "slow":
                self.send_response(200)
                self.send_header("Content-Length", str(10 * 1024 * 1024))
                self.end_headers()
                try:
                    self.wfile.write(b"\0" * 65536)
                    self.wfile.flush()
                    for _ in range(600):
                        time.sleep(0.1)
                        self.wfile.write(b"")
                except OSError:
                    pass
                self.close_connection = True
                return
            if kind == "redirect":
                count, _, target = rest.partition("/")
                n = int(count)
                return self.redirect(f"/redirect/{n - 1}/{target}" if n > 1 else f"/{target}")
            if kind == "toplain":
                return self.redirect(f"http://127.0.0.1:{self.server.server_address[1]}/{rest}")
            return self.not_found()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*options.tls)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
