#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmark natively (build/bench-native) and for Windows
# (build/bench-win32)
# and runs it on packed lists of 1,000, 100,000 and 1,000,000 fictional
# callsigns: `korva pack` of each list timed beside sort, then the native
# library and KORVA32.DLL under Wine, each through the five exports and
# through a list of the handle interface, beside the floor of the same file
# operations, and natively SQLite point lookups; with valgrind present, the
# instructions of one lookup (callgrind) natively. The handle's figure at
# 10^7 callsigns: --sizes "1000 100000 1000000 10000000" (packing that list
# takes minutes and gigabytes). With the 100,000 list: korva adif on a
# 100,000-QSO log beside korva lookup - on the same callsigns and beside
# its ADIF handling alone, and both on a log of 40 % distinct callsigns
# beside the all-distinct one, natively and korva.exe under Wine.
#
#   scripts/bench.sh [--sizes "1000 100000 1000000"] [--rounds R]
#                    [--lookups K] [--native-only] [--no-pack] [--pack-only]
#                    [--no-instructions] [--peer-lookups K]
#                    [--peer-threads "1 4 N"]
#
# The handle beside tinycdb, LMDB and a plain binary search: K random
# keys (200,000) per method and round, 5 rounds, then the thread counts.
# --no-pack reuses lists packed by an earlier run instead of timing the
# packer again. --pack-only times only the packer, by default at 10^6 and
# 10^7 callsigns (--sizes to change), and ends with a table of the
# packer's time against sort's and its peak memory against the list's text. KORVA_BUILD_ROOT=DIR builds under DIR instead of build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sizes=""
pack_only=0
rounds=7
lookups=2000
wine=1
pack=1
instructions=1
peer_rounds=5
peer_lookups=200000
peer_threads="1 4 $(nproc)"
while [ $# -gt 0 ]; do
  case "$1" in
    --no-pack) pack=0 ;;
    --pack-only) pack_only=1 ;;
    --no-instructions) instructions=0 ;;
    --sizes) sizes=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --lookups) lookups=$2; shift ;;
    --peer-lookups) peer_lookups=$2; shift ;;
    --peer-threads) peer_threads=$2; shift ;;
    --native-only) wine=0 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } /SPDX-License-Identifier/ { next } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "bench.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
  shift
done

if [ -z "$sizes" ]; then
  if [ "$pack_only" = 1 ]; then sizes="1000000 10000000"; else sizes="1000 100000 1000000"; fi
fi
builds=${KORVA_BUILD_ROOT:-build}
case "$builds" in /*) ;; *) builds=$root/$builds ;; esac
native=$builds/bench-native
win=$builds/bench-win32
data=$native/bench-data
[ -f "$native/CMakeCache.txt" ] || cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j"$(nproc)" --target korva_bench korva_tool >/dev/null

# The lists: the packer's fictional callsigns and invented routes, packed
# by korva pack, which is timed beside sort on the way.
mkdir -p "$data"
dirs=()
echo "== korva pack"
for n in $sizes; do
  if [ "$pack" = 1 ] || [ ! -f "$data/$n/KORMAN.REC" ]; then
    "$native/bin/korva_bench" --pack "$n" "$data"
  fi
done | tee "$data/pack-report.txt"
for n in $sizes; do dirs+=("$data/$n"); done
if [ "$pack_only" = 1 ]; then
  echo "== korva pack against LC_ALL=C sort --parallel=1, one run"
  echo "| callsigns | pack / sort time | pack peak / list text |"
  echo "|---|---|---|"
  awk '$1 == "pack-ratio" { printf "| %s | %.2fx | %.2fx |\n", $2, $3, $4 }' "$data/pack-report.txt"
  exit 0
fi

echo "== native"
"$native/bin/korva_bench" --rounds "$rounds" --lookups "$lookups" "${dirs[@]}"

# Instructions per lookup: callgrind counts only inside the export (and,
# for comparison, inside the contract floor's loop), over one round.
if [ "$instructions" = 1 ] && command -v valgrind >/dev/null; then
  echo "== instructions per lookup (callgrind, native)"
  for d in "${dirs[@]}"; do
    out=$native/callgrind.bench.out
    report=$(valgrind --tool=callgrind --callgrind-out-file="$out" \
      --toggle-collect=KvFindMgr --toggle-collect=korva_lookup \
      --toggle-collect='korva::bench::ContractFloorLookup*' \
      "$native/bin/korva_bench" --rounds 1 --lookups 500 --no-sqlite "$d" 2>/dev/null)
    made=$(sed -n 's/.*lookups made: library \([0-9]*\), floor [0-9]*, floor + cwd + sharing \([0-9]*\), handle \([0-9]*\).*/\1 \2 \3/p' <<<"$report")
    callgrind_annotate --inclusive=yes "$out" 2>/dev/null | awk -v made="$made" -v list="$d" '
      BEGIN { split(made, m, " ") }
      /KvFindMgr/ && !lib { gsub(",", "", $1); lib = $1 }
      /ContractFloorLookup/ && !flo { gsub(",", "", $1); flo = $1 }
      /korva_lookup/ && !hdl { gsub(",", "", $1); hdl = $1 }
      END {
        printf "  %s: library %.0f, floor + cwd + sharing %.0f, handle %.0f per lookup\n",
               list, lib / m[1], flo / m[2], hdl / m[3]
      }'
    rm -f "$out"
  done
