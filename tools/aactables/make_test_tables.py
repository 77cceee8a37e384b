#!/usr/bin/env python3
"""Writes an AAC/SBR test table file: every table of the table file format (described in
media/codecs/aac/AacTableFile.h) with its exact shape and the properties the decoder relies on:
band offsets that rise in steps of 4 lines and end at the window length; Huffman books that are
complete prefix codes and fit the decoder's peek-and-range lookup; a symmetric low-pass prototype
for the QMF banks; a noise table of unit average energy. The values are made up, so the file is
marked as a test set and the decoder refuses network and file payloads with it.

Usage: make_test_tables.py [output path]   (default: data/codecs/aac_test_tables.txt)
"""
import math
import random
import sys

rng = random.Random(20261213)

# Band counts per table (long windows of 1024 lines, short windows of 128 lines).
SFB_TABLES = [("sfb_96_1024", 41, 1024), ("sfb_64_1024", 47, 1024), ("sfb_48_1024", 49, 1024),
              ("sfb_32_1024", 51, 1024), ("sfb_24_1024", 47, 1024), ("sfb_16_1024", 43, 1024),
              ("sfb_8_1024", 40, 1024), ("sfb_64_128", 12, 128), ("sfb_48_128", 14, 128),
              ("sfb_24_128", 15, 128), ("sfb_16_128", 15, 128), ("sfb_8_128", 15, 128)]

# The decoder's lookup for each book: peek length L, optional shortest codeword
# (threshold, length, index), then ranges (threshold, shift, slot offset). Must match
# AacHuffman.cpp.
BOOKS = {
    "huff_cb1": (11, (1024, 1, 40), [(1536, 6, 16), (1920, 4, 88), (2016, 2, 448), (2048, 0, 1960)]),
    "huff_cb2": (9, (64, 3, 40), [(400, 3, 8), (460, 2, 58), (498, 1, 173), (512, 0, 422)]),
    "huff_cb3": (16, (32768, 1, 0), [(59392, 10, 32), (64128, 7, 438), (65088, 6, 939),
                                    (65488, 4, 3990), (65536, 0, 65385)]),
    "huff_cb4": (12, None, [(3328, 7, 0), (3952, 4, 182), (4072, 2, 923), (4096, 0, 3977)]),
    "huff_cb5": (13, (4096, 1, 40), [(7168, 8, 16), (7808, 5, 212), (8096, 3, 944),
                                    (8168, 2, 1956), (8192, 0, 8082)]),
    "huff_cb6": (11, None, [(1152, 7, 0), (1872, 4, 63), (2028, 2, 414), (2048, 0, 1935)]),
    "huff_cb7": (12, (2048, 1, 0), [(3584, 6, 32), (3904, 4, 200), (4076, 2, 932), (4096, 0, 3989)]),
    "huff_cb8": (10, None, [(672, 5, 0), (944, 3, 63), (1004, 2, 181), (1024, 0, 934)]),
    "huff_cb9": (15, None, [(26624, 11, 0), (29440, 8, 91), (31168, 6, 436), (31808, 5, 923),
                            (32304, 4, 1917), (32608, 3, 3936), (32736, 2, 8012), (32768, 0, 32564)]),
    "huff_cb10": (12, None, [(2688, 6, 0), (3232, 5, 42), (3632, 4, 143), (3880, 3, 370),
                             (4044, 2, 855), (4088, 1, 1866), (4096, 0, 3910)]),
    "huff_cb11": (12, None, [(1728, 6, 0), (2240, 5, 27), (3184, 4, 97), (3624, 3, 296),
                             (4004, 2, 749), (4090, 1, 1750), (4096, 0, 3795)]),
    "huff_scl": (19, (262144, 1, 60), [(491520, 13, 32), (518144, 10, 452), (523520, 7, 3994),
                                       (524096, 5, 16264), (524216, 3, 65398), (524242, 1, 261979),
                                       (524288, 0, 524100)]),
}
# Spectral books: (dimension, modulus, offset) of the values an index stands for.
SPECTRAL = {1: (4, 3, 1), 2: (4, 3, 1), 3: (4, 3, 0), 4: (4, 3, 0), 5: (2, 9, 4), 6: (2, 9, 4),
            7: (2, 8, 0), 8: (2, 8, 0), 9: (2, 13, 0), 10: (2, 13, 0), 11: (2, 17, 0)}
