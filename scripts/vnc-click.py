#!/usr/bin/env python3
"""Clicks a point of the window served by `zorva --platform vnc:addr=127.0.0.1:<port>` and saves
what the VNC screen shows before and after, to check the window by script.

usage: scripts/vnc-click.py <port> <x> <y> <before.png> <after.png>
x and y are in the window's points (scale 1); the window is found on the VNC screen by its
title bar's colour. Speaks the plain RFB protocol (3.3 or 3.8) with no authentication (the server is
bound to 127.0.0.1 only)."""
import socket
import struct
import sys
import time
import zlib


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("server closed the connection")
        data += chunk
    return data


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=20)
    version = recv_exact(sock, 12)
    if version < b"RFB 003.007\n":
        # 3.3: the server names the one security type; 1 is none.
        sock.sendall(b"RFB 003.003\n")
        if struct.unpack(">I", recv_exact(sock, 4))[0] != 1:
            raise RuntimeError("the server wants authentication")
    else:
        sock.sendall(b"RFB 003.008\n")
        count = recv_exact(sock, 1)[0]
        types = recv_exact(sock, count)
        if 1 not in types:
            raise RuntimeError("the server wants authentication: %r" % types)
        sock.sendall(b"\x01")
        if struct.unpack(">I", recv_exact(sock, 4))[0] != 0:
            raise RuntimeError("security handshake failed")
    sock.sendall(b"\x01")  # shared
    width, height = struct.unpack(">HH", recv_exact(sock, 4))
    pixel_format = recv_exact(sock, 16)
    name_length = struct.unpack(">I", recv_exact(sock, 4))[0]
    recv_exact(sock, name_length)
    # Ask for 32-bit true colour, red at 16, green at 8, blue at 0, and raw rectangles only.
    sock.sendall(struct.pack(">BxxxBBBBHHHBBBxxx", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
    sock.sendall(struct.pack(">BxHi", 2, 1, 0))
    return sock, width, height


def grab(sock, width, height):
    frame = bytearray(width * height * 4)
    sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, width, height))
    while True:
        kind = recv_exact(sock, 1)[0]
        if kind == 0:
            break
        if kind == 2:  # bell
            continue
        if kind == 3:  # cut text
            recv_exact(sock, 3)
            recv_exact(sock, struct.unpack(">I", recv_exact(sock, 4))[0])
            continue
        raise RuntimeError("unexpected server message %d" % kind)
    recv_exact(sock, 1)
    rects = struct.unpack(">H", recv_exact(sock, 2))[0]
    for _ in range(rects):
        x, y, w, h, encoding = struct.unpack(">HHHHi", recv_exact(sock, 12))
        if encoding != 0:
            raise RuntimeError("unexpected encoding %d" % encoding)
        data = recv_exact(sock, w * h * 4)
        for row in range(h):
            start = ((y + row) * width + x) * 4
            frame[start:start + w * 4] = data[row * w * 4:(row + 1) * w * 4]
    return frame


def pixel(frame, width, x, y):
    b, g, r, _ = frame[(y * width + x) * 4:(y * width + x) * 4 + 4]
    return r, g, b


def save_png(path, frame, width, height):
    rows = b""
    for y in range(height):
        rows += b"\x00" + bytes(
            c for x in range(width) for c in pixel(frame, width, x, y))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def find_window(frame, width, height):
    # The window is the first thing drawn on the black screen (its status bar is dark grey).
    for y in range(height):
        for x in range(width):
            if pixel(frame, width, x, y) != (0, 0, 0):
                return x, y
    raise RuntimeError("the window is not on the VNC screen")


def main():
    port, x, y, before, after = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    sock, width, height = connect(port)
    frame = grab(sock, width, height)
    save_png(before, frame, width, height)
    left, top = find_window(frame, width, height)
    at = (left + x, top + y)
    sock.sendall(struct.pack(">BBHH", 5, 0, *at))
    sock.sendall(struct.pack(">BBHH", 5, 1, *at))
    time.sleep(0.2)
    sock.sendall(struct.pack(">BBHH", 5, 0, *at))
    time.sleep(0.5)
    save_png(after, grab(sock, width, height), width, height)
    print("window at (%d, %d) on a %dx%d screen; clicked (%d, %d)" % (left, top, width, height, at[0], at[1]))


if __name__ == "__main__":
    main()
