#!/usr/bin/env python3
"""Holds COUNT keep-alive connections open to a server, idle after one answered request each.

    hold_idle.py HOST PORT PATH COUNT STATUS_FILE

Rewrites STATUS_FILE with "answered A open O closed C" whenever that changes (every connection
answered: A = COUNT), and holds the connections until it is terminated. A connection the server
closes counts as closed, whether before or after its reply.
"""
import os
import resource
import selectors
import signal
import socket
import sys


def main():
    host, port, path, count, status_file = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    request = f"GET {path} HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()
    sel = selectors.DefaultSelector()
    received = {}
    for _ in range(count):
        s = socket.create_connection((host, port))
        s.sendall(request)
        s.setblocking(False)
        sel.register(s, selectors.EVENT_READ)
        received[s] = b""
    answered = closed = 0
    last = None
    while True:
        status = f"answered {answered} open {count - closed} closed {closed}\n"
        if status != last:
            with open(status_file + ".tmp", "w") as f:
                f.write(status)
            os.replace(status_file + ".tmp", status_file)
            last = status
        for key, _ in sel.select(timeout=1):
            s = key.fileobj
            try:
                data = s.recv(65536)
            except OSError:
                data = b""
            if not data:
                closed += 1
                sel.unregister(s)
                s.close()
                continue
            if s in received:
                received[s] += data
                if b"\r\n\r\n" in received[s]:
                    answered += 1
                    del received[s]


main()
