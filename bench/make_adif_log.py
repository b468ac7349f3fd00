#!/usr/bin/env python3
"""Writes an ADIF log of N QSOs as a logging program exports one, and the
same QSOs' callsigns one per line, for timing `korva adif` beside
`korva lookup -` on the same callsigns.

The callsigns are drawn from a packed list's text (LIST, as korva_bench
--pack writes it): every QSO a different callsign, so that both commands
make the same number of lookups; one QSO in ten is a callsign the list
does not have. Each record carries the fields a logger writes (date,
times, band, mode, frequency, reports, name), lower-case or upper-case
tags, and one QSO in five an old QSL_VIA.

usage: make_adif_log.py N LIST LOG CALLS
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


def main():
    n, list_path, log_path, calls_path = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    rng = random.Random(n)
    known = list_callsigns(list_path)
    rng.shuffle(known)
    calls = []
    for i in range(n):
        if i % 10 == 9 or not known:
            calls.append("QZ%dZZ%d" % (i // 1000, i % 1000))
        else:
            calls.append(known.pop())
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
