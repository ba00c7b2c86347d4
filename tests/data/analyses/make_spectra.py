#!/usr/bin/python3
"""Reference tables for the power spectrum, coherence and spectrogram tests.

Run once with Debian's python3 (python3-numpy, python3-scipy) in this folder:
    /usr/bin/python3 make_spectra.py
Every table is plain text: '#' lines are comments, then rows of numbers.
The spectra come from scipy.signal (welch, coherence, spectrogram) over whole
segments; numpy only rescales them to the program's normalisation and moves
block spectra onto the analysis grid. The spectrograms' series place samples
with exact fractions, including an impulse on a window's start.
"""
import math
from fractions import Fraction

import numpy as np
from scipy import signal
import reftables
from reftables import write, fmt

rng = np.random.default_rng(20261212)

FREQ = 1000.0  # ticks per second of every test document


def ticks(seconds):
    return reftables.ticks(seconds, FREQ)


# ---- Inputs ----

# Train A: Poisson background and an 8 Hz rhythm, ticks in [0, 6400).
background = rng.integers(0, 6400, 250)
rhythm = (np.arange(0, 6.4, 0.125) * FREQ + rng.integers(-6, 7, 52)).astype(np.int64)
train_a = np.unique(np.concatenate([background, rhythm]))
train_a = train_a[(train_a >= 0) & (train_a < 6400)]
# Train B: half of A's spikes moved by up to 3 ms, and its own background.
moved = train_a[rng.random(len(train_a)) < 0.5]
moved = moved + rng.integers(-3, 4, len(moved))
train_b = np.unique(np.concatenate([moved, rng.integers(0, 6400, 150)]))
train_b = train_b[(train_b >= 0) & (train_b < 6400)]
# Continuous C: 1000 Hz from tick 0, 8192 samples: 12 Hz and 31 Hz waves, noise, a drift.
t = np.arange(8192) / 1000.0
raw_c = np.round(300 * np.sin(2 * np.pi * 12 * t) + 120 * np.sin(2 * np.pi * 31.3 * t) + 40 * t
                 + rng.normal(0, 50, 8192)).astype(np.int64)
# Continuous D: 2000 Hz from tick 0, 16384 samples.
t = np.arange(16384) / 2000.0
raw_d = np.round(200 * np.sin(2 * np.pi * 47.5 * t) + rng.normal(0, 80, 16384)).astype(np.int64)
# Continuous E: 200 Hz from tick 0, 1000 samples.
t = np.arange(1000) / 200.0
raw_e = np.round(250 * np.sin(2 * np.pi * 20 * t) + 100 * np.sin(2 * np.pi * 62.5 * t)
                 + rng.normal(0, 60, 1000)).astype(np.int64)
# Train F for the spectrograms: ticks 10 k + 3 (never on a bin edge), 0..5 s.
train_f = np.unique(rng.integers(0, 500, 180)) * 10 + 3
# Reference events of the perievent spectrograms.
events = np.array([1002, 2502, 3007], dtype=np.int64)

AD = 0.01  # millivolts per raw unit of C, D and E
OFFSET = 0.5

write("spectra_input.txt",
      "rows: train A (ticks), train B, continuous C (raw, 1000 Hz), D (raw, 2000 Hz),\n"
      "E (raw, 200 Hz), train F, reference events; every document runs at 1000 ticks/s,\n"
      "continuous samples are raw * 0.01 + 0.5 mV from tick 0",
      [train_a, train_b, raw_c, raw_d, raw_e, train_f, events])

MAX_F = [5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000]


def grid(max_index, count_index):
    g = 2 ** (count_index + 5)
    h = 2 * g
    s = 1.0 / (2.0 * MAX_F[max_index])
    l = ticks(s)
    fractional = abs(l / FREQ - s) / s > 0.00001
    tt = ticks(h * s) if fractional else h * l
    df = 1.0 / (tt / FREQ)
    return g, h, s, l, fractional, tt, df


