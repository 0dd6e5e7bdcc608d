#!/usr/bin/env python3
"""A small HTTP peer that answers POSTs with whatever a test asks for, to play a broken or
hostile service. Prints "PORT <n>" once listening on 127.0.0.1.

  /raw?status=N&b64=BODY        status N (default 200) with the base64-decoded body
  /big?bytes=N                  200 with N bytes of XML-looking filler
  /silent                       reads the request and never answers
  /dribble?ms=N                 200, then one byte of body every N ms for ever
  /redirect?status=N&location=U N (default 302) with Location U (none when U is absent)
  /loop                         302 back to /loop, for ever
  /agent                        a method response whose string is the request's User-Agent
"""
import base64
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        url = urlparse(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query).items()}
        status = int(query.get("status", "0") or 0)
        if url.path == "/raw":
            self.answer(status or 200, base64.urlsafe_b64decode(query.get("b64", "")))
        elif url.path == "/big":
            size = int(query["bytes"])
            head = b"<?xml version='1.0'?><methodResponse><params><param><value><string>"
            self.answer(200, head + b"x" * size)
        elif url.path == "/silent":
            while True:
                time.sleep(3600)
        elif url.path == "/dribble":
            interval = int(query.get("ms", "1000")) / 1000.0
            self.send_response(200)  # no length: the body runs until the connection closes
            self.end_headers()
            self.wfile.write(b"<?xml version='1.0'?><methodResponse><params><param><value><string>")
            while True:
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(interval)
        elif url.path == "/redirect":
            headers = [("Location", query["location"])] if "location" in query else []
            self.answer(status or 302, b"", headers)
        elif url.path == "/loop":
            self.answer(302, b"", [("Location", "/loop")])
        elif url.path == "/agent":
            agent = self.headers.get("User-Agent", "").replace("&", "&amp;").replace("<", "&lt;")
            body = ("<?xml version='1.0'?><methodResponse><params><param><value><string>%s"
                    "</string></value></param></params></methodResponse>" % agent)
            self.answer(200, body.encode())
        else:
            self.answer(404, b"no such case")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
