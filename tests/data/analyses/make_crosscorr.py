#!/usr/bin/python3
"""Reference tables for the crosscorrelogram family tests.

Run once with Debian's python3 (python3-numpy, python3-scipy) in this folder:
    /usr/bin/python3 make_crosscorr.py
Every table is plain text: '#' lines are comments, then rows of numbers. The
counts are found with numpy.searchsorted per window and numpy.bincount,
independently of the program's counting; the limits come from
scipy.stats.poisson.sf and scipy.stats.norm.
"""
import math
from fractions import Fraction

import numpy as np
from scipy import stats
import reftables
from reftables import write, fmt, selected

rng = np.random.default_rng(20261212)

FREQ = 10000.0  # ticks per second
END_TICK = 200000  # 20 s

ticks, grid, bin_of = reftables.at_freq(FREQ)


def train(rate, first, last):
    return np.unique(rng.integers(ticks(first), ticks(last), int(rate * (last - first)))).astype(np.int64)


def window_counts(r, neighbours, g, binsec, skip_self):
    """Counts of the neighbours in the lag window of one event."""
    lo, up, bt, n, fractional = g
    a, b = np.searchsorted(neighbours, [r + lo, r + up], "left")
    m = neighbours[a:b]
    if skip_self:
        m = m[m != r]
    return np.bincount(bin_of(m - (r + lo), g, binsec), minlength=n)


def lag_counts(events, neighbours, g, skip_self, binsec):
    counts = np.zeros(g[3], np.int64)
    for r in events:
        counts += window_counts(r, neighbours, g, binsec, skip_self)
    return counts


def filter_length(filt, sel):
    lo, hi = sel[0], min(sel[1], END_TICK)
    if filt is None:
        return (hi - lo) / FREQ
    total = 0
    for s, e in zip(*filt):
        if e <= lo or s >= hi:
            continue
        total += min(e, hi) - max(s, lo)
    return total / FREQ


def poisson_limits(e, conf):
    if e <= 0.0:
        return 0.0, 0.0
    if e >= 30.0:
        z = stats.norm.ppf(0.5 + conf / 200.0)
        return e - z * math.sqrt(e), e + z * math.sqrt(e)
    alpha = (1.0 - conf / 100.0) / 2.0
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
    return float(low), float(high)


def kernel(kind, width):
    """Boxcar or Gauss weights: width made odd, at least 3; the Gauss
    weight is one half at width / 2 bins."""
    w = max(3, int(width))
    if w % 2 == 0:
        w += 1
    if kind == 1:
        return np.ones(w)
    h = w + 1
    x = np.arange(-h, h + 1, dtype=float)
    return np.exp(-x * x / (width * width / (4.0 * math.log(2.0))))


def smooth(values, k):
    h = (len(k) - 1) // 2
    n = len(values)
    out = np.zeros(n)
    for i in range(n):
        lo, hi = max(0, i - h), min(n, i + h + 1)
        w = k[lo - i + h:hi - i + h]
        out[i] = np.dot(w, values[lo:hi]) / w.sum()
    return out


# The data: neuron A, neuron B (partly following A by 3 ms), event E, the
# trials (6 intervals of 2 s) and a patchy filter (72 intervals of 0.137 s).
A = train(25.0, 0.0, 20.0)
B = np.unique(np.concatenate([train(15.0, 0.0, 20.0), A[::3] + 30])).astype(np.int64)
B = B[B < END_TICK]
E = np.sort(rng.choice(np.arange(ticks(1.0), ticks(19.0), 37), 40, replace=False)).astype(np.int64)
TRIALS = ([ticks(1.0 + 3.0 * i) for i in range(6)], [ticks(3.0 + 3.0 * i) for i in range(6)])
PATCHY = ([ticks(1.0 + 0.25 * k) for k in range(72)], [ticks(1.137 + 0.25 * k) for k in range(72)])
ALL = (0, END_TICK)

write("crosscorr_trains.txt",
      f"frequency {FREQ} Hz, end tick; then the ticks of neuron A, neuron B, event E,\n"
      "the trials' starts and ends, the patchy filter's starts and ends (one row each)",
      [[FREQ, END_TICK], A, B, E, TRIALS[0], TRIALS[1], PATCHY[0], PATCHY[1]])

TRAINS = {0: A, 1: B, 2: E}
FILTERS = {0: None, 1: TRIALS, 2: PATCHY}
CONF = 99.0


