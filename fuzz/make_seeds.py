#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns packed data directories into seed inputs for the three harnesses,
in the layouts fuzz/fuzz_input.h describes: the catalogue alone, the
overlay behind its catalogue's numbers, and whole lookups of a few of the
callsigns given (brief, full, and twice in a row).

usage: make_seeds.py OUTDIR DATADIR CALL[,CALL...] [DATADIR CALLS]...
"""
import hashlib
import os
import re
import struct
import sys


def write(outdir, harness, data):
    path = os.path.join(outdir, harness)
    os.makedirs(path, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def numbers(catalogue):
    # Issue, label, then five numbers, one per value; good enough for the
    # catalogues our writers produce.
    values = re.split(rb"[,\r\n]+", catalogue)
    out = []
    for v in values[2:7]:
        try:
            out.append(int(v.strip() or b"0"))
        except ValueError:
            out.append(0)
    return int(values[0]), (out + [0] * 5)[:5]


def main():
    if len(sys.argv) < 4 or len(sys.argv) % 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    for i in range(2, len(sys.argv), 2):
        datadir, calls = sys.argv[i], sys.argv[i + 1].split(",")
        catalogue = open(os.path.join(datadir, "KORMAN.REC"), "rb").read()
        issue, (header_last, entries, text_base, short_base, header_base) = numbers(catalogue)
        overlay = open(os.path.join(datadir, "KV%d.OVL" % issue), "rb").read()
        write(outdir, "catalogue_fuzzer", catalogue)
        for entry_no in (19, 20, 18 + entries):
            write(outdir, "overlay_fuzzer",
                  struct.pack("<7i", 32, header_last, entries, text_base, short_base,
                              header_base, entry_no) + overlay)
        for call in calls:
            for flags in (0, 1, 2):
                write(outdir, "lookup_fuzzer",
                      struct.pack("<BHB", flags, len(catalogue), len(call)) + catalogue +
                      call.encode() + overlay)


main()