fi

# The handle beside the read-only stores a host would otherwise pick
# (tinycdb, LMDB, a plain binary search over a mapped sorted array), each
# holding the handle's own route text for every key; single thread, then
# 1, 4 and all cores; with valgrind, the instructions of one lookup of the
# handle and of tinycdb.
echo "== the handle beside tinycdb, LMDB and a plain binary search"
"$native/bin/korva_bench" --peers --rounds "$peer_rounds" --lookups "$peer_lookups" \
  --threads "$peer_threads" "${dirs[@]}"
if [ "$instructions" = 1 ] && command -v valgrind >/dev/null; then
  echo "== instructions per lookup, handle and tinycdb (callgrind, native)"
  for d in "${dirs[@]}"; do
    out=$native/callgrind.peers.out
    report=$(valgrind --tool=callgrind --callgrind-out-file="$out" \
      --toggle-collect=korva_lookup --toggle-collect='korva::bench::CdbFind*' \
      "$native/bin/korva_bench" --peers --rounds 1 --lookups 2000 "$d" 2>/dev/null)
    made=$(sed -n 's/.*lookups made: handle \([0-9]*\), tinycdb \([0-9]*\).*/\1 \2/p' <<<"$report")
    callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null | awk -v made="$made" -v list="$d" '
      BEGIN { split(made, m, " ") }
      /korva_lookup/ && !hdl { gsub(",", "", $1); hdl = $1 }
      /CdbFind/ && !cdb { gsub(",", "", $1); cdb = $1 }
      END { printf "  %s: handle %.0f, tinycdb %.0f per lookup\n", list, hdl / m[1], cdb / m[2] }'
    rm -f "$out"
  done
fi

