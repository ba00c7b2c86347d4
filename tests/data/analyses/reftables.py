"""Helpers the reference-table scripts of this folder share: the table
writer, the program's rounding of seconds to ticks, and the lag grid of the
correlogram and perievent families.

A bin that is no whole number of ticks is counted exactly: the seconds are
taken as the decimals they are written as (0.00125 is 1/800), so a tick on a
bin edge falls into the bin that begins there.

Imported by the make_*.py scripts; run those, not this file.
"""
import math
from fractions import Fraction

import numpy as np


def write(name, header, rows):
    with open(name, "w") as f:
        for line in header.splitlines():
            f.write("# " + line + "\n")
        for row in rows:
            f.write(" ".join(fmt(v) for v in row) + "\n")


def fmt(v):
    if isinstance(v, (int, np.integer)):
        return str(int(v))
    return repr(float(v))


def ticks(seconds, freq):
    """Seconds to ticks, rounding halves upwards."""
    x = seconds * freq
    f = math.floor(x)
    return int(f + 1 if x - f >= 0.5 else f)


def grid(xmin, xmax, binsec, freq):
    lo, hi, bt = ticks(xmin, freq), ticks(xmax, freq), ticks(binsec, freq)
    fractional = abs(bt / freq - binsec) / binsec > 0.00001
    if not fractional:
        n = -(-(hi - lo) // bt)
        up = lo + n * bt
    else:
        n = max(1, math.ceil((exact(xmax) - exact(xmin)) / exact(binsec)))
        up = lo + ticks(n * binsec, freq)
    return lo, up, bt, n, fractional


def bin_of(offsets, g, binsec, freq):
    lo, up, bt, n, fractional = g
    offsets = np.asarray(offsets, np.int64)
    if not fractional:
        return offsets // bt
    width = exact(binsec) * exact(freq)  # ticks per bin, a fraction p / q
    index = (offsets * width.denominator) // width.numerator
    return np.clip(index, 0, n - 1).astype(np.int64)


def exact(value):
    """A parameter as the decimal it is written as."""
    return Fraction(repr(float(value)))


def selected(t, filt, sel):
    keep = (t >= sel[0]) & (t <= sel[1])
    if filt is not None:
        inside = np.zeros(len(t), bool)
        for s, e in zip(*filt):
            inside |= (t >= s) & (t <= e)
        keep &= inside
    return t[keep]


def at_freq(freq):
    """ticks, grid and bin_of bound to one tick frequency."""
    return (lambda seconds: ticks(seconds, freq),
            lambda xmin, xmax, binsec: grid(xmin, xmax, binsec, freq),
            lambda offsets, g, binsec: bin_of(offsets, g, binsec, freq))
