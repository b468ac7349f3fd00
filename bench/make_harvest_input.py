#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes made-up input for timing `korva harvest`: LOGS ADIF logs of QSOS
QSOs each and one spot file of SPOTS lines into DIR, drawn from STATIONS
made-up stations (unissued prefix Q) and MANAGERS managers. Most stations
keep one manager; one in ten has changed manager once (dated apart), one in
fifty names two at once. Each QSO carries the fields a logger writes, about
120 bytes, and one QSO in three a QSL_VIA; spot lines are live spots, some
with a logger's date column, some listing lines, some other lines.

usage: make_harvest_input.py [--seed N] [--stations N] [--managers N]
                             LOGS QSOS SPOTS DIR
"""
import os
import random
import sys

LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def make_call(rng, seen):
    while True:
        call = ("Q" + rng.choice(LETTERS) + str(rng.randrange(10)) +
                "".join(rng.choice(LETTERS) for _ in range(rng.randrange(1, 4))))
        if rng.random() < 0.05:
            call += "/P"
        if call not in seen:
            seen.add(call)
            return call


def field(name, value):
    return "<%s:%d>%s" % (name, len(value), value)


def main(argv):
    seed, stations, managers = 1, 200000, 5000
    args = []
    it = iter(argv)
    for a in it:
        if a == "--seed":
            seed = int(next(it))
        elif a == "--stations":
            stations = int(next(it))
        elif a == "--managers":
            managers = int(next(it))
        else:
            args.append(a)
    if len(args) != 4:
        sys.exit(__doc__)
    logs, qsos, spots, out = int(args[0]), int(args[1]), int(args[2]), args[3]
    rng = random.Random(seed)
    seen = set()
    mgrs = [make_call(rng, seen) for _ in range(managers)]
    calls = [make_call(rng, seen) for _ in range(stations)]
    # Each station: (manager, until year) pairs; the last holds from then on.
    routes = []
    for _ in calls:
        r = rng.random()
        if r < 0.1:
            routes.append([(rng.choice(mgrs), 2012), (rng.choice(mgrs), 2030)])
        elif r < 0.12:
            routes.append([(rng.choice(mgrs), 2030), (rng.choice(mgrs), 2030)])
        else:
            routes.append([(rng.choice(mgrs), 2030)])
    modes = ["CW", "SSB", "FT8", "RTTY"]
    bands = [("20M", "14.025"), ("40M", "7.010"), ("15M", "21.020"), ("10M", "28.400")]
    os.makedirs(out, exist_ok=True)

    def pick(year_low):
        # Most QSOs any station; one in five one of the few worked often.
        if rng.random() < 0.8:
            i = rng.randrange(stations)
        else:
            i = int(rng.paretovariate(1.2) * 10) % stations
        year = rng.randrange(year_low, 2025)
        chain = routes[i]
        mgr = chain[0][0]
        if rng.random() < 0.5 or len(chain) == 1:
            for m, until in chain:
                if year <= until:
                    mgr = m
                    break
        else:
            mgr = chain[rng.randrange(len(chain))][0]
        return calls[i], mgr, year

    for n in range(logs):
        parts = ["Made-up log %d\n<ADIF_VER:5>3.1.4<PROGRAMID:4>TEST<EOH>\n" % n]
        for q in range(qsos):
            call, mgr, year = pick(2000)
            date = "%04d%02d%02d" % (year, rng.randrange(1, 13), rng.randrange(1, 29))
            band, freq = rng.choice(bands)
            rec = [field("CALL", call), field("QSO_DATE", date), field("TIME_ON", "1234"),
                   field("BAND", band), field("FREQ", freq), field("MODE", rng.choice(modes)),
                   field("RST_SENT", "599"), field("RST_RCVD", "599")]
            if q % 3 == 0:
                rec.append(field("QSL_VIA", mgr if q % 2 else "via " + mgr))
                if q % 7 == 0:
                    rec.append(field("QSL_RCVD", "Y"))
            rec.append("<EOR>\n")
            parts.append("".join(rec))
        with open(os.path.join(out, "log%03d.adi" % n), "w") as f:
            f.write("".join(parts))
    lines = []
    for s in range(spots):
        call, mgr, year = pick(2015)
        r = s % 10
        if r < 5:
            lines.append("DX de K1ABC:     14025.0  %-12s QSL via %-12s 1234Z FN42" % (call, mgr))
        elif r < 8:
            lines.append("%04d-%02d-%02d 12:34 DX de W2XYZ: 7010.0 %s via %s 1234Z" %
                         (year, rng.randrange(1, 13), rng.randrange(1, 29), call, mgr))
        elif r < 9:
            lines.append("  14025.0  %-12s %02d-Nov-%04d 1234Z  mgr %s  <K1ABC>" %
                         (call, rng.randrange(1, 29), year, mgr))
        else:
            lines.append("WWV de W0MU <18>:   SFI=140, A=5, K=1")
    with open(os.path.join(out, "spots.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
