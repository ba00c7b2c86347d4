#!/usr/bin/env python3
"""Prints what one of neo's readers reads from a recording, one item a line,
for the cross-checks of our readers. Usage: neo_recording_dump.py KIND PATH
with KIND spike2, blackrock, neuralynx (PATH a folder) or axon. Every
segment's values are joined in segment order.
  signal <name> <rate> <gain> <offset> / samples <values...>
  spike <name> <id> / ts <raw timestamps...> / wf <raw samples...> (Neuralynx)
  event <id> / ts <raw timestamps...> / labels <labels...>
  starts <start of each segment of a stream in seconds>
Exit status 3 when neo cannot be imported."""
import sys

try:
    from neo.rawio import AxonRawIO, BlackrockRawIO, NeuralynxRawIO, Spike2RawIO
except ImportError:
    sys.exit(3)


def line(*items):
    print(" ".join(str(i) for i in items))


def main(kind, path):
    if kind == "spike2":
        r = Spike2RawIO(filename=path)
    elif kind == "blackrock":
        r = BlackrockRawIO(filename=path)
    elif kind == "neuralynx":
        r = NeuralynxRawIO(dirname=path)
    else:
        r = AxonRawIO(filename=path)
    r.parse_header()
    segments = range(r.segment_count(0))
    sigs = r.header["signal_channels"]
    for s, stream in enumerate(r.header["signal_streams"]):
        members = [c for c in sigs if c["stream_id"] == stream["id"]]
        chunks = [r.get_analogsignal_chunk(0, g, None, None, s, None) for g in segments]
        for k, c in enumerate(members):
            line("signal", c["name"].replace(" ", "_"), repr(float(c["sampling_rate"])), repr(float(c["gain"])),
                 repr(float(c["offset"])))
            line("samples", *[v for chunk in chunks for v in chunk[:, k].tolist()])
        line("starts", *[repr(float(r.get_signal_t_start(0, g, s))) for g in segments])
    for i, ch in enumerate(r.header["spike_channels"]):
        line("spike", ch["name"].replace(" ", "_"), ch["id"].replace(" ", "_"))
        line("ts", *[t for g in segments for t in r.get_spike_timestamps(0, g, i, None, None).tolist()])
        if kind == "neuralynx":
            line("wf", *[v for g in segments for v in r.get_spike_raw_waveforms(0, g, i, None, None).reshape(-1).tolist()])
    for i, ch in enumerate(r.header["event_channels"]):
        line("event", (ch["name"] or ch["id"]).replace(" ", "_"))
        ts, labels = [], []
        for g in segments:
            t, _, lab = r.get_event_timestamps(0, g, i, None, None)
            ts += t.tolist()
            labels += [str(x).replace(" ", "_") or "-" for x in lab.tolist()]
        line("ts", *ts)
        line("labels", *labels)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
