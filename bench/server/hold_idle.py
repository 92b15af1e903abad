#!/usr/bin/env python3
"""Holds COUNT keep-alive connections open to a server, idle after one answered request each.

    hold_idle.py HOST PORT PATH COUNT READY_FILE

Writes "ready N" to READY_FILE once N connections have had their reply, then holds them until it
is terminated. Connections the server closes are counted and reported on exit.
"""
import resource
import selectors
import signal
import socket
import sys


def main():
    host, port, path, count, ready_file = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    request = f"GET {path} HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()
    sel = selectors.DefaultSelector()
    pending = {}
    for _ in range(count):
        s = socket.create_connection((host, port))
        s.sendall(request)
        s.setblocking(False)
        sel.register(s, selectors.EVENT_READ)
        pending[s] = b""
    answered = 0
    closed = 0
    while answered + closed < count:
        for key, _ in sel.select(timeout=30):
            s = key.fileobj
            data = s.recv(65536)
            if not data:
                closed += 1
                sel.unregister(s)
                continue
            pending[s] += data
            if b"\r\n\r\n" in pending[s] and s in pending:
                answered += 1
                del pending[s]
                sel.unregister(s)
    with open(ready_file, "w") as f:
        f.write(f"ready {answered} closed {closed}\n")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    signal.pause()


main()
