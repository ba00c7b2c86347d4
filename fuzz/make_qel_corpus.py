#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_qelfile: small valid .qel files of every
version, built field by field from the layout (544-byte file header, 208-byte
variable headers, data blocks)."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "qel")

NEURON, EVENT, INTERVAL, WAVEFORM, POPVECTOR, CONTINUOUS, MARKER = range(7)


def text(s, width):
    b = s.encode("latin-1")[: width - 1]
    return b + b"\0" * (width - len(b))


def var_header(kind, name, offset, count, hv=100, channel=0, unit=0, x=0.0, y=0.0,
               rate=0.0, ad=0.0, samples=0, fields=0, vlen=0, mvoffset=0.0):
    h = struct.pack("<ii", kind, hv) + text(name, 64) + struct.pack("<iiii", offset, count, channel, unit)
    h += b"\0" * 8 + struct.pack("<ddddiiid", x, y, rate, ad, samples, fields, vlen, mvoffset)
    h += b"\0" * (208 - len(h))
    assert len(h) == 208
    return h


def qel_file(version, variables, comment="seed"):
    """variables: list of (header kwargs without offset, data bytes)."""
    head = b"QEL1" + struct.pack("<i", version) + text(comment, 256)
    head += struct.pack("<diii", 40000.0, 0, 400000, len(variables)) + b"\0" * 260
    assert len(head) == 544
    offset = 544 + 208 * len(variables)
    headers, blocks = b"", b""
    for kw, data in variables:
        headers += var_header(offset=offset, **kw)
        blocks += data
        offset += len(data)
    return head + headers + blocks


def ints(*v):
    return struct.pack("<%di" % len(v), *v)


def shorts(*v):
    return struct.pack("<%dh" % len(v), *v)


def marker(values_by_field, ts):
    vlen = 1 + max([len(v) for _, vals in values_by_field for v in vals] + [0])
    data = ints(*ts)
    for name, vals in values_by_field:
        data += text(name, 64) + b"".join(text(v, vlen) if vlen > 1 else b"\0" for v in vals)
    return vlen, data


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {}
    files["worked_example_v101.qel"] = qel_file(101, [
        (dict(kind=NEURON, name="sig001a", count=3, hv=101), ints(100, 200, 300)),
        (dict(kind=INTERVAL, name="AllFile", count=1), ints(0, 40000)),
    ])
    files["neuron_event_v100.qel"] = qel_file(100, [
        (dict(kind=NEURON, name="n1", count=2, x=50.0, y=150.0), ints(5, 9)),
        (dict(kind=EVENT, name="Ev", count=1), ints(7)),
        (dict(kind=POPVECTOR, name="Pop", count=2), struct.pack("<2d", 0.5, -2.0)),
    ])
    vlen, mdata = marker([("Field", ["abc", ""]), ("F2", ["x", "y"])], [3, 8])
    files["markers_float_v103.qel"] = qel_file(103, [
        (dict(kind=WAVEFORM, name="wf", count=2, hv=101, channel=2, unit=1, rate=25000.0, ad=0.01, samples=3),
         ints(3, 8) + shorts(1, -2, 3, 4, 5, -6)),
        (dict(kind=CONTINUOUS, name="AD", count=2, rate=1000.0, ad=0.5, samples=3),
         ints(0, 100) + ints(0, 2) + struct.pack("<3f", -1.7, 40000.0, 2.0)),
        (dict(kind=MARKER, name="Strobed", count=2, fields=2, vlen=vlen), mdata),
    ])
    files["beta_v102.qel"] = qel_file(102, [
        (dict(kind=CONTINUOUS, name="AD", count=1, rate=1000.0, ad=0.5, samples=2),
         ints(10) + ints(0) + struct.pack("<2f", 1.5, -3.0)),
        (dict(kind=MARKER, name="Skipped", count=2, fields=2, vlen=vlen), mdata),
    ])
    files["all_kinds_v104.qel"] = qel_file(104, [
        (dict(kind=NEURON, name="n", count=1, hv=101), ints(1)),
        (dict(kind=INTERVAL, name="iv", count=2), ints(0, 10, 5, 20)),
        (dict(kind=CONTINUOUS, name="c", count=1, rate=500.0, ad=1.0, samples=4), ints(0) + ints(0) + shorts(1, 2, 3, 4)),
        (dict(kind=MARKER, name="m", count=2, fields=2, vlen=vlen), mdata),
    ])
    files["offsets_v105.qel"] = qel_file(105, [
        (dict(kind=WAVEFORM, name="wf", count=1, hv=101, rate=25000.0, ad=0.01, samples=2, mvoffset=0.5),
         ints(4) + shorts(7, 8)),
        (dict(kind=CONTINUOUS, name="c", count=0, samples=0, mvoffset=-1.0), b""),
    ])
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
