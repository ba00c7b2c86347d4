#!/usr/bin/python3
"""Reference tables for the numeric library tests, from numpy and scipy.

Run once with Debian's python3 (python3-numpy, python3-scipy) in this folder:
    /usr/bin/python3 make_reference.py
Every table is plain text: '#' lines are comments, then rows of numbers.
The transforms use exp(+2 pi i j k / n) forward, the conjugate of numpy's.
"""
import numpy as np
from scipy import interpolate, special, stats

rng = np.random.default_rng(20261212)


def write(name, header, rows):
    with open(name, "w") as f:
        f.write("# " + header + "\n")
        for row in rows:
            f.write(" ".join(repr(float(v)) if not isinstance(v, (int, np.integer)) else str(int(v)) for v in row) + "\n")


def vec(name, header, values):
    write(name, header, [[v] for v in values])


# Real transform: input, then our packed layout.
for n in (16, 1024):
    x = np.round(rng.normal(size=n), 6)
    spec = np.conj(np.fft.rfft(x))
    packed = np.empty(n)
    packed[0] = spec[0].real
    packed[1] = spec[n // 2].real
    packed[2::2] = spec[1:n // 2].real
    packed[3::2] = spec[1:n // 2].imag
    write(f"real_fft_{n}.txt", f"n={n}: input value, packed forward transform", zip(x, packed))

# Complex transform of 8 points: input re, im, forward re, im.
z = np.round(rng.normal(size=8) + 1j * rng.normal(size=8), 6)
f = np.conj(np.fft.fft(np.conj(z)))
write("complex_fft_8.txt", "input re, input im, forward re, forward im", zip(z.real, z.imag, f.real, f.imag))

# Circular correlation sum_s a[s + lag] b[s] in wrap-around order.
n = 32
a = np.round(rng.normal(size=n), 6)
b = np.round(rng.normal(size=n), 6)
corr = [sum(a[(s + lag) % n] * b[s] for s in range(n)) for lag in range(n)]
write("correlation_32.txt", "a, b, correlation at lags 0 .. n-1 (negative lags wrapped)", zip(a, b, corr))

# Power spectrum with norm 1 (no entry for n/2).
n = 64
x = np.round(rng.normal(size=n), 6)
X = np.fft.fft(x)
power = [abs(X[0]) ** 2] + [abs(X[k]) ** 2 + abs(X[n - k]) ** 2 for k in range(1, n // 2)]
write("power_spectrum_64.txt", "input (64 rows), then power (32 rows)", [[v] for v in x] + [[v] for v in power])

# Poisson tails: k, lambda, P(X >= k).
rows = []
for lam in (0.5, 2.0, 7.5, 20.0, 45.0, 150.0):
    for k in (1, 2, 5, 10, 19, 20, 21, 30, 60, 160):
        rows.append([k, lam, stats.poisson.sf(k - 1, lam)])
write("poisson_tail.txt", "k, lambda, P(X >= k)", rows)

# Log-gamma and the regularised incomplete gamma.
rows = [[x, special.gammaln(x)] for x in (0.1, 0.5, 1.0, 1.5, 3.7, 10.0, 55.5, 1000.0)]
write("log_gamma.txt", "x, ln Gamma(x)", rows)
rows = [[a_, x_, special.gammainc(a_, x_)] for a_ in (0.5, 3.0, 20.0, 100.0) for x_ in (0.1, 2.5, 19.0, 21.0, 110.0)]
write("incomplete_gamma.txt", "a, x, P(a, x)", rows)

# Normal quantiles: two-sided confidence p percent, z.
rows = [[p, stats.norm.ppf(0.5 + p / 200.0)] for p in (1.0, 50.0, 68.0, 80.0, 90.0, 95.0, 99.0, 99.9)]
write("normal_quantiles.txt", "p percent, two-sided z", rows)
rows = [[y, special.erfinv(y)] for y in (-0.99, -0.8, -0.5, -0.1, 0.0, 0.3, 0.7, 0.71, 0.95, 0.999)]
write("inverse_erf.txt", "y, erfinv(y)", rows)

# Splines: knots x, y; then points and values (natural ends; clamped ends 0.5, -2).
xk = np.array([0.0, 0.7, 1.5, 2.0, 3.1, 4.0, 5.5])
yk = np.array([1.0, 2.2, 0.4, -0.3, 1.7, 2.5, 0.0])
pts = np.array([-0.5, 0.0, 0.35, 1.0, 1.75, 2.9, 3.1, 4.4, 5.5, 6.0])
nat = interpolate.CubicSpline(xk, yk, bc_type="natural", extrapolate=True)
cl = interpolate.CubicSpline(xk, yk, bc_type=((1, 0.5), (1, -2.0)), extrapolate=True)
write("spline_knots.txt", "x, y", zip(xk, yk))
write("spline_values.txt", "x, natural spline, clamped spline (yp1 = 0.5, ypn = -2)", zip(pts, nat(pts), cl(pts)))

# Bicubic by repeated natural splines over a 5 x 6 table: rows at r, columns at c.
r_pos = np.arange(5) + 0.5
c_pos = np.arange(6) + 0.5
table = np.round(rng.normal(size=(5, 6)), 4)
queries = [(0.5, 0.5), (1.2, 2.7), (3.9, 0.8), (2.5, 5.5), (4.4, 3.3)]
rows = []
for (q1, q2) in queries:
    along = [interpolate.CubicSpline(c_pos, table[j], bc_type="natural")(q2) for j in range(5)]
    rows.append([q1, q2, interpolate.CubicSpline(r_pos, along, bc_type="natural")(q1)])
write("spline2d_table.txt", "5 x 6 table, rows at 0.5 + i, columns at 0.5 + j", table)
write("spline2d_values.txt", "row position, column position, value", rows)

# Eigenvectors of symmetric matrices, eigenvalues descending, vectors as columns.
for n in (4, 12):
    m = rng.normal(size=(n, n))
    s = np.round(m @ m.T, 6)
    w, v = np.linalg.eigh(s)
    order = np.argsort(w)[::-1]
    w = w[order]
    v = v[:, order]
    write(f"eigen_{n}.txt", f"n={n}: matrix rows, then eigenvalues (one row), then V row by row (its columns are the eigenvectors)",
          list(s) + [w] + list(v))
