#!/usr/bin/env python3
"""Prints what neo's PlexonRawIO reads from a .plx file, one item a line, for
the cross-check of the .plx reader:
  spike <channel> <unit> <gain> / ts <ticks...> / wf <samples...>
  signal <name> <channel> <gain> / samples <values...> (all but the last:
  this neo drops the block in which a chunk ends exactly)
  event <channel> / ts <ticks...> / labels <values...>
Exit status 3 when neo cannot be imported."""
import sys

try:
    from neo.rawio.plexonrawio import PlexonRawIO
except ImportError:
    sys.exit(3)


def line(*items):
    print(" ".join(str(i) for i in items))


def main(path):
    r = PlexonRawIO(filename=path)
    r.parse_header()
    for i, ch in enumerate(r.header["spike_channels"]):
        chan, unit = ch["id"][2:].split("#")
        line("spike", chan, unit, repr(float(ch["wf_gain"])))
        line("ts", *r.get_spike_timestamps(0, 0, i, None, None).tolist())
        line("wf", *r.get_spike_raw_waveforms(0, 0, i, None, None).reshape(-1).tolist())
    sigs = r.header["signal_channels"]
    for s, stream in enumerate(r.header["signal_streams"]):
        size = r.get_signal_size(0, 0, s)
        chunk = r.get_analogsignal_chunk(0, 0, 0, size - 1, s, None)
        members = [c for c in sigs if c["stream_id"] == stream["id"]]
        for k, c in enumerate(members):
            line("signal", c["name"], c["id"], repr(float(c["gain"])))
            line("samples", *chunk[:, k].tolist())
    for i, ch in enumerate(r.header["event_channels"]):
        ts, _, labels = r.get_event_timestamps(0, 0, i, None, None)
        line("event", ch["id"])
        line("ts", *ts.tolist())
        line("labels", *labels.tolist())


if __name__ == "__main__":
    main(sys.argv[1])