# SBR books: name, number of symbols (the symbol in the middle stands for 0).
SBR_BOOKS = [("t_huffman_env_1_5dB", 121), ("f_huffman_env_1_5dB", 121),
             ("t_huffman_env_bal_1_5dB", 49), ("f_huffman_env_bal_1_5dB", 49),
             ("t_huffman_env_3_0dB", 63), ("f_huffman_env_3_0dB", 63),
             ("t_huffman_env_bal_3_0dB", 25), ("f_huffman_env_bal_3_0dB", 25),
             ("t_huffman_noise_3_0dB", 63), ("t_huffman_noise_bal_3_0dB", 25)]


def band_offsets(count, length):
    """count band tops, rising in multiples of 4, narrow at the bottom, ending at length."""
    quads = length // 4
    weights = [1.0 + 3.0 * (i / max(1, count - 1)) ** 2 for i in range(count)]
    total = sum(weights)
    widths = [max(1, int(w / total * quads)) for w in weights]
    i = count - 1
    while sum(widths) < quads:  # spread the rounding loss over the upper bands
        widths[i] += 1
        i = i - 1 if i > count // 2 else count - 1
    tops, acc = [], 0
    for w in widths:
        acc += 4 * w
        tops.append(acc)
    assert tops[-1] == length and len(tops) == count
    return tops


def index_cost(name, index):
    if name == "huff_scl":
        return abs(index - 60)
    dim, mod, off = SPECTRAL[int(name[len("huff_cb"):])]
    digits = []
    for _ in range(dim):
        digits.append(index % mod)
        index //= mod
    return sum(abs(d - off) for d in digits)


def make_book(name):
    """Codewords (length, code) per index that fit the decoder's lookup for this book."""
    peek, shortest, ranges = BOOKS[name]
    words = []  # [start b, width in b] of each codeword, left-aligned to the peek length
    lo = 0
    if shortest:
        words.append([0, shortest[0]])
        lo = shortest[0]
    range_words = []
    for thr, shift, _ in ranges:
        rw = [[b, 1 << shift] for b in range(lo, thr, 1 << shift)]
        range_words.append(rw)
        lo = thr
    count = len(words) + sum(len(r) for r in range_words)
    size = {"huff_scl": 121}.get(name)
    if size is None:
        dim, mod, _ = SPECTRAL[int(name[len("huff_cb"):])]
        size = mod ** dim
    # Merge aligned buddies, longest codewords first, until the book has its size.
    ri = len(range_words) - 1
    while count > size:
        rw = range_words[ri]
        merged = False
        for i in range(len(rw) - 1):
            a, b = rw[i], rw[i + 1]
            if a[1] == b[1] and a[0] % (2 * a[1]) == 0 and a[0] + a[1] == b[0]:
                rw[i] = [a[0], 2 * a[1]]
                del rw[i + 1]
                count -= 1
                merged = True
                break
        if not merged or rng.random() < 0.3:
            ri = ri - 1 if ri > 0 else len(range_words) - 1
    for rw in range_words:
        words.extend(rw)
    assert len(words) == size
    codes = []
    for start, width in words:
        length = peek - (width.bit_length() - 1)
        assert 1 << (peek - length) == width
        codes.append((length, start >> (peek - length)))
    total = sum(1 << (peek - length) for length, _ in codes)
    assert total == 1 << peek, name
    # Short codewords for the cheapest indexes; the fixed shortest codeword keeps its index.
    order = sorted(range(size), key=lambda i: (index_cost(name, i), i))
    out = [None] * size
    rest = sorted(codes[1:] if shortest else codes, key=lambda c: (c[0], c[1]))
    if shortest:
        out[shortest[2]] = codes[0]
        order.remove(shortest[2])
    for i, c in zip(order, rest):
        out[i] = c
    return out