def train_counts(train, max_index, count_index, end_tick):
    g, h, s, l, fractional, tt, df = grid(max_index, count_index)
    n = -(-end_tick // tt)
    counts = np.zeros((n, h))
    for u in range(n):
        start = u * tt
        inside = train[(train >= start) & (train < start + tt)]
        if fractional:
            # Exactly, in ticks per bin p / q: a tick on a bin edge is in the
            # bin that begins there.
            width = reftables.exact(s) * reftables.exact(FREQ)
            b = np.clip((inside - start) * width.denominator // width.numerator, 0, h - 1).astype(np.int64)
        else:
            b = (inside - start) // l
        for j in b[b < h]:
            counts[u, j] += 1
    return counts, n


def train_psd(train, max_index, count_index, end_tick):
    g, h, s, l, fractional, tt, df = grid(max_index, count_index)
    counts, n = train_counts(train, max_index, count_index, end_tick)
    fs = 1.0 / s
    f, p = signal.welch(counts.ravel(), fs=fs, window=signal.windows.hann(h, sym=True), nperseg=h,
                        noverlap=0, detrend="linear", scaling="density")
    # Welch's density times fs / H is the program's sum of segment powers / (N H W).
    return p[:g] * fs / h


def block_psd(raw, rate, max_index, count_index):
    g, h, s, l, fractional, tt, df = grid(max_index, count_index)
    target = max(64, int(math.floor(rate / df + 0.5)))
    m = 64
    while m < target and m < 65536:
        m *= 2
    x = raw * AD + OFFSET
    assert len(x) % m == 0
    _, p = signal.welch(x, fs=rate, window=signal.windows.hann(m + 2)[1:-1], nperseg=m, noverlap=0,
                        detrend="linear", scaling="density")
    half = m // 2
    block = np.empty(half)
    block[0] = p[0] * rate * 2.0 / m
    block[1:] = p[1:half] * rate / (2.0 * m)
    c = rate / m
    out = np.zeros(g)
    for i in range(g):
        lo, hi = i * df, (i + 1) * df
        a = int(lo / c)
        if a >= half:
            break
        e = min(int(hi / c), half - 1)
        if a == e:
            out[i] = (hi - lo) / c * block[a]
        else:
            v = (1.0 - (lo - a * c) / c) * block[a]
            v += block[a + 1:e].sum()
            v += (hi - e * c) / c * block[e]
            out[i] = v
    return out, m


rows = []
for var, max_index, count_index in [(0, 3, 0), (0, 2, 1), (1, 5, 0), (0, 4, 2)]:
    train = [train_a, train_b][var]
    rows.append([var, max_index, count_index])
    rows.append(train_psd(train, max_index, count_index, 6400))
for var, raw, rate, max_index, count_index in [(2, raw_c, 1000.0, 3, 0), (3, raw_d, 2000.0, 4, 2),
                                               (2, raw_c, 1000.0, 6, 3)]:
    psd, m = block_psd(raw, rate, max_index, count_index)
    rows.append([var, max_index, count_index, m])
    rows.append(psd)
write("spectra_psd.txt",
      "pairs of rows: variable (0 A, 1 B, 2 C, 3 D), Max. Freq. index, Number of fr. values index\n"
      "(and the block length of a continuous variable); then the raw PSD of the G values.\n"
      "Trains over 0..6.4 s; continuous variables over all their samples.",
      rows)


def bin_means(raw, rate, max_index, count_index, end_tick):
    g, h, s, l, fractional, tt, df = grid(max_index, count_index)
    assert rate == FREQ and not fractional
    x = raw * AD + OFFSET
    n = -(-end_tick // tt)
    return x[: n * h * l].reshape(n * h, l).mean(axis=1)


rows = []
for ref, var in [(0, 0), (0, 1), (0, 2), (2, 1)]:
    series = [train_counts(train_a, 3, 0, 6400)[0].ravel(), train_counts(train_b, 3, 0, 6400)[0].ravel(),
              bin_means(raw_c, 1000.0, 3, 0, 6400)]
    g, h, s, l, fractional, tt, df = grid(3, 0)
    _, cxy = signal.coherence(series[var], series[ref], fs=1.0 / s, window=signal.windows.hann(h + 2)[1:-1],
                              nperseg=h, noverlap=0, detrend="linear")
    rows.append([ref, var])
    rows.append(cxy[:g])
write("spectra_coherence.txt",
      "pairs of rows: reference (0 A, 2 C), variable (0 A, 1 B, 2 C); then the coherence of the\n"
      "32 values; 50 Hz (s = 0.01 s, 64 bins a segment) over 0..6.4 s",
      rows)


def spectrogram_rows(series, fs, g, d, shifts):
    w = 2 * g
    _, _, sxx = signal.spectrogram(series, fs=fs, window=signal.windows.hann(w, sym=False), nperseg=w,
                                   noverlap=w - d, detrend=False, scaling="density", mode="psd")
    # The density times fs / W is the program's |X|^2 / (W P), doubled above 0.
    return (sxx[:g, :shifts] * fs / w).T


def continuous_series(raw, rate, start_tick, m, ad=AD, offset=OFFSET):
    """Samples placed as the program places them from one fragment at tick 0:
    samples before the start tick are skipped, the first one goes to place
    floor((t - t0) / p) and each next one to the following place, up to the
    last sample not after t0 + m p. Both spectrogram types place samples so
    (the perievent one by the same run, not each sample by its own time,
    which at equal rates lets rounding put two samples on one place). Times
    are exact fractions, so a sample on the start tick is at place 0."""
    p = Fraction(1) / Fraction(rate)
    t0 = Fraction(int(start_tick)) / Fraction(FREQ)
    t1 = t0 + m * p
    out = np.zeros(m)
    place = None
    for k in range(len(raw)):
        t = k * p
        if t < t0:
            continue
        if t > t1:
            break
        place = math.floor((t - t0) / p) if place is None else place + 1
        if 0 <= place < m:
            out[place] = raw[k] * ad + offset
    return out


def train_series(train, start_tick, s, m):
    out = np.zeros(m)
    for t in train[train >= start_tick]:
        place = math.floor(Fraction(int(t - start_tick)) / reftables.exact(FREQ) / reftables.exact(s))
        if place >= m:
            break
        out[place] += 1
    return out


rows = []
# Continuous E decides maxF = 100 Hz: s = 0.005 s, 16 values.
g, shifts = 16, 20
s = 1.0 / (2.0 * 100.0)
d = max(1, math.floor(0.051 / s))
m = d * shifts + 2 * g
series = continuous_series(raw_e, 200, ticks(0.003), m)
rows.append([4, 0.003, 0.051, shifts, d])
rows.append(spectrogram_rows(series, 200.0, g, d, shifts).ravel())
# Train F alone at 50 Hz: s = 0.01 s.
s = 1.0 / (2.0 * 50.0)
d = max(1, math.floor(0.105 / s))
m = d * shifts + 2 * g
series = train_series(train_f, 0, s, m)
rows.append([5, 0.0, 0.105, shifts, d])
rows.append(spectrogram_rows(series, 100.0, g, d, shifts).ravel())
write("spectra_spectrogram.txt",
      "pairs of rows: variable (4 E, 5 F), Start (sec), Shift (sec), Number of Shifts, bins per shift;\n"
      "then the raw spectra of the shifts one after another, 16 values each\n"
      "(E: 100 Hz from its own rate; F alone: 50 Hz)",
      rows)

rows = []
g, shifts = 16, 10
s = 1.0 / (2.0 * 100.0)
d = max(1, math.floor(0.051 / s))
m = d * shifts + 2 * g
start = ticks(-0.2)
for var in (4, 5):
    total = np.zeros((shifts, g))
    for e in events:
        if var == 4:
            series = continuous_series(raw_e, 200, e + start, m)
        else:
            series = train_series(train_f, e + start, s, m)
        if series.any():
            total += spectrogram_rows(series, 200.0, g, d, shifts)
    rows.append([var, -0.2, 0.051, shifts, d])
    rows.append((total / len(events)).ravel())
write("spectra_perispectrogram.txt",
      "pairs of rows: variable (4 E, 5 F) in one window with E (100 Hz), Start (sec), Shift (sec),\n"
      "Number of Shifts, bins per shift; then the mean raw spectra over the three events,\n"
      "shift after shift, 16 values each",
      rows)

# An impulse on a window's start: one signal at 1000 Hz, 10000 samples from
# tick 0, all 0 but sample 4099 (raw 1000, 1 mV a unit), 16 values (windows of
# 32 places), shift 1 ms (one place), 2 shifts. A window that starts on tick
# 4094 holds sample 4094 at place 0 and the impulse at place 5: the
# spectrogram from 4.094 s, and the perievent spectrogram with "Start (sec)"
# -1 around an event at 5094. Around an event at 5095 the impulse is at place 4.
impulse = np.zeros(10000, dtype=np.int64)
impulse[4099] = 1000
g, shifts, d = 16, 2, 1
m = d * shifts + 2 * g
rows = []
for kind, start, event in [(24, 4.094, 0), (25, -1.0, 5094), (25, -1.0, 5095)]:
    series = continuous_series(impulse, 1000, event + ticks(start), m, 1.0, 0.0)
    rows.append([kind, start, event, np.flatnonzero(series)[0]])
    rows.append(spectrogram_rows(series, 1000.0, g, d, shifts).ravel())
write("spectra_impulse.txt",
      "pairs of rows: analysis type (24, 25), Start (sec), reference event tick (25 only), the impulse's\n"
      "place in the first window; then the raw spectra of the 2 shifts, 16 values each (1000 Hz signal\n"
      "of 10000 samples from tick 0, all 0 but 1000 at sample 4099, 1 mV a unit; Shift 0.001 s)",
      rows)
