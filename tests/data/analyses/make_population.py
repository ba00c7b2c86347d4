#!/usr/bin/python3
"""Reference tables for the principal components, burst, correlation with
continuous variables, reverse correlation and place cell tests, and for
repeated ticks on the edges of a range.

Run once with Debian's python3 (python3-numpy, python3-scipy) in this folder:
    /usr/bin/python3 make_population.py
Tables are plain text: '#' lines are comments, then rows of numbers. Each
analysis is transcribed here from its rules with numpy: numpy.corrcoef and
numpy.linalg.eigh for the components, scipy.stats.poisson.sf for the burst
surprise, numpy.corrcoef of the overlapping bins per lag, frame averages by
numpy indexing, and the occupancy walk and smoothing kernel of the maps.
"""
import math

import numpy as np
from scipy import stats
from reftables import fmt, ticks, write

rng = np.random.default_rng(20261212)


def poisson_train(rate, start, end, freq):
    n = rng.poisson(rate * (end - start) / freq)
    return np.unique(rng.integers(start, end, n)).astype(np.int64)


# ---- Principal components ----

def pca_tables():
    freq, end = 1000.0, 20000
    a = poisson_train(20, 0, end, freq)
    b = np.unique(np.concatenate([a[rng.random(a.size) < 0.6], poisson_train(8, 0, end, freq)]))
    c = poisson_train(15, 0, end, freq)
    d = np.unique(np.clip(c + rng.integers(-40, 40, c.size), 0, end - 1))
    trains = [a, b, c, d]
    write("pca_trains.txt", "frequency end_tick, then the ticks of A, B, C, D (one row each)\n"
          "filter: starts row, ends row", [[freq, end]] + [list(t) for t in trains] +
          [[1000, 8000], [5999, 14499]])
    rows = []
    binsec = 0.25
    bt = ticks(binsec, freq)
    # case 0: whole document; case 1: filter [1000,5999],[8000,14499] cut to 2 .. 13 s.
    cases = [(0, None), (1, [(2000, 5999), (8000, 13000)])]
    for case, ranges in cases:
        counts = []
        for t in trains:
            if ranges is None:
                nb = end // bt
                idx = t // bt
                idx = idx[(idx >= 0) & (idx < nb)]
                counts.append(np.bincount(idx, minlength=nb)[:nb])
            else:
                parts = []
                for s, e in ranges:
                    nb = (e - s) // bt
                    local = (t[t >= s] - s) // bt
                    # the first timestamp beyond the last whole bin ends the interval
                    stop = np.argmax(local >= nb) if np.any(local >= nb) else local.size
                    local = local[:stop]
                    parts.append(np.bincount(local, minlength=nb)[:nb])
                counts.append(np.concatenate(parts))
        m = np.array(counts, dtype=float)
        corr = np.corrcoef(m)
        w, v = np.linalg.eigh(corr)
        order = np.argsort(w)[::-1]
        w, v = w[order], v[:, order]
        rows.append([case, len(trains), m.shape[1]])
        rows.extend(list(r) for r in corr)
        rows.append(list(w))
        rows.extend(list(r) for r in v)
    write("pca_cases.txt", "per case: case n bins; n rows of the correlation matrix; the eigenvalues in\n"
          "descending order; n rows of the eigenvector matrix (row i = variable i, column k = component k;\n"
          "columns up to sign). Bin 0.25 s.", rows)


# ---- Bursts ----

def surprise(n, rate, seconds):
    p = stats.poisson.sf(n - 1, rate * seconds)
    return 300.0 if not p > 0 else -math.log10(p)


def capped(n, rate, seconds):
    s = surprise(n, rate, seconds)
    return 0.0 if s == 300.0 else s


def max_interval(t, f, l, max_int, max_end):
    out = []
    open_at = None
    for j in range(f + 1, l):
        d = t[j] - t[j - 1]
        if open_at is None:
            if d <= max_int:
                open_at = j - 1
        elif j == l - 1:
            out.append((open_at, j - 1 if d > max_end else j))
            open_at = None
        elif d > max_end:
            out.append((open_at, j - 1))
            open_at = None
    return out


