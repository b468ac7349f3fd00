#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes an ADIF log of N QSOs as a logging program exports one, and the
same QSOs' callsigns one per line, for timing `korva adif` beside
`korva lookup -` on the same callsigns.

The callsigns are drawn from a packed list's text (LIST, as korva_bench
--pack writes it): by default every QSO a different callsign, so that both
commands make the same number of lookups; one callsign in ten is one the
list does not have. With --distinct F only a share F of the QSOs name a
callsign first (0.4: 40,000 stations in 100,000 QSOs); the others repeat
one worked before, as a real log does: a few stations many times, most
once or twice (weights falling with the station's rank), in random order.
Each record carries the fields a logger writes (date, times, band, mode,
frequency, reports, name), lower-case or upper-case tags, and one QSO in
five an old QSL_VIA.

usage: make_adif_log.py [--distinct F] N LIST LOG CALLS
"""
import random
import sys


def list_callsigns(path):
    calls = []
    seen = set()
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.strip() or line[0] in "#" or ":" in line.split()[0]:
                continue
            call = line.split()[0]
            if call not in seen:
                seen.add(call)
                calls.append(call)
    return calls


def field(name, value):
    return "<%s:%d>%s" % (name, len(value.encode("latin-1")), value)


def with_repeats(stations, n, rng):
    """n QSOs naming every one of `stations` at least once, the rest
    repeats weighted by rank (the first stations most often)."""
    weights = [1.0 / (rank + 1) ** 0.8 for rank in range(len(stations))]
    calls = stations + rng.choices(stations, weights=weights, k=n - len(stations))
    rng.shuffle(calls)
    return calls


def main():
    args = sys.argv[1:]
    distinct = 1.0
    if args[:1] == ["--distinct"]:
        distinct = float(args[1])
        args = args[2:]
    if len(args) != 4 or not 0 < distinct <= 1:
        sys.exit(__doc__.strip().splitlines()[-1])
    n, list_path, log_path, calls_path = int(args[0]), args[1], args[2], args[3]
    rng = random.Random(n)
    known = list_callsigns(list_path)
    rng.shuffle(known)
    stations = max(1, round(n * distinct))
    calls = []
    for i in range(stations):
        if i % 10 == 9 or not known:
            calls.append("QZ%dZZ%d" % (i // 1000, i % 1000))
        else:
            calls.append(known.pop())
    if stations < n:
        calls = with_repeats(calls, n, rng)
    bands = [("20m", "14.205"), ("40m", "7.074"), ("15m", "21.300"), ("80m", "3.573")]
    modes = ["SSB", "CW", "FT8", "RTTY"]
    names = ["Jos\xe9", "Anna", "Bj\xf6rn", "Mike", "Jean-Fran\xe7ois"]
    out = ["Exported by a logging program\r\n", field("ADIF_VER", "3.1.4"), " ",
           field("PROGRAMID", "BENCHLOG"), "\r\n<EOH>\r\n"]
    for i, call in enumerate(calls):
        band, freq = bands[i % len(bands)]
        lower = i % 3 == 0
        parts = [field("CALL", call), field("QSO_DATE", "2026%02d%02d" % (1 + i % 12, 1 + i % 28)),
                 field("TIME_ON", "%02d%02d%02d" % (i % 24, i % 60, (i * 7) % 60)),
                 field("BAND", band), field("FREQ", freq), field("MODE", modes[i % len(modes)]),
                 field("RST_SENT", "59"), field("RST_RCVD", "57"), field("NAME", names[i % len(names)])]
        if i % 5 == 0:
            parts.append(field("QSL_VIA", "OLD%d" % i))
        text = " ".join(parts) + " <EOR>\r\n"
        out.append(text.lower().replace(call.lower(), call) if lower else text)
    with open(log_path, "wb") as f:
        f.write("".join(out).encode("latin-1"))
    with open(calls_path, "w") as f:
        f.write("\n".join(calls) + "\n")


if __name__ == "__main__":
    main()
