#!/usr/bin/env python3
"""Writes data/vibrate.wav, the buzz a desktop plays where a phone would vibrate.

Two short pulses of a low, rough hum (150 Hz with its odd harmonics, shaken at 30 Hz), each with a
soft attack and release, 16-bit PCM mono at 22050 Hz, under half a second. Standard library only;
the output is the same on every run.

    tools/sounds/make_vibrate_sound.py [output path]
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
LEVEL = 0.4  # of full scale
PULSES = [(0.0, 0.18), (0.27, 0.18)]  # start and length in seconds
HUM = 150.0
SHAKE = 30.0


def buzz():
    length = PULSES[-1][0] + PULSES[-1][1] + 0.02
    samples = []
    for n in range(int(RATE * length)):
        t = n / RATE
        value = 0.0
        for start, span in PULSES:
            u = t - start
            if u < 0 or u > span:
                continue
            envelope = min(1.0, u / 0.015, (span - u) / 0.03)
            shake = 0.65 + 0.35 * math.sin(2 * math.pi * SHAKE * u)
            hum = math.sin(2 * math.pi * HUM * u) + math.sin(6 * math.pi * HUM * u) / 3 + math.sin(10 * math.pi * HUM * u) / 5
            value += envelope * shake * hum
        samples.append(int(max(-1.0, min(1.0, value * LEVEL)) * 32767))
    return samples


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "data" / "vibrate.wav"
    samples = buzz()
    with wave.open(str(out), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(struct.pack("<%dh" % len(samples), *samples))
    print(out)


if __name__ == "__main__":
    main()