def shift_predictor(ref, x_sel, g, binsec, trials, q, sel):
    p = len(trials[0])
    y = np.zeros(g[3])
    for s in range(q):
        for i in range(p):
            start, end = trials[0][i], trials[1][i]
            rs = ref[(ref >= start) & (ref <= end) & (ref >= sel[0]) & (ref <= sel[1])]
            offset = trials[0][(i + s + 1) % p] - start
            for r in rs:
                y += window_counts(r + offset, x_sel, g, binsec, False)
    return y / q


def pst_predictor(ref, x, g, binsec, trials, xmin):
    lo, up, bt, n, fractional = g
    m = min(e - s for s, e in zip(*trials)) // bt
    m = max(1, m)

    def psth(t):
        h = np.zeros(m)
        for s in trials[0]:
            a, b = np.searchsorted(t, [s, s + m * bt], "left")
            h += np.bincount((t[a:b] - s) // bt, minlength=m)
        return h

    # Zero lag: the truncated quotient in ticks, one less when -XMin / Bin
    # (in seconds, exactly as written) lies less than half a bin above a
    # whole number.
    c0 = (-lo) // bt if lo <= 0 else -(lo // bt)
    q = Fraction(repr(-xmin)) / Fraction(repr(binsec))
    c = c0 - 1 if q - math.floor(q) < Fraction(1, 2) else c0
    full = np.correlate(psth(x), psth(ref), "full")  # full[k] = sum ref[i] x[i + k - (m - 1)]
    y = np.zeros(n)
    for j in range(n):
        k = j - c + m - 1
        if 0 <= k < len(full):
            y[j] = full[k]
    return y / len(trials[0]), c


cross_rows = []
# variable, reference, XMin, XMax, Bin, normalisation, filter (0 none, 1 trials,
# 2 patchy), count bins in filter, select from, to (-1 all), no selfcount,
# predictor, shift times, subtract, smooth, smoothing width
cross_specs = [
    (1, 0, -0.05, 0.05, 0.001, 0, 0, 0, None, 1, 0, 5, 1, 0, 3),
    (1, 0, -0.05, 0.05, 0.00125, 1, 0, 0, None, 1, 0, 5, 1, 0, 3),
    (1, 0, -1.5, 1.5, 0.01, 2, 0, 0, None, 1, 0, 5, 1, 0, 3),
    (0, 0, -0.02, 0.02, 0.001, 0, 0, 0, None, 1, 0, 5, 1, 0, 3),
    (0, 0, -0.02, 0.02, 0.001, 0, 0, 0, None, 0, 0, 5, 1, 0, 3),
    (1, 2, -0.2, 0.2, 0.01, 1, 2, 1, None, 1, 0, 5, 1, 0, 3),
    (1, 2, -0.2, 0.2, 0.01, 2, 2, 1, (3.0, 17.0), 1, 0, 5, 0, 0, 3),
    (1, 2, -0.2, 0.2, 0.01, 0, 1, 0, None, 1, 1, 5, 1, 0, 3),
    (1, 0, -0.05, 0.05, 0.002, 1, 1, 0, (2.0, 17.0), 1, 1, 5, 0, 0, 3),
    (1, 2, -0.2, 0.2, 0.01, 0, 1, 0, None, 1, 2, 5, 1, 0, 3),
    (1, 2, -0.205, 0.2, 0.01, 2, 1, 0, None, 1, 2, 5, 0, 0, 3),
    (1, 0, -0.05, 0.05, 0.001, 0, 1, 0, None, 1, 1, 3, 1, 2, 3),
    (1, 0, -0.05, 0.05, 0.001, 1, 0, 0, None, 1, 0, 5, 1, 1, 5),
]
for (var, ref, xmin, xmax, binsec, norm, filt, inside, sel, noself, pred, shifts, subtract, smo,
     width) in cross_specs:
    g = grid(xmin, xmax, binsec)
    lo, up, bt, n, fractional = g
    f = FILTERS[filt]
    rsel = (ticks(sel[0]), ticks(sel[1])) if sel else ALL
    events = selected(TRAINS[ref], f, rsel)
    x = selected(TRAINS[var], f, rsel)
    nref, spikes = len(events), len(x)
    counts = lag_counts(events, x, g, noself and var == ref, binsec).astype(float)
    big_n = {0: 1.0, 1: nref, 2: nref * binsec}[norm] or 1.0
    length = filter_length(f, rsel)
    rate = spikes / length if length > 0 else 0.0
    expected = nref * rate * binsec
    low, high = poisson_limits(expected, CONF)
    low, high = low / big_n, high / big_n
    filter_mode = inside and f is not None
    if filter_mode:
        cover = np.zeros(n)
        last = TRAINS[var][-1]
        for r in events:
            for i in range(n):
                s, e = r + lo + i * bt, r + lo + (i + 1) * bt
                got = sum(max(0, min(e - 1, ie) - max(s, is_) + 1) for is_, ie in zip(*f))
                cover[i] += min(1.0, got / (e - s))
            if r + lo > last:  # the variable has nothing at or after this window
                break
        cover[(nref > 0) & (cover / max(nref, 1) < 0.05)] = 0.0
        div = {0: np.ones(n), 1: cover.copy(), 2: binsec * cover}[norm]
        div[div == 0.0] = 1.0
        hist = counts / div
    else:
        hist = counts / big_n
    k = kernel(smo, width) if smo else None
    if k is not None:
        hist = smooth(hist, k)
    low_row, high_row = [low], [high]
    if pred:
        trials = TRIALS
        if sel:
            keep = [(s, e) for s, e in zip(*TRIALS) if s >= rsel[0] and e <= rsel[1]]
            trials = ([s for s, e in keep], [e for s, e in keep])
        p = len(trials[0])
        if pred == 1:
            q = min(max(int(shifts), 2), p - 1)
            y = shift_predictor(TRAINS[ref], x, g, binsec, trials, q, rsel)
        else:
            y, c = pst_predictor(TRAINS[ref], TRAINS[var], g, binsec, trials, xmin)
        if k is not None:
            y = smooth(y, k)
        z = stats.norm.ppf(0.5 + CONF / 200.0)
        if subtract:
            hist = hist - y / big_n
            band = (z * np.sqrt(y)).max()
            low, high = -band / big_n, band / big_n
        else:
            low, high = min(low, y.min() / big_n), max(high, y.max() / big_n)
        low_row = [low] + list(y / big_n)
        high_row = [high] + list(z * np.sqrt(y) / big_n)
    elif filter_mode:
        lows, highs = [], []
        for i in range(n):
            a, b = poisson_limits(rate * cover[i] * binsec, CONF)
            lows.append(a / div[i])
            highs.append(b / div[i])
        low_row = [min(lows)] + lows
        high_row = [max(highs)] + highs
    cross_rows.append([var, ref, xmin, xmax, binsec, norm, filt, inside, sel[0] if sel else -1.0,
                       sel[1] if sel else -1.0, noself, pred, shifts, subtract, smo, width,
                       nref, spikes, expected / big_n, big_n])
    cross_rows.append(list(hist))
    cross_rows.append(low_row)
    cross_rows.append(high_row)

write("crosscorr_cases.txt",
      "groups of four rows. First: variable, reference (0 A, 1 B, 2 E), XMin, XMax, Bin (s),\n"
      "Normalization, filter (0 none, 1 trials, 2 patchy), Count bins in filter, Select Data From,\n"
      "To (s; -1 all), No selfcount, Shift-predictor, Shift times, Subtract predictor, Smooth,\n"
      "Sm. width; then NumRefEvents, Spikes, Mean, Norm. Factor. Second: the histogram. Third and\n"
      "fourth: the number of Conf. Low and of Conf. High, then their vectors when they have one\n"
      f"(confidence {CONF} %)",
      cross_rows)

# Joint PSTH: top A, bottom B around E.
jpsth_rows = []
for xmin, xmax, binsec, norm, filt, diag in [(-0.1, 0.1, 0.01, 0, 0, 0.03), (-0.1, 0.1, 0.01, 1, 0, 0.03),
                                              (-0.1, 0.1, 0.01, 2, 0, 0.01), (-0.05, 0.06, 0.01, 2, 1, 0.05)]:
    g = grid(xmin, xmax, binsec)
    n = g[3]
    f = FILTERS[filt]
    events = selected(E, f, ALL)
    top_t, bot_t = selected(A, f, ALL), selected(B, f, ALL)
    joint = np.zeros((n, n))
    t_sum, t_sq, b_sum, b_sq = np.zeros(n), np.zeros(n), np.zeros(n), np.zeros(n)
    for r in events:
        ct = window_counts(r, top_t, g, binsec, False)
        cb = window_counts(r, bot_t, g, binsec, False)
        joint += np.outer(ct, cb)
        t_sum += ct
        t_sq += ct * ct
        b_sum += cb
        b_sq += cb * cb
    nref = len(events)
    w = nref or 1.0
    pred = np.outer(t_sum, b_sum) / w
    if norm == 0:
        rows = joint
    elif norm == 1:
        rows = joint - pred
    else:
        q = np.outer(t_sq - t_sum ** 2 / w, b_sq - b_sum ** 2 / w)
        rows = np.where(q > 0, (joint - pred) / np.sqrt(np.where(q > 0, q, 1.0)), 0.0)
    hist_norm = nref * binsec or 1.0
    d = max(int(math.floor(diag / binsec + 0.5)), 1) // 2 + 1
    band = np.zeros(n)
    for p in range(n):
        cells = [rows[p, p]]
        for m in range(1, d):
            if p - m >= 0 and p + m < n:
                cells += [rows[p + m, p - m], rows[p - m, p + m]]
        band[p] = np.mean(cells)
    c = n // 2
    diagonals = np.zeros(n)
    for i, off in enumerate(range(n - 1 - c, -(n - c), -1)):
        diagonals[i] = np.mean(np.diagonal(rows, -off))
    jpsth_rows.append([xmin, xmax, binsec, norm, filt, diag, n, d, nref, len(top_t), hist_norm])
    jpsth_rows.append(list(rows.ravel()))
    jpsth_rows.append(list(t_sum / hist_norm))
    jpsth_rows.append(list(b_sum / hist_norm))
    jpsth_rows.append(list(band))
    jpsth_rows.append(list(diagonals))
write("jpsth_cases.txt",
      "groups of six rows. First: XMin, XMax, Bin, Normalization, filter (0 none, 1 trials), Diag,\n"
      "then n, D, NumRefEvents, top Spikes, Hist. norm. Then the n x n matrix row by row (top\n"
      "bin, bottom bin), the top PEH, the bottom PEH, the main diagonal band and the diagonal\n"
      "averages. Top A, bottom B, reference E.",
      jpsth_rows)

# Trial bin counts of B around E: bins by trials.
trial_rows = []
for xmin, xmax, binsec, norm, filt, sel in [(-0.2, 0.2, 0.05, 0, 0, (3.0, 17.0)), (-0.1, 0.3, 0.1, 1, 1, None)]:
    g = grid(xmin, xmax, binsec)
    f = FILTERS[filt]
    rsel = (ticks(sel[0]), ticks(sel[1])) if sel else ALL
    events = selected(E, f, rsel)
    x = selected(B, f, rsel)
    matrix = np.array([window_counts(r, x, g, binsec, False) for r in events], float).T
    if norm:
        matrix = matrix / binsec
    trial_rows.append([xmin, xmax, binsec, norm, filt, sel[0] if sel else -1.0, sel[1] if sel else -1.0,
                       g[3], len(events)])
    trial_rows.append(list(matrix.ravel()))
    trial_rows.append(list(matrix.mean(axis=1)))
    trial_rows.append(list(matrix.std(axis=1)))
write("trial_cases.txt",
      "groups of four rows. First: XMin, XMax, Bin, Normalization, filter (0 none, 1 trials),\n"
      "Select Data From, To (s; -1 all), n, trials. Then the counts of B around E bin by bin (each\n"
      "bin's trials in order), the bins' means and their standard deviations (divisor n).",
      trial_rows)

# Perievent histograms of B around E in moving windows.
time_rows = []
for start, duration, shift, shifts, norm, smo in [(0.0, 5.0, 3.0, 5, 1, 0), (1.0, 4.0, 2.5, 6, 2, 2)]:
    g = grid(-0.1, 0.1, 0.01)
    n = g[3]
    stack = []
    ylow, yhigh = 0.0, 1.0
    for w in range(shifts):
        s0 = ticks(start) + w * ticks(shift)
        a, b = np.searchsorted(E, [s0, s0 + ticks(duration)], "left")
        events = E[a:b]
        h = np.zeros(n)
        if len(events):
            h = lag_counts(events, B, g, False, 0.01).astype(float)
            h /= {0: 1.0, 1: len(events), 2: len(events) * 0.01}[norm]
            if smo:
                h = smooth(h, kernel(smo, 3.0))
            ylow = h.min() if w == 0 else min(ylow, h.min())
            yhigh = h.max() if w == 0 else max(yhigh, h.max())
        stack += list(h)
    time_rows.append([start, duration, shift, shifts, norm, smo, ylow, yhigh])
    time_rows.append(stack)
write("psth_time_cases.txt",
      "pairs of rows: Start, Duration, Shift, Number of shifts, Normalization, Smooth (width 3),\n"
      "YMin, YMax; then the histograms of B around E (-0.1 to 0.1 s, bins of 0.01 s) window by window",
      time_rows)

# Regularity of A after E.
reg_rows = []
for xmin, xmax, binsec, filt, sel in [(0.0, 0.2, 0.02, 0, None), (-0.1, 0.3, 0.05, 1, (2.0, 18.0))]:
    lo_s = max(xmin, 0.0)
    g = grid(lo_s, xmax, binsec)
    lo, up, bt, n, fractional = g
    f = FILTERS[filt]
    rsel = (ticks(sel[0]), ticks(sel[1])) if sel else ALL
    events = selected(E, f, rsel)
    marked = set(selected(A, f, rsel).tolist())
    per_bin = [[] for _ in range(n)]
    for r in events:
        a = np.searchsorted(A, r + lo, "left")
        for k in range(a, len(A) - 1):
            t0, t1 = A[k], A[k + 1]
            if t0 >= r + up or t0 > rsel[1] or t1 >= r + up:
                break
            if t0 < rsel[0] or t0 not in marked or t1 not in marked:
                continue
            per_bin[(t0 - (r + lo)) // bt].append((t1 - t0) / FREQ * 1000.0)
    mean = [np.mean(v) if len(v) >= 3 else 0.0 for v in per_bin]
    sd = [np.std(v, ddof=1) if len(v) >= 3 else 0.0 for v in per_bin]
    reg_rows.append([xmin, xmax, binsec, filt, sel[0] if sel else -1.0, sel[1] if sel else -1.0, n,
                     len(events), len(marked)])
    reg_rows.append(mean)
    reg_rows.append(sd)
write("regularity_cases.txt",
      "groups of three rows. First: XMin, XMax, Bin, filter (0 none, 1 trials), Select Data From,\n"
      "To (s; -1 all), n, NumRefEvents, Spikes. Then the mean interval (ms) per bin and its\n"
      "standard deviation, of A after E.",
      reg_rows)

# Epoch counts: epochs in ticks relative to the events.
EPOCHS = [(0, 1), (-500, 0), (-200, 300), (100, 2000), (-3000, -2999)]
epoch_rows = [[s for s, e in EPOCHS], [e for s, e in EPOCHS]]
for var, ref, filt, sel in [(1, 2, 0, None), (0, 0, 0, None), (1, 0, 1, (2.5, 16.0))]:
    f = FILTERS[filt]
    rsel = (ticks(sel[0]), ticks(sel[1])) if sel else ALL
    events = selected(TRAINS[ref], f, rsel)
    x = selected(TRAINS[var], f, rsel)
    counts = []
    for s, e in EPOCHS:
        a = np.searchsorted(x, events + s, "left")
        b = np.searchsorted(x, events + e, "left")
        counts.append(int((b - a).sum()))
    epoch_rows.append([var, ref, filt, sel[0] if sel else -1.0, sel[1] if sel else -1.0, len(events)])
    epoch_rows.append(counts)
write("epoch_cases.txt",
      "first the epochs' starts, then their ends (ticks); then pairs of rows: variable, reference\n"
      "(0 A, 1 B, 2 E), filter (0 none, 1 trials), Select Data From, To (s; -1 all),\n"
      "NumRefEvents; the counts per epoch",
      epoch_rows)

# Distance to the nearest spike of A for every spike of B.
ia = np.clip(np.searchsorted(A, B, "left"), 1, len(A) - 1)
before, after = A[ia - 1], A[ia]
nearest = np.where(np.abs(B - before) <= np.abs(after - B), before, after)
dist = np.abs(B - nearest) / FREQ
inside = (B >= ticks(2.0)) & (B < ticks(15.0))
write("synchrony_cases.txt",
      "B against A, XMin 2, XMax 15: YMax, the mean over all spikes, then the distances (s)",
      [[dist[inside].max(), dist[inside].sum() / len(B)], list(dist)])
