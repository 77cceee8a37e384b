#!/usr/bin/env python3
"""Writes the call screen's tones into data/: call_connecting.wav, dial.wav, busy.wav, incomingcall.wav.

Plain tones with short fades, 16-bit PCM mono at 8000 Hz; standard library only, the same output on
every run. The ring tones loop, so each file holds one period: a tone and the pause after it.

    tools/sounds/make_call_tones.py [output folder]
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 8000
LEVEL = 0.3


def tone(parts):
    """parts: (seconds, [frequencies]) pieces; no frequency is silence."""
    samples = []
    for seconds, freqs in parts:
        n = int(RATE * seconds)
        for i in range(n):
            fade = min(1.0, i / (0.01 * RATE), (n - i) / (0.01 * RATE))
            value = sum(math.sin(2 * math.pi * f * i / RATE) for f in freqs) / max(1, len(freqs))
            samples.append(int(32767 * LEVEL * fade * value))
    return samples


TONES = {
    # while the call is set up: two short soft pips
    "call_connecting": [(0.12, [660]), (0.12, []), (0.12, [660]), (1.2, [])],
    # ring-back while the callee's phone rings
    "dial": [(1.0, [440, 480]), (3.0, [])],
    # the end of a call, played four times
    "busy": [(0.35, [480, 620]), (0.35, [])],
    # one ring of an incoming call, every three seconds
    "incomingcall": [(0.4, [784, 988]), (0.1, []), (0.4, [784, 988])],
}


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "data"
    for name, parts in TONES.items():
        with wave.open(str(folder / f"{name}.wav"), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(b"".join(struct.pack("<h", s) for s in tone(parts)))


if __name__ == "__main__":
    main()
