#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a list of N fictional callsigns with invented routes, sorted in
the library's key order, as a description for the test fixture writer
(one "KEY|MARKER|TEXT" line each): most routes inline, some in short
blocks, a few in text blocks.

usage: make_list.py N OUT
"""
import random
import sys

PREFIXES = ["A", "AA", "B", "C", "CT", "D", "DL", "E", "EA", "F", "G", "GM",
            "HA", "HB", "I", "IK", "JA", "K", "KA", "KH", "L", "LU", "M", "N",
            "OE", "OH", "OK", "ON", "PA", "PY", "R", "RA", "S", "SM", "SP",
            "T", "UA", "V", "VE", "VK", "W", "XE", "YB", "Z", "ZL", "ZS"]
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def callsign(rng):
    suffix = "".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 3)))
    return rng.choice(PREFIXES) + str(rng.randint(0, 9)) + suffix


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    n, out = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(n)
    calls = set()
    while len(calls) < n:
        calls.add(callsign(rng))
    with open(out, "w") as f:
        f.write("# %d fictional callsigns, invented routes\nissue 42\nlabel Bench list\n" % n)
        for call in sorted(calls, key=lambda c: c.encode()):
            kind = rng.random()
            via = callsign(rng)
            if kind < 0.78:
                f.write("%s|=|%s\n" % (call, via[:15 - len(call)]))
            elif kind < 0.98:
                f.write("%s|<|VIA %s\n" % (call, via[:8]))
            else:
                f.write("%s|>|VIA %s OR DIRECT WITH SASE\n" % (call, via))


main()
