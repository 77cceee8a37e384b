#!/usr/bin/env python3
"""Writes a SILK test table file: every table of the table file format with its exact shape and
the properties the codec relies on (CDFs that start at 0, increase strictly and end at 65535;
codebooks of the right sizes; NLSF vectors that stay ordered after stabilisation; positive minimum
spacings; resampler filters that pass low frequencies at unit gain). The values are made up, so
the file is marked as a test set and the decoder refuses network and file payloads with it.

Usage: make_test_tables.py [output path]   (default: data/codecs/silk_test_tables.txt)
"""
import math
import random
import sys

SHELL_OFFSETS = [0, 0, 3, 7, 12, 18, 25, 33, 42, 52, 63, 75, 88, 102, 117, 133, 150, 168, 187]
NLSF_SHAPES = [("CB0_10", 10, [64, 16, 8, 8, 8, 16]),
               ("CB1_10", 10, [32, 8, 8, 8, 8, 8]),
               ("CB0_16", 16, [128, 16, 8, 8, 8, 8, 8, 8, 8, 16]),
               ("CB1_16", 16, [32, 8, 8, 8, 8, 8, 8, 8, 8, 8])]
FRAC_FIR_ROW0 = [-647, 1884, 30078, 2207, -851, 73]

rng = random.Random(20261212)


def cdf_from_weights(weights):
    """A CDF of len(weights) symbols, every symbol at least 1/65535 wide."""
    n = len(weights)
    spare = 65535 - n
    total = float(sum(weights))
    out = [0]
    acc = 0.0
    for i, w in enumerate(weights):
        acc += w
        out.append(min(65535, int(round(acc / total * spare)) + i + 1))
    out[-1] = 65535
    for i in range(1, len(out)):
        out[i] = max(out[i], out[i - 1] + 1) if i < len(out) - 1 else 65535
    return out


def peaked_cdf(n, centre, width):
    return cdf_from_weights([math.exp(-((i - centre) / width) ** 2) + 0.02 for i in range(n)])


def random_cdf(n):
    return cdf_from_weights([rng.uniform(0.2, 1.0) for _ in range(n)])


def lowpass_phases(fracs, taps_per_phase=12):
    """Polyphase windowed-sinc lowpass: rows of 6 taps per phase (the first half; the filter is
    symmetric, phase f's second half is phase fracs-1-f mirrored). Unit gain at DC in Q14 over
    both halves."""
    rows = []
    for f in range(fracs):
        shift = (f + 0.5) / fracs - 0.5 if fracs > 1 else 0.0
        taps = []
        for j in range(taps_per_phase):
            t = j - (taps_per_phase - 1) / 2.0 - shift
            cutoff = 0.42
            sinc = 2 * cutoff * (1.0 if t == 0 else math.sin(2 * math.pi * cutoff * t) / (2 * math.pi * cutoff * t))
            window = 0.5 + 0.5 * math.cos(math.pi * t / (taps_per_phase / 2.0 + 0.5))
            taps.append(sinc * window)
        gain = sum(taps)
        rows.append([t / gain for t in taps])
    return rows


def down_fir_coefs(fracs):
    """AR2 part 0 (no poles) followed by the FIR halves in Q14, as the down-sampling FIR reads them
    (DC gain: taps over both halves sum to 2^14)."""
    rows = lowpass_phases(fracs)
    out = [0, 0]
    for f in range(fracs):
        out += [int(round(x * 16384)) for x in rows[f][:6]]
    return out


def frac_fir_rows():
    rows = [FRAC_FIR_ROW0]
    for r in range(1, 144):
        frac = r / 144.0
        taps = []
        for j in range(6):
            t = j - 2 - frac
            sinc = 1.0 if t == 0 else math.sin(math.pi * t) / (math.pi * t)
            window = 0.5 + 0.5 * math.cos(math.pi * t / 3.5)
            taps.append(sinc * window)
        gain = sum(taps)
        rows.append([int(round(x / gain * 32768 * 0.9993)) for x in taps])
    return rows


