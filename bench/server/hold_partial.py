#!/usr/bin/env python3
"""Opens N connections to a bloomreap-server that each stop part-way through a request, and holds them.

    hold_partial.py HOST PORT PATH N KIND SECONDS
    KIND: header  (8,000 bytes of a header that never ends)
          small   (a 4,096-byte body, 4,000 bytes of it sent)
          large   (a 65,536-byte body, 60,000 bytes of it sent)

Prints "open N refused R" once all are open (R: connections the server answered, with its 503, and
closed), then holds them for SECONDS.
"""
import socket
import sys
import time

host, port, path, n, kind, seconds = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5], float(sys.argv[6])
head = f"POST {path}user/init.php HTTP/1.1\r\nHost: {host}\r\n"
if kind == "header":
    data = (head + "X-Pad: " + "p" * 8000).encode()
else:
    length, sent = (4096, 4000) if kind == "small" else (65536, 60000)
    data = (head + f"Content-Type: multipart/form-data; boundary=b\r\nContent-Length: {length}\r\n\r\n").encode() + b"x" * sent
held = []
for _ in range(n):
    s = socket.create_connection((host, port))
    s.setblocking(False)
    try:
        s.send(data)
    except BlockingIOError:
        pass
    held.append(s)
time.sleep(1)

refused = 0
for s in held:
    try:
        if s.recv(1, socket.MSG_PEEK):
            refused += 1
    except (BlockingIOError, ConnectionResetError):
        pass
print(f"open {len(held)} refused {refused}", flush=True)
time.sleep(seconds)