def merge_filter(t, bursts, min_ib, min_spikes, min_dur):
    merged = []
    for a, e in bursts:
        if merged and t[a] - t[merged[-1][1]] < min_ib:
            merged[-1] = (merged[-1][0], e)
        else:
            merged.append((a, e))
    return [(a, e) for a, e in merged if e - a + 1 >= min_spikes and t[e] - t[a] >= min_dur]


def surprise_rule(t, f, l, max_int, rate, freq, min_surprise):
    out = []
    j = f + 2
    while j < l:
        if t[j] - t[j - 1] > max_int or t[j - 1] - t[j - 2] > max_int:
            j += 1
            continue
        a = j - 2
        s = surprise(3, rate, (t[j] - t[a]) / freq)
        e = j
        k = j + 1
        while k < l and t[k] - t[k - 1] < 2 * max_int:
            sk = capped(k - j + 3, rate, (t[k] - t[a]) / freq)
            if sk > s:
                s, e = sk, k
            k += 1
        best, best_i = None, None
        for i in range(a + 1, e - 3):
            ui = capped(e - i + 1, rate, (t[e] - t[i]) / freq)
            if best is None or ui > best:
                best, best_i = ui, i
        if best is not None and best > s:
            a, s = best_i, best
        if s > min_surprise and e - a + 1 >= 4:
            out.append((a, e))
            j = e + 3
        else:
            j += 1
    return out


def sd(c, s, q):
    if c <= 1:
        return 0.0
    v = (q - s * s / c) / (c - 1)
    return math.sqrt(v) if v > 0 else 0.0


def burst_stats(t, bursts, n_spikes, rate, freq, length, bin_ticks, hist_bins, binsec):
    sec = lambda x: x / freq
    nb = len(bursts)
    w = nb if nb else 1
    n = np.array([e - a + 1 for a, e in bursts], dtype=float)
    dur = np.array([t[e] - t[a] for a, e in bursts], dtype=float)
    isis = np.concatenate([np.diff(t[a:e + 1]) for a, e in bursts]).astype(float) if nb else np.zeros(0)
    fr = (n - 1) / sec(dur) if nb else np.zeros(0)
    peaks = np.array([1.0 / sec(min(dur[k], np.diff(t[a:e + 1]).min())) for k, (a, e) in enumerate(bursts)])
    starts = np.array([t[a] for a, e in bursts], dtype=np.int64)
    ib = np.diff(starts).astype(float)
    hist = np.zeros(hist_bins)
    for s in starts:
        h = s // bin_ticks
        if 0 <= h < hist_bins:
            hist[h] += 1
    u = isis.size if isis.size else 1
    v = ib.size if ib.size else 1
    stats_row = [
        n_spikes, length, n_spikes / length, nb, nb / length, nb / length * 60,
        n.sum() * 100 / (n_spikes if n_spikes else 1),
        sec(dur.sum()) / w, sd(nb, sec(dur.sum()), (sec(dur) ** 2).sum()),
        n.sum() / w, sd(nb, n.sum(), (n ** 2).sum()),
        sec(isis.sum()) / u, sd(isis.size, sec(isis.sum()), (sec(isis) ** 2).sum()),
        fr.sum() / w, sd(nb, fr.sum(), (fr ** 2).sum()),
        peaks.sum() / w, sd(nb, peaks.sum(), (peaks ** 2).sum()),
        sec(ib.sum()) / v, sd(ib.size, sec(ib.sum()), (sec(ib) ** 2).sum()),
        sum(surprise(int(k), rate, sec(d)) for k, d in zip(n, dur)) / w,
    ]
    return stats_row, list(hist / binsec)


