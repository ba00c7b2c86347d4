#!/usr/bin/python3
"""Reference tables for the autocorrelogram and perievent histogram tests.

Run once with Debian's python3 (python3-numpy, python3-scipy) in this folder:
    /usr/bin/python3 make_perievent.py
Every table is plain text: '#' lines are comments, then rows of numbers. The
counts are found with numpy.searchsorted per window, independently of the
program's counting; the limits come from scipy.stats.
"""
import math

import numpy as np
from scipy import stats
import reftables
from reftables import write, fmt, selected

rng = np.random.default_rng(20260126)

FREQ = 10000.0  # ticks per second
END_TICK = 200000  # 20 s

ticks, grid, bin_of = reftables.at_freq(FREQ)


def train(rate, first, last):
    t = np.unique(rng.integers(ticks(first), ticks(last), int(rate * (last - first))))
    return t.astype(np.int64)


def lag_counts(events, neighbours, g, binsec, skip_self):
    lo, up, bt, n, fractional = g
    first = np.searchsorted(neighbours, events + lo, "left")
    last = np.searchsorted(neighbours, events + up, "left")
    counts = np.zeros(n, np.int64)
    for r, a, b in zip(events, first, last):
        m = neighbours[a:b]
        if skip_self:
            m = m[m != r]
        counts += np.bincount(bin_of(m - (r + lo), g, binsec), minlength=n)
    return counts


def auto_counts(x, g, binsec):
    """A train against itself: from each spike j, the spikes after it
    (when the window reaches above lag 0) and before it (when it reaches
    below lag 0) whose offsets lie in [lo, up). Only spike j itself is left
    out, so repeats of its tick count at lag 0."""
    lo, up, bt, n, fractional = g
    counts = np.zeros(n, np.int64)
    for j, r in enumerate(x):
        parts = []
        if lo < 0:
            parts.append(x[:j])
        if up > 0:
            parts.append(x[j + 1:])
        for m in parts:
            m = m[(m >= r + lo) & (m < r + up)]
            counts += np.bincount(bin_of(m - (r + lo), g, binsec), minlength=n)
    return counts


# The data: two neurons, an event, a population vector over the neurons, a
# continuous signal from 0.5 s at 1000 samples per second whose raw sample j
# is ((j * 7919) mod 2001) - 1000 (A/D factor 0.01 mV, offset 0.5 mV), and an
# interval filter.
A = train(25.0, 0.0, 20.0)
B = train(15.0, 0.0, 20.0)
E = np.sort(rng.choice(np.arange(ticks(1.0), ticks(19.0), 37), 40, replace=False)).astype(np.int64)
# A train with repeated ticks, as operations and scripts may leave them: A
# with every third spike doubled and every seventh tripled.
R = np.sort(np.concatenate([A, A[::3], A[::7], A[::7]]))
WEIGHTS = [0.5, -1.25]
CONT_START, CONT_RATE, CONT_COUNT, AD, OFFSET = 5000, 1000.0, 19000, 0.01, 0.5
FILTER = ([ticks(2.0), ticks(10.0)], [ticks(8.0), ticks(15.0)])
ALL = (0, END_TICK)

write("perievent_trains.txt",
      f"frequency {FREQ} Hz, end tick; then the ticks of neuron A, neuron B, event E,\n"
      "the filter's starts and ends, the ticks of R (A with repeats) (one row each)",
      [[FREQ, END_TICK], A, B, E, FILTER[0], FILTER[1], R])

VARS = {"A": 0, "B": 1, "P": 2, "C": 3, "R": 4}
REFS = {"-": -1, "A": 0, "B": 1, "E": 2}
TRAINS = {"A": A, "B": B, "E": E, "R": R}


def continuous_averages(events, g):
    lo, up, bt, n, fractional = g
    j = np.arange(CONT_COUNT)
    sample_ticks = CONT_START + np.floor(j / CONT_RATE * FREQ + 0.5).astype(np.int64)
    mv = (((j * 7919) % 2001) - 1000) * AD + OFFSET
    sums = np.zeros(n)
    counts = np.zeros(n)
    for r in events:
        start = r + lo
        for b in range(n):
            s, e = start + b * bt, start + (b + 1) * bt
            if s < ALL[0] or e > ALL[1]:
                continue
            a, z = np.searchsorted(sample_ticks, [s, e], "left")
            if z > a:
                sums[b] += mv[a:z].mean()
                counts[b] += 1
    return np.where(counts > 0, sums / np.maximum(counts, 1), 0.0)