if [ "$wine" = 1 ]; then
  [ -f "$win/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$win" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$win" -j"$(nproc)" --target korva_bench >/dev/null
  echo "== KORVA32.DLL under Wine"
  "$win/wine-run.sh" "$win/bin/korva_bench.exe" --rounds "$rounds" --lookups "$lookups" "${dirs[@]}"
fi


# korva adif on a log of 100,000 QSOs, every one a different callsign of
# the 100,000-callsign list (one in ten unknown to it), beside korva lookup -
# on the same callsigns (both make the same lookups), and korva adif on the
# same log with one callsign in every QSO (one lookup: the ADIF handling
# alone, reading, three passes and writing). Then both commands on a log of
# as many QSOs with 40 % distinct callsigns (the rest repeats, a few
# stations often, most once or twice), each distinct callsign looked up
# once, as a ratio to the all-distinct log's time. Best of three runs each,
# taking turns. Answers go to a file: under Wine every write to /dev/null
# costs a millisecond or more, which would swamp the lookups.
best_time() { # best-so-far command...; prints the better of the two times
  local best=$1 t0 t1 s
  shift
  t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1  # lookup - exits 1: some callsigns are not in the list
  t1=$EPOCHREALTIME
  s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  awk -v a="$s" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }'
}
# Runs a command with standard input from $1 and standard output to $2.
from_to() { sh -c 'in=$1 out=$2; shift 2; "$@" <"$in" >"$out"' from_to "$@"; }
adif_figure() { # label dir-as-the-program-sees-it path-prefix korva-command...
  local label=$1 dir=$2 prefix=$3
  shift 3
  local adif= lookup= alone= adif_rep= lookup_rep=
  for round in 1 2 3; do
    adif=$(best_time "$adif" "$@" adif --dir "$dir" "$prefix$adif_data/log.adi" \
      -o "$prefix$adif_data/out.adi")
    lookup=$(best_time "$lookup" from_to "$adif_data/calls.txt" "$adif_data/lookup.out" \
      "$@" lookup --dir "$dir" -)
    alone=$(best_time "$alone" "$@" adif --dir "$dir" "$prefix$adif_data/one-call.adi" \
      -o "$prefix$adif_data/out.adi")
    adif_rep=$(best_time "$adif_rep" "$@" adif --dir "$dir" "$prefix$adif_data/log-40.adi" \
      -o "$prefix$adif_data/out.adi")
    lookup_rep=$(best_time "$lookup_rep" from_to "$adif_data/calls-40.txt" \
      "$adif_data/lookup.out" "$@" lookup --dir "$dir" -)
  done
  awk -v l="$label" -v a="$adif" -v k="$lookup" -v o="$alone" -v n="$adif_qsos" 'BEGIN {
    printf "%s: korva adif %d QSOs %.2f s (%.0f QSOs/s) = %.2fx korva lookup - on the same callsigns (%.2f s); ADIF handling alone (one callsign) %.2f s = %.1f %% of the lookups\n",
           l, n, a, n / a, a / k, k, o, 100 * o / k }'
  awk -v l="$label" -v a="$adif" -v k="$lookup" -v ar="$adif_rep" -v kr="$lookup_rep" \
      -v n="$adif_qsos" -v d="$adif_distinct" 'BEGIN {
    printf "%s, %d distinct callsigns in %d QSOs: korva adif %.2f s (%.0f QSOs/s) = %.2fx the all-distinct log, %.2fx korva lookup - on the same callsigns; korva lookup - %.2f s (%.0f callsigns/s) = %.2fx the all-distinct callsigns\n",
           l, d, n, ar, n / ar, ar / a, ar / kr, kr, n / kr, kr / k }'
}

adif_qsos=100000
adif_distinct=40000
adif_data=$data/adif
if [ -f "$data/list-100000.txt" ]; then
  mkdir -p "$adif_data"
  [ -f "$adif_data/log.adi" ] ||
    python3 "$root/bench/make_adif_log.py" "$adif_qsos" "$data/list-100000.txt" \
      "$adif_data/log.adi" "$adif_data/calls.txt"
  [ -f "$adif_data/log-40.adi" ] ||
    python3 "$root/bench/make_adif_log.py" --distinct 0.4 "$adif_qsos" \
      "$data/list-100000.txt" "$adif_data/log-40.adi" "$adif_data/calls-40.txt"
  [ -f "$adif_data/one-call.adi" ] ||
    sed -E 's/<(call|CALL):[0-9]+>[^ ]+ /<\1:5>QA1AA /' "$adif_data/log.adi" >"$adif_data/one-call.adi"
  cmake --build "$native" -j"$(nproc)" --target korva_tool >/dev/null
  echo "== korva adif, natively"
  adif_figure native "$data/100000" "" "$native/bin/korva"
  if [ "$wine" = 1 ]; then
    cmake --build "$win" -j"$(nproc)" --target korva_tool >/dev/null
    echo "== korva.exe adif under Wine"
    # Its wineserver up first, so that no timed run includes its start.
    "$win/wine-run.sh" "$win/bin/korva.exe" --help >/dev/null 2>&1 || true
    adif_figure "korva.exe under Wine" "Z:$data/100000" "Z:" "$win/wine-run.sh" "$win/bin/korva.exe"
  fi
fi