def burst_tables():
    freq, end = 10000.0, 300000
    background = poisson_train(5, 0, end, freq)
    bursts = []
    for start in np.sort(rng.integers(2000, end - 2000, 14)):
        k = rng.integers(4, 9)
        bursts.append(start + np.cumsum(rng.integers(25, 60, k)))
    train = np.unique(np.concatenate([background] + bursts))
    write("burst_train.txt", "frequency end_tick, then the ticks", [[freq, end], list(train)])
    rows = []
    # algorithm, select (0/1), from, to
    for algorithm, select, frm, to in [(0, 0, 0.0, 30.0), (1, 0, 0.0, 30.0), (0, 1, 5.0, 25.0), (1, 1, 5.0, 25.0)]:
        lo, hi = (ticks(frm, freq), ticks(to, freq)) if select else (0, end)
        f = int(np.searchsorted(train, lo, "left"))
        l = int(np.searchsorted(train, hi, "right"))
        n_spikes = l - f
        length = (hi - lo) / freq
        rate = n_spikes / length
        if algorithm == 0:
            found = merge_filter(train, max_interval(train, f, l, ticks(0.008, freq), ticks(0.01, freq)),
                                 ticks(0.02, freq), 3, ticks(0.005, freq))
        else:
            found = surprise_rule(train, f, l, ticks(0.5 / rate, freq), rate, freq, 2.0)
        binsec = 1.0
        bt = ticks(binsec, freq)
        stats_row, hist = burst_stats(train, found, n_spikes, rate, freq, length, bt, -(-end // bt), binsec)
        rows.append([algorithm, select, frm, to, len(found)])
        rows.append([train[a] for a, e in found] or [-1])
        rows.append([train[e] for a, e in found] or [-1])
        rows.append(stats_row)
        rows.append(hist)
    write("burst_cases.txt", "per case: algorithm select from to bursts; burst start ticks; burst end ticks;\n"
          "Spikes, Filter Length, Mean Freq., Num. Bursts, per second, per minute, % in bursts, mean and sd of\n"
          "duration, spikes, ISI, frequency, peak frequency, interburst interval, mean surprise; the histogram.\n"
          "Max Int 0.008, Max End 0.01, Min IB 0.02, Min Dur 0.005, Min Spikes 3, Min Surprise 2, bin 1 s.", rows)


# ---- Correlation with a continuous variable ----

FILTER_CC = [(400, 80000), (100015, 160020)]


def corrcont_tables():
    freq, end = 40000.0, 220000
    samples = 5000  # 1000 Hz from tick 0
    raw = np.round(1000 * np.sin(np.arange(samples) * 0.013) + rng.normal(0, 300, samples)).astype(np.int16)
    # spikes more likely when the signal was high 20 ms before
    p = 0.02 + 0.08 * (raw > 500)
    lagged = np.roll(p, 20)
    spikes = np.nonzero(rng.random(samples) < lagged)[0] * 40 + 7
    spikes = spikes[spikes < 199960]
    write("corrcont_data.txt", "frequency end_tick; raw samples of the reference (1000 Hz from tick 0); spike ticks",
          [[freq, end], list(raw), list(spikes)])
    r = raw.astype(float)
    x = np.bincount(spikes // 40, minlength=samples)[:samples].astype(float)
    q, k = 200, 99

    def per_lag(series, ref):
        values = []
        m = len(ref)
        for n in range(q):
            d = n - k
            if d >= 0:
                xs, rs = series[d:], ref[:m - d]
            else:
                xs, rs = series[:m + d], ref[-d:]
            values.append(np.corrcoef(xs, rs)[0, 1])
        return values

    out = [per_lag(x, r), per_lag(r, r)]

    # The same through an interval filter of two intervals: the first ends on a
    # sample one whole number of bins after its start, the second starts off
    # the sample grid. Each interval [s, e] (both ends in) holds
    # ceil((e - s + 1) / 40) bins, laid end to end; a spike or sample at tick t
    # of it falls in bin (t - s) // 40 of the interval. Samples sit at ticks 40 j.
    sample_ticks = np.arange(samples) * 40
    xf, rf = [], []
    for s, e in FILTER_CC:
        nb = -(-(e - s + 1) // 40)
        inside = spikes[(spikes >= s) & (spikes <= e)]
        xf.append(np.bincount((inside - s) // 40, minlength=nb)[:nb].astype(float))
        keep = (sample_ticks >= s) & (sample_ticks <= e)
        b = (sample_ticks[keep] - s) // 40
        sums = np.bincount(b, weights=r[keep], minlength=nb)[:nb]
        counts = np.bincount(b, minlength=nb)[:nb]
        rf.append(np.where(counts > 0, sums / np.maximum(counts, 1), 0.0))
    xf, rf = np.concatenate(xf), np.concatenate(rf)
    out += [per_lag(xf, rf), per_lag(rf, rf)]
    write("corrcont_cases.txt", "200 lags from -99 bins (1 ms bins, first bin -0.0995 s): the spike train, then the\n"
          f"reference against itself; then both again through the filter {FILTER_CC}", out)


# ---- Reverse correlation ----

def atoi(text):
    """As C's atoi: blanks, a sign, the digits up to the first other character."""
    text = text.lstrip(" \t")
    sign = 1
    if text[:1] in ("+", "-"):
        sign = -1 if text[0] == "-" else 1
        text = text[1:]
    digits = ""
    for ch in text:
        if not ch.isdigit():
            break
        digits += ch
    return sign * int(digits) if digits else 0


def revcorr_tables():
    cpp, pixels, rows_, frames = 2, 4, 3, 15
    lines = []
    values = np.zeros((frames, rows_, pixels), dtype=np.int64)
    odd = {(2, 1, 0): "x1", (4, 0, 3): "4a", (7, 2, 2): "-3", (9, 1, 1): " 7", (11, 0, 0): "+5"}
    for f in range(frames):
        for i in range(rows_):
            cells = []
            for j in range(pixels):
                text = odd.get((f, i, j))
                if text is None:
                    v = int(rng.integers(0, 100))
                    text = "%2d" % v
                values[f, i, j] = atoi(text)
                cells.append(text)
            lines.append("".join(cells))
        if f == 5:
            lines.append("")  # an empty line is skipped
    lines += ["1 2 3 4 ", "5 6 7 8 "]  # a last frame of two rows is ignored
    with open("revcorr_stimulus.txt", "w") as f:
        f.write("\n".join(lines) + "\n")
    freq = 1000.0
    ref = np.arange(20) * 100 + 1000  # more events than frames: 15 are used
    spikes = np.unique(rng.integers(900, 3500, 40))
    T, b = 5, 100
    n = min(ref.size, frames)
    w = np.zeros(T)
    s = np.zeros((T, rows_, pixels))
    for sp in spikes:
        for r in range(n):
            if ref[r] > sp:
                continue
            d = (sp - ref[r]) // b
            if d >= T:
                continue
            w[T - 1 - d] += 1
            s[T - 1 - d] += values[r][::-1]  # the top row of the frame is the matrix's last row
    avg = np.where(w[:, None, None] > 0, s / np.maximum(w, 1)[:, None, None], 0.0)
    write("revcorr_events.txt", "frequency; reference ticks; spike ticks", [[freq], list(ref), list(spikes)])
    write("revcorr_matrix.txt", "the 3-D average: T x rows lines of pixels values (time bin, then matrix row "
          "from the bottom)\ncpp 2, 4 pixels, 3 rows, Time Min -0.5, Time Max 0, bin 0.1",
          [list(avg[t, i]) for t in range(T) for i in range(rows_)])


# ---- Place cells ----

def place_tables():
    freq = 1000.0
    samples, start, rate = 1000, 100, 50.0
    ad = 0.1
    x = np.empty(samples)
    y = np.empty(samples)
    px, py = 120.0, 100.0
    for i in range(samples):
        px = px + rng.normal(0, 9)
        py = py + rng.normal(0, 9)
        px = min(max(px, -20), 275)
        py = min(max(py, -20), 275)
        x[i], y[i] = px, py
    rawx = np.round(x / ad).astype(np.int16)
    rawy = np.round(y / ad).astype(np.int16)
    fx = (rawx * ad).astype(np.float32).astype(float)
    fy = (rawy * ad).astype(np.float32).astype(float)
    t_all = start + np.trunc(np.arange(samples) * (freq / rate)).astype(np.int64)
    spikes = np.unique(rng.integers(0, 21500, 400))
    filt = [(2000, 9000), (11000, 18000)]
    write("place_data.txt", "frequency start rate ad; raw x; raw y; spike ticks; filter starts; filter ends",
          [[freq, start, rate, ad], list(rawx), list(rawy), list(spikes), [a for a, b in filt], [b for a, b in filt]])

    def in_one(t1, t2):
        for a, b in filt:
            if a <= t1 <= b:
                return a <= t2 <= b
        return False

    out = []
    xmin, xmax, ymin, ymax, nx, ny = 0.0, 256.0, 0.0, 256.0, 8, 6
    dx, dy = (xmax - xmin) / nx, (ymax - ymin) / ny

    def cell(a, b):
        ix, iy = math.trunc((a - xmin) / dx), math.trunc((b - ymin) / dy)
        if 0 <= ix < nx and 0 <= iy < ny:
            return ix + iy * nx
        return -1

    for use_filter, select in [(0, 0), (1, 0), (0, 1)]:
        lo, hi = (ticks(3.0, freq), ticks(15.0, freq)) if select else (0, 21500)
        keep = (t_all >= lo) & (t_all <= hi)
        if use_filter:
            keep &= np.array([any(a <= t <= b for a, b in filt) for t in t_all])
        t, xs, ys = t_all[keep], fx[keep], fy[keep]
        n = t.size
        time = np.zeros(nx * ny)
        visits = np.zeros(nx * ny)
        restart = True
        pcx = pcy = 0.0
        pcell = -1
        for i in range(1, n):
            c = cell(xs[i], ys[i])
            usable = c >= 0 and (not use_filter or i + 1 >= n or in_one(t[i + 1], t[i]))
            if not usable:
                restart = True
                continue
            if restart:
                pcx, pcy, pcell, restart = xs[i], ys[i], c, False
                continue
            dt = (t[i] - t[i - 1]) / freq
            if c == pcell:
                time[c] += dt
                visits[c] += 1
            else:
                last = -1
                for step in range(30):
                    sx = pcx + (xs[i] - pcx) * step / 30
                    sy = pcy + (ys[i] - pcy) * step / 30
                    cc = cell(sx, sy)
                    if cc < 0:
                        continue
                    time[cc] += dt / 30
                    if cc != last:
                        visits[cc] += 1
                    last = cc
            pcx, pcy, pcell = xs[i], ys[i], c
        sel = (spikes >= lo) & (spikes <= hi)
        if use_filter:
            sel &= np.array([any(a <= s <= b for a, b in filt) for s in spikes])
        counts = np.zeros(nx * ny)
        for s in spikes[sel]:
            if s < t[0]:
                continue
            k = int(np.searchsorted(t, s, "left"))
            if k == n:
                break
            if k == 0:
                continue
            d = t[k] - t[k - 1]
            if d <= 0 or (use_filter and not in_one(t[k], t[k - 1])):
                continue
            f = (s - t[k - 1]) / d
            if not 0 <= f <= 1:
                continue
            c = cell(xs[k - 1] + (xs[k] - xs[k - 1]) * f, ys[k - 1] + (ys[k] - ys[k - 1]) * f)
            if c >= 0:
                counts[c] += 1
        min_time, min_visits = 0.1, 2
        rates = np.where((time < min_time) | (visits < min_visits), 0.0,
                         np.where(time > 0, counts / np.where(time > 0, time, 1), counts))
        radius = 2.5
        cc = radius * radius / (4 * math.log(2))
        K = min(nx, math.trunc(3 * cc))
        h = K // 2
        kern = np.array([[math.exp(-((h - i) ** 2 + (h - j) ** 2) / cc) for j in range(K)] for i in range(K)])

        def smooth(m):
            grid = m.reshape(ny, nx)  # [iy, ix]
            res = np.zeros_like(grid)
            for iy in range(ny):
                for ix in range(nx):
                    s = wsum = 0.0
                    for i in range(K):
                        bx = ix + i - h
                        if not 0 <= bx < nx:
                            continue
                        for j in range(K):
                            by = iy + j - h
                            if not 0 <= by < ny:
                                continue
                            s += kern[i, j] * grid[by, bx]
                            wsum += kern[i, j]
                    res[iy, ix] = s / wsum if wsum else 0.0
            return res.reshape(-1)

        out.append([use_filter, select, int(sel.sum()), n])
        for m in (time, visits, counts, rates):
            out.append(list(m))
            out.append(list(smooth(m)))
    write("place_cases.txt", "per case: filter select spikes samples; then for time spent, visits, spike counts,\n"
          "firing rates: the map and its smoothed form (radius 2.5), cell ix + iy * 8. Arena 0..256, 8 x 6 bins,\n"
          "Min. Time Spent 0.1, Min. Visits 2; selection 3 .. 15 s", out)


# ---- Repeated ticks on the edges of a range ----

def repeats_tables():
    """A neuron whose ticks repeat (markers keep their repeats, operations can
    make them) with repeats on "XMin (sec)" of the cumulative activity,
    instantaneous frequency and intervals versus time, and on the start of
    the interval a correlation with a continuous variable analyses. A range
    [a, b) takes every repeat of a and none of b."""
    own = np.random.default_rng(71)  # its own generator: the tables above stay as they were
    freq = 1000.0
    t = np.array([13, 13, 58, 58, 76, 76, 138, 138, 142, 142, 270, 353, 354, 357, 358], dtype=np.int64)
    xmin, xmax = 0.076, 0.3
    first = int(np.searchsorted(t, ticks(xmin, freq), side="left"))
    end = int(np.searchsorted(t, ticks(xmax, freq), side="left"))
    spikes = end - first
    d = np.diff(t[first:end]) / freq
    mean_freq = spikes / (xmax - xmin)
    cumulative = [spikes, max(spikes, 1), max(spikes, 1), max(spikes, 1) / 2.0, mean_freq]
    inverse = 1.0 / d[d > 0]
    instant = [spikes, inverse.max(), inverse.sum() / spikes, mean_freq]
    intervals = [spikes, d.max(), d.sum() / spikes, mean_freq]

    # Correlation with a 1000 Hz reference of 400 samples from tick 0, bins of
    # one sample (1 tick), lags -10 .. 9 bins, through the filter [76, 300]:
    # its 225 bins hold the spike counts (both repeats of 76 in bin 0) and the
    # samples at ticks 76 .. 300.
    raw = np.round(own.normal(0, 400, 400)).astype(np.int64)
    s, e = 76, 300
    inside = t[(t >= s) & (t <= e)]
    x = np.bincount(inside - s, minlength=e - s + 1).astype(float)
    r = raw[s:e + 1].astype(float)
    q, k, m = 20, 10, e - s + 1
    values = []
    for n in range(q):
        lag = n - k
        xs, rs = (x[lag:], r[:m - lag]) if lag >= 0 else (x[:m + lag], r[-lag:])
        values.append(np.corrcoef(xs, rs)[0, 1] if xs.std() > 0 and rs.std() > 0 else 0.0)
    write("repeats_cases.txt",
          "the neuron's ticks (1000 ticks/s); XMin 0.076 s, XMax 0.3 s:\n"
          "cumulative activity: Spikes, YMax, m_High, m_Extra1, Mean Freq.;\n"
          "instantaneous frequency: Spikes, YMax, m_Extra1, Mean Freq.;\n"
          "intervals versus time: Spikes, YMax, m_Extra1, Mean Freq.;\n"
          "the raw samples of the reference (1000 Hz from tick 0, 1 mV a unit); filter start, end, XMin, XMax;\n"
          "the correlation of the neuron with the reference at lags -10 .. 9 bins of 1 ms",
          [list(t), cumulative, instant, intervals, list(raw), [s, e, -0.01, 0.01], values])


pca_tables()
burst_tables()
corrcont_tables()
revcorr_tables()
place_tables()
repeats_tables()
