#!/usr/bin/env python3
"""Writes data/message.wav, the short chime played for the first unread message of a group.

Two soft sine tones (a fifth apart) with a quick attack and an exponential decay, 16-bit PCM mono
at 22050 Hz, about a third of a second. Standard library only; the output is the same on every run.

    tools/sounds/make_message_sound.py [output path]
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
LEVEL = 0.35  # of full scale, so the chime never clips and is not loud


def chime():
    samples = []
    notes = [(0.0, 880.0), (0.11, 1318.5)]  # A5, then E6
    length = 0.36
    for n in range(int(RATE * length)):
        t = n / RATE
        value = 0.0
        for start, freq in notes:
            if t < start:
                continue
            u = t - start
            envelope = min(1.0, u / 0.006) * math.exp(-u / 0.07)
            value += envelope * (math.sin(2 * math.pi * freq * u) + 0.25 * math.sin(4 * math.pi * freq * u))
        samples.append(int(max(-1.0, min(1.0, value * LEVEL / 1.25)) * 32767))
    return samples


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "data" / "message.wav"
    with wave.open(str(out), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(struct.pack("<%dh" % len(chime()), *chime()))
    print(out)


if __name__ == "__main__":
    main()
