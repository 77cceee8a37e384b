#!/usr/bin/env python3
"""Drives the program's window over VNC (the window's "vnc" platform) as a person would: taps,
typed text, keys, pauses and pictures of the screen. The RFB link is scripts/vnc-click.py's.

Usage: vnc_drive.py <port> <step>...
  tap:X,Y        press and release the left button at window point X,Y (scale 1)
  type:TEXT      type ASCII TEXT key by key
  key:NAME       one key: Return, BackSpace, Escape, Tab
  wait:SECONDS   pause
  shot:FILE      save the screen as a PNG file
"""
import importlib.util
import os
import struct
import sys
import time

KEYSYMS = {"Return": 0xFF0D, "BackSpace": 0xFF08, "Escape": 0xFF1B, "Tab": 0xFF09}


def load_rfb():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "vnc-click.py")
    spec = importlib.util.spec_from_file_location("vnc_click", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def connect_when_up(rfb, port, timeout=30.0):
    deadline = time.monotonic() + timeout
    while True:
        try:
            return rfb.connect(port)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    rfb = load_rfb()
    sock, width, height = connect_when_up(rfb, int(argv[1]))
    left, top = rfb.find_window(rfb.grab(sock, width, height), width, height)

    def key(keysym):
        sock.sendall(struct.pack(">BBxxI", 4, 1, keysym))
        time.sleep(0.03)
        sock.sendall(struct.pack(">BBxxI", 4, 0, keysym))
        time.sleep(0.03)

    for step in argv[2:]:
        verb, _, arg = step.partition(":")
        if verb == "tap":
            x, y = (int(v) for v in arg.split(","))
            at = (left + x, top + y)
            sock.sendall(struct.pack(">BBHH", 5, 0, *at))
            sock.sendall(struct.pack(">BBHH", 5, 1, *at))
            time.sleep(0.1)
            sock.sendall(struct.pack(">BBHH", 5, 0, *at))
        elif verb == "type":
            for ch in arg:
                key(ord(ch))
        elif verb == "key":
            key(KEYSYMS[arg])
        elif verb == "wait":
            time.sleep(float(arg))
        elif verb == "shot":
            rfb.save_png(arg, rfb.grab(sock, width, height), width, height)
        else:
            print("unknown step: " + step, file=sys.stderr)
            return 2
        time.sleep(0.2)
    sock.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
