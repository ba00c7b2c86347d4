#!/usr/bin/python3
"""Compares our reading of the NEV copies that tools/nev_clock_table keeps in
$NEV_TABLE_DIR (<case>.nev and <case>.ours: one line a unit, its name and
timestamps in ticks) with neo's BlackrockRawIO, unit by unit.
Usage: nev_clock_table_neo.py DIR"""
import glob
import os
import sys
import warnings

from neo.rawio import BlackrockRawIO

warnings.simplefilter("ignore")
agree = total = files = 0
for nev in sorted(glob.glob(os.path.join(sys.argv[1], '*.nev'))):
    if not os.path.exists(nev[:-4] + '.ours'):
        continue
    ours = {}
    for line in open(nev[:-4] + '.ours'):
        f = line.split()
        ours[f[0]] = [int(x) for x in f[1:]]
    r = BlackrockRawIO(filename=nev)
    r.parse_header()
    segments = range(r.segment_count(0))
    a = t = 0
    for i, ch in enumerate(r.header['spike_channels']):
        ts = sorted(x for g in segments for x in r.get_spike_timestamps(0, g, i, None, None).tolist())
        if not ts:
            continue
        name = ch['name']  # ch<electrode>#<unit>
        key = 'nr_%03d_%02d' % (int(name[2:name.index('#')]), int(name[name.index('#') + 1:]))
        t += 1
        a += ours.get(key) == ts
    files += 1
    agree += a
    total += t
    print(os.path.basename(nev), f'{a}/{t}', 'segments', r.segment_count(0))
print('all', f'{agree}/{total} units in {files} files')
