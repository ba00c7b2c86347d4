#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_fileinfo: small .plx, .ddt and .qel headers
built field by field from their layouts (io/PlexonLayout.h, document/DataFile.h).
Every seed is given to all three readers."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fileinfo")


def put(buf, offset, fmt, *values):
    struct.pack_into("<" + fmt, buf, offset, *values)


def text(buf, offset, s, width):
    b = s.encode("latin-1")[:width]
    buf[offset:offset + len(b)] = b


def plx(spike_channels, headers, events):
    h = bytearray(7504)
    put(h, 0, "ii", 0x58454C50, 105)
    text(h, 8, "seed recording", 128)
    put(h, 136, "iiii", 40000, spike_channels, 2, 0)
    put(h, 192, "d", 4000000.0)
    for ch in range(1, min(spike_channels, 128) + 1):
        for u in range(5):
            put(h, 256 + 4 * (ch * 5 + u), "i", (ch * 7 + u) % 4 * 100)
            put(h, 2856 + 4 * (ch * 5 + u), "i", (ch + u) % 3 * 50)
    for j, n in events.items():
        put(h, 5456 + 4 * j, "i", n)
    for i in range(headers):
        c = bytearray(1020)
        text(c, 0, "sig%03d" % (i + 1), 32)
        put(c, 64, "i", i + 1)
        h += c
    return bytes(h)


def ddt(channels, frequency, samples):
    h = bytearray(432)
    put(h, 0, "iidi", 101, 432, frequency, channels)
    text(h, 48, "continuous seed", 128)
    return bytes(h) + b"\1\0" * (channels * samples)


def qel():
    head = bytearray(544)
    head[0:4] = b"QEL1"
    put(head, 4, "i", 104)
    text(head, 8, "qel seed", 256)
    put(head, 264, "diii", 40000.0, 0, 400000, 4)
    body = b""
    for kind, name, count, points, fields in [(0, "sig001a", 12, 0, 0), (1, "Event001", 3, 0, 0),
                                              (6, "Strobe", 2, 0, 3), (5, "AD01", 1, 1000, 0)]:
        v = bytearray(208)
        put(v, 0, "ii", kind, 101)
        text(v, 8, name, 64)
        put(v, 76, "i", count)
        put(v, 128, "ii", points, fields)
        body += bytes(v)
    return bytes(head) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "two_channels.plx": plx(2, 2, {1: 5, 257: 10, 258: 1, 259: 1, 300: 4}),
        "too_many_channels.plx": plx(200, 1, {3: 2}),
        "continuous.ddt": ddt(4, 1000.0, 16),
        "no_channels.ddt": ddt(0, 1000.0, 0),
        "variables.qel": qel(),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