cases = []
# type, variable, reference, xmin, xmax, bin, filter, select from, select to, no selfcount
specs = [
    (2, "A", "-", -0.05, 0.05, 0.002, 0, None, 1),   # bin table
    (2, "A", "-", -0.05, 0.05, 0.00125, 0, None, 1),  # fractional bins
    (2, "A", "-", -1.5, 1.5, 0.01, 0, None, 1),       # long window: division
    (2, "A", "-", -0.2, 0.2, 0.005, 1, (3.0, 17.0), 1),  # filter and selection
    (2, "B", "-", 0.0, 0.1, 0.002, 0, None, 1),       # forward lags only
    (3, "B", "E", -0.2, 0.2, 0.002, 0, None, 1),
    (3, "B", "E", -0.2, 0.2, 0.00125, 0, None, 1),
    (3, "B", "E", -0.2, 0.2, 0.01, 1, (3.0, 17.0), 1),
    (3, "A", "A", -0.02, 0.02, 0.001, 0, None, 1),
    (3, "A", "A", -0.02, 0.02, 0.001, 0, None, 0),
    (3, "P", "E", -0.2, 0.2, 0.005, 0, None, 1),
    (3, "C", "E", -0.1, 0.1, 0.002, 0, None, 1),
    (2, "R", "-", -0.05, 0.05, 0.002, 0, None, 1),   # repeats: both sides of lag 0
    (2, "R", "-", 0.0, 0.05, 0.001, 0, None, 1),     # repeats, forward lags only
    (2, "R", "-", -0.05, 0.0, 0.001, 0, None, 1),    # repeats, backward lags only
    (2, "R", "-", -0.2, 0.2, 0.00125, 1, (3.0, 17.0), 1),  # repeats, fractional, filter
]
for typ, var, ref, xmin, xmax, binsec, filt, sel, noself in specs:
    g = grid(xmin, xmax, binsec)
    f = FILTER if filt else None
    rng_sel = (ticks(sel[0]), ticks(sel[1])) if sel else ALL
    if typ == 2:
        x = selected(TRAINS[var], f, rng_sel)
        values = auto_counts(x, g, binsec)
        spikes, nref = len(x), 0
    else:
        events = selected(TRAINS[ref], f, rng_sel)
        nref = len(events)
        if var == "P":
            values = np.zeros(g[3])
            spikes = 0
            for w, member in zip(WEIGHTS, (A, B)):
                values += w * lag_counts(events, selected(member, f, rng_sel), g, binsec, False)
        elif var == "C":
            values = continuous_averages(events, g)
            spikes = 0
        else:
            x = selected(TRAINS[var], f, rng_sel)
            values = lag_counts(events, x, g, binsec, noself and var == ref)
            spikes = len(x)
    cases.append([typ, VARS[var], REFS[ref], xmin, xmax, binsec, filt,
                  sel[0] if sel else -1.0, sel[1] if sel else -1.0, noself, spikes, nref])
    cases.append(list(values))

write("perievent_cases.txt",
      "pairs of rows: type (2 autocorrelogram, 3 perievent histogram), variable (0 A, 1 B,\n"
      "2 population vector 0.5 A - 1.25 B, 3 continuous, 4 R), reference (-1 none, 0 A, 1 B, 2 E),\n"
      "XMin, XMax, Bin (s), filter (0 none, 1 the filter), Select Data From, To (s; -1 all),\n"
      "No selfcount, Spikes, NumRefEvents; then the histogram in counts per bin",
      cases)

# Confidence limits of the expected count E = NRef * (NX / L) * bin for a
# reference of NRef events, a train of NX spikes, L seconds and a bin of 1 s:
# the Poisson search below 30, the normal approximation from 30 on.
rows = []
for nref, nx, length, conf in [(13, 23, 10.0, 99.0), (15, 20, 10.0, 99.0), (13, 23, 10.0, 95.0),
                               (15, 20, 10.0, 95.0), (3, 4, 10.0, 99.0), (30, 40, 10.0, 90.0)]:
    e = nref * (nx / length) * 1.0
    alpha = (1.0 - conf / 100.0) / 2.0
    if e >= 30.0:
        z = stats.norm.ppf(0.5 + conf / 200.0)
        low, high = e - z * math.sqrt(e), e + z * math.sqrt(e)
    else:
        bound = max(1000, int(5 * e))
        low = 0
        for j in range(bound):
            if stats.poisson.sf(j - 1, e) < 1.0 - alpha:
                low = j - 1
                break
        high = low + 1
        for k in range(int(0.9 * e), bound):
            if stats.poisson.sf(k - 1, e) < alpha:
                high = max(k - 1, low)
                break
    rows.append([nref, nx, length, conf, e, float(low), float(high)])
write("perievent_limits.txt", "NRef, NX, L (s), confidence (%), expected count E, low, high", rows)