def nlsf_codebook(order, stages):
    step = 32768 / (order + 1)
    vectors = []
    for s, count in enumerate(stages):
        for _ in range(count):
            if s == 0:
                v = sorted(int((i + 1) * step + rng.uniform(-0.3, 0.3) * step) for i in range(order))
            else:
                spread = step * 0.15 / s
                v = [int(rng.uniform(-spread, spread)) for _ in range(order)]
            vectors.append(v)
    cdf = []
    for count in stages:
        cdf += random_cdf(count)
    middle = [count // 2 for count in stages]
    rates = [rng.randint(32, 250) for _ in vectors]
    ndelta = [int(step * 0.2)] * (order + 1)
    return cdf, middle, [x for v in vectors for x in v], rates, ndelta


LAG_RANGE_STAGE3 = [[(-2, 6), (-1, 5), (-1, 5), (-2, 7)],
                    [(-4, 8), (-1, 6), (-1, 6), (-4, 9)],
                    [(-9, 12), (-3, 7), (-2, 7), (-7, 13)]]
CBK_STAGE3 = [(9, 16), (5, 24), (0, 34)]


def stage3_fit(row, contour, value):
    lo, hi = -99, 99
    for c in range(3):
        first, size = CBK_STAGE3[c]
        if first <= contour < first + size:
            lo = max(lo, LAG_RANGE_STAGE3[c][row][0])
            hi = min(hi, LAG_RANGE_STAGE3[c][row][1] - 4)
    return min(max(value, lo), hi)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "data/codecs/silk_test_tables.txt"
    tables = []
    tables.append(("SKP_Silk_LSFCosTab_FIX_Q12", [int(round(8192 * math.cos(math.pi * i / 128))) for i in range(129)]))
    tables.append(("SKP_Silk_type_offset_joint_CDF", sum((random_cdf(4) for _ in range(4)), [])))
    tables.append(("SKP_Silk_gain_CDF", peaked_cdf(64, 30, 14) + peaked_cdf(64, 20, 14)))
    tables.append(("SKP_Silk_delta_gain_CDF", peaked_cdf(45, 5, 4)))
    for name, n in (("NB", 129), ("MB", 193), ("WB", 257), ("SWB", 385)):
        tables.append(("SKP_Silk_pitch_lag_%s_CDF" % name, random_cdf(n)))
    tables.append(("SKP_Silk_pitch_contour_NB_CDF", random_cdf(11)))
    tables.append(("SKP_Silk_pitch_contour_CDF", random_cdf(34)))
    for i, n in enumerate((10, 20, 40)):
        tables.append(("SKP_Silk_LTP_gain_CDF_%d" % i, random_cdf(n)))
    for i, n in enumerate((10, 20, 40)):
        tables.append(("SKP_Silk_LTP_gain_BITS_Q6_%d" % i, [rng.randint(64, 400) for _ in range(n)]))
    for i, n in enumerate((10, 20, 40)):
        rows = []
        for _ in range(n):
            middle = rng.randint(2000, 13000)
            side = [rng.randint(-1500, 2500) for _ in range(4)]
            rows += [side[0], side[1], middle, side[2], side[3]]
        tables.append(("SKP_Silk_LTP_gain_vq_%d_Q14" % i, rows))
    tables.append(("SKP_Silk_rate_levels_CDF", random_cdf(9) + random_cdf(9)))
    tables.append(("SKP_Silk_pulses_per_block_CDF", sum((peaked_cdf(20, 2 + r, 4) for r in range(10)), [])))
    tables.append(("SKP_Silk_pulses_per_block_BITS_Q6", [rng.randint(20, 900) for _ in range(180)]))
    tables.append(("SKP_Silk_rate_levels_BITS_Q6", [rng.randint(20, 400) for _ in range(18)]))
    for t in range(4):
        values = []
        for n in range(1, 19):
            assert len(values) == SHELL_OFFSETS[n]
            values += peaked_cdf(n + 1, n / 2.0, max(1.0, n / 3.0))
        tables.append(("SKP_Silk_shell_code_table%d" % t, values))
    tables.append(("SKP_Silk_sign_CDF", [rng.randint(20000, 45000) for _ in range(36)]))
    lags = []
    for row in range(4):
        # Each contour must stay inside the stage-3 lag range of every complexity that searches it
        # (the draw is kept so that the tables after this one do not change).
        lags += [0 if 14 <= c < 20 else stage3_fit(row, c, rng.randint(-9, 9)) for c in range(34)]
    tables.append(("SKP_Silk_CB_lags_stage3", lags))
    for name, order, stages in NLSF_SHAPES:
        cdf, middle, vectors, rates, ndelta = nlsf_codebook(order, stages)
        prefix = "SKP_Silk_NLSF_MSVQ_" + name
        tables += [(prefix + "_CDF", cdf), (prefix + "_CDF_middle_idx", middle), (prefix + "_Q15", vectors),
                   (prefix + "_rates_Q5", rates), (prefix + "_ndelta_min_Q15", ndelta)]
    tables.append(("SKP_Silk_Resampler_3_4_COEFS", down_fir_coefs(3)))
    tables.append(("SKP_Silk_Resampler_2_3_COEFS", down_fir_coefs(2)))
    tables.append(("SKP_Silk_Resampler_3_8_COEFS", down_fir_coefs(3)))
    for ratio in ("320", "240", "160", "120", "80"):
        tables.append(("SKP_Silk_Resampler_%s_441_ARMA4_COEFS" % ratio, [0, 0, 0, 0, 0, 0, 16384]))
    tables.append(("SKP_Silk_resampler_frac_FIR_144_alt", [x for row in frac_fir_rows() for x in row]))

    with open(path, "w") as out:
        out.write("# SILK codec tables: a TEST SET made by tools/silktables/make_test_tables.py.\n")
        out.write("# Shapes and properties match the codec's tables; the values do not. It cannot decode\n")
        out.write("# real SILK packets and the decoder refuses network and file payloads with it.\n")
        out.write("zorva-silk-tables 1\nset test\n")
        for name, values in tables:
            out.write("table %s %d\n" % (name, len(values)))
            for i in range(0, len(values), 16):
                out.write(" ".join(str(v) for v in values[i:i + 16]) + "\n")


if __name__ == "__main__":
    main()
