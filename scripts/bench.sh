#!/usr/bin/env bash
# Builds the benchmark natively (build-hard) and for Windows (build-hard-win)
# and runs it on packed lists of 1,000, 100,000 and 1,000,000 fictional
# callsigns: the native library and KORVA32.DLL under Wine, each beside the
# floor of the same file operations, and natively SQLite point lookups.
#
#   scripts/bench.sh [--sizes "1000 100000 1000000"] [--rounds R]
#                    [--lookups K] [--native-only]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sizes="1000 100000 1000000"
rounds=7
lookups=2000
wine=1
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --lookups) lookups=$2; shift ;;
    --native-only) wine=0 ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
  shift
done

native=$root/build-hard
win=$root/build-hard-win
data=$native/bench-data
[ -f "$native/CMakeCache.txt" ] || cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j"$(nproc)" --target korva_bench >/dev/null

# The lists: the packer's fictional callsigns and invented routes, packed
# by the packer, which is timed beside sort on the way.
mkdir -p "$data"
dirs=()
for n in $sizes; do
  [ -f "$data/$n/KORMAN.REC" ] || "$native/bin/korva_bench" --pack "$n" "$data"
  dirs+=("$data/$n")
done

echo "== native"
"$native/bin/korva_bench" --rounds "$rounds" --lookups "$lookups" "${dirs[@]}"

if [ "$wine" = 1 ]; then
  [ -f "$win/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$win" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$win" -j"$(nproc)" --target korva_bench >/dev/null
  echo "== KORVA32.DLL under Wine"
  "$win/wine-run.sh" "$win/bin/korva_bench.exe" --rounds "$rounds" --lookups "$lookups" "${dirs[@]}"
fi