def huffman_lengths(weights):
    import heapq
    heap = [(w, i, [i]) for i, w in enumerate(weights)]
    heapq.heapify(heap)
    lengths = [0] * len(weights)
    uid = len(weights)
    while len(heap) > 1:
        w1, _, s1 = heapq.heappop(heap)
        w2, _, s2 = heapq.heappop(heap)
        for s in s1 + s2:
            lengths[s] += 1
        heapq.heappush(heap, (w1 + w2, uid, s1 + s2))
        uid += 1
    return lengths


def canonical(lengths):
    order = sorted(range(len(lengths)), key=lambda i: (lengths[i], i))
    code, prev = 0, lengths[order[0]]
    out = [None] * len(lengths)
    for n, i in enumerate(order):
        if n:
            code = (code + 1) << (lengths[i] - prev)
        prev = lengths[i]
        out[i] = (lengths[i], code)
    return out


def sbr_book(size):
    mid = size // 2
    lengths = huffman_lengths([1.0 / (1 + abs(i - mid)) ** 1.6 for i in range(size)])
    assert max(lengths) <= 24
    return canonical(lengths)


def qmf_prototype():
    """640 taps of a symmetric low-pass prototype: a root-raised-cosine pulse (roll-off 1, period
    128, so each band's response is power-complementary with its neighbours') under a Kaiser
    window, scaled so that its squared taps sum to 64 (unit gain through analysis and synthesis),
    Q30."""
    n = 640
    taps = []
    for i in range(n):
        t = (i - (n - 1) / 2.0) / 128.0
        r = 2.0 * i / (n - 1) - 1.0
        taps.append(root_raised_cosine(t) * i0(8.0 * math.sqrt(max(0.0, 1 - r * r))) / i0(8.0))
    scale = math.sqrt(64.0 / sum(v * v for v in taps))
    return [int(round(v * scale * (1 << 30))) for v in taps]


def root_raised_cosine(t):
    """Root-raised-cosine pulse of roll-off 1 at time t (in periods)."""
    if abs(t) < 1e-12:
        return 4.0 / math.pi
    if abs(abs(t) - 0.25) < 1e-9:
        return (1 / math.sqrt(2)) * ((1 + 2 / math.pi) * math.sin(math.pi / 4) + (1 - 2 / math.pi) * math.cos(math.pi / 4))
    return (4 * t * math.cos(2 * math.pi * t)) / (math.pi * t * (1 - (4 * t) ** 2))


def i0(x):
    total, term, k = 1.0, 1.0, 1
    while term > 1e-12 * total:
        term *= (x / (2 * k)) ** 2
        total += term
        k += 1
    return total


def noise_table():
    vals = []
    for _ in range(512):
        a = rng.uniform(0, 2 * math.pi)
        vals.append((math.cos(a), math.sin(a)))
    out = []
    for re, im in vals:  # unit energy per entry, kept just inside the Q15 range
        out.append(max(-32767, min(32767, int(round(re * 32767)))))
        out.append(max(-32767, min(32767, int(round(im * 32767)))))
    return out


def write_table(f, name, values, per_line=16):
    f.write("table %s %d\n" % (name, len(values)))
    for i in range(0, len(values), per_line):
        f.write(" ".join(str(v) for v in values[i:i + per_line]) + "\n")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "data/codecs/aac_test_tables.txt"
    with open(path, "w") as f:
        f.write("# AAC and SBR decoder tables: a TEST SET made by tools/aactables/make_test_tables.py.\n")
        f.write("# Shapes and properties match the decoder's tables; the values do not. It cannot decode\n")
        f.write("# real AAC streams and the decoder refuses network and file payloads with it.\n")
        f.write("zorva-aac-tables 1\nset test\n")
        for name, count, length in SFB_TABLES:
            write_table(f, name, band_offsets(count, length))
        for name in BOOKS:
            book = make_book(name)
            write_table(f, name, [v for pair in book for v in pair])
        for name, size in SBR_BOOKS:
            write_table(f, name, [v for pair in sbr_book(size) for v in pair])
        write_table(f, "sbr_qmf_prototype", qmf_prototype(), 8)
        write_table(f, "sbr_noise_table", noise_table())


if __name__ == "__main__":
    main()
