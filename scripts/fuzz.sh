#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer harnesses (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs them.
#
#   scripts/fuzz.sh                 brief: the committed regression inputs,
#                                   then each harness for a bounded number
#                                   of runs from the seed corpus
#   scripts/fuzz.sh --long [SECS]   each harness for SECS seconds (default
#                                   3600), all at once, forked over the
#                                   machine's cores
#   scripts/fuzz.sh --runs N        brief, with N runs per harness
#
# The brief form exits non-zero on the first finding. Findings of the long
# form are kept in build/fuzz/findings/<harness>/; a crash that is fixed
# goes into fuzz/regressions/<harness>/ so that every brief run replays it.
# KORVA_BUILD_ROOT=DIR builds under DIR instead of build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
builds=${KORVA_BUILD_ROOT:-build}
case "$builds" in /*) ;; *) builds=$root/$builds ;; esac
build=$builds/fuzz
harnesses=(catalogue_fuzzer overlay_fuzzer lookup_fuzzer list_fuzzer adif_fuzzer harvest_fuzzer
           release_fuzzer)

mode=brief
runs=30000
seconds=3600
while [ $# -gt 0 ]; do
  case "$1" in
    --long) mode=long; if [ $# -gt 1 ] && [[ $2 =~ ^[0-9]+$ ]]; then seconds=$2; shift; fi ;;
    --runs) runs=$2; shift ;;
    -h|--help) sed -n '3,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "fuzz.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
  shift
done

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ not found; scripts/setup.sh installs it" >&2
  exit 2
fi

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKORVA_FUZZ=ON \
    -DKORVA_BUILD_TESTS=OFF -DKORVA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
else
  # An existing build learns of harnesses added since it was configured.
  cmake "$build" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target "${harnesses[@]}" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
common=(-dict="$root/fuzz/korva.dict" -max_len=65536 -timeout=10
        -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1)

for h in "${harnesses[@]}"; do
  # Every committed regression input, replayed as it is.
  regressions=("$root"/fuzz/regressions/"$h"/*)
  if [ -e "${regressions[0]}" ]; then
    "$build/bin/$h" "${common[@]}" "${regressions[@]}" >"$build/$h.regressions.log" 2>&1 ||
      { cat "$build/$h.regressions.log" >&2; echo "fuzz.sh: $h fails a regression input" >&2; exit 1; }
  fi
done

# The list harness reads the lookup harness's inputs, and starts from its
# seeds.
seeds_of() { if [ "$1" = list_fuzzer ]; then echo lookup_fuzzer; else echo "$1"; fi; }

run_one() {
  local h=$1; shift
  local corpus=$build/corpus/$h findings=$build/findings/$h
  mkdir -p "$corpus" "$findings"
  "$build/bin/$h" "${common[@]}" -artifact_prefix="$findings/" "$@" \
    "$corpus" "$root/fuzz/seeds/$(seeds_of "$h")"
}

if [ "$mode" = brief ]; then
  for h in "${harnesses[@]}"; do
    if ! run_one "$h" -runs="$runs" >"$build/$h.log" 2>&1; then
      tail -40 "$build/$h.log" >&2
      echo "fuzz.sh: $h found a problem; the input is in $build/findings/$h/" >&2
      exit 1
    fi
    echo "fuzz.sh: $h: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/$h.log" | grep -o '[0-9]*$') runs, no finding"
  done
  exit 0
fi

# Long: all harnesses at once, each forked over a share of the cores, going
# on after a finding so that one crash does not stop the search.
jobs=$(( $(nproc) / ${#harnesses[@]} )); [ "$jobs" -ge 1 ] || jobs=1
pids=()
for h in "${harnesses[@]}"; do
  run_one "$h" -max_total_time="$seconds" -fork="$jobs" -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 >"$build/$h.long.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!harnesses[@]}"; do
  wait "${pids[$i]}" || status=1
  h=${harnesses[$i]}
  execs=$(grep -o 'exec/s: [0-9]*\|#[0-9]*' "$build/$h.long.log" | grep -o '^#[0-9]*' | tail -1)
  found=$(ls "$build/findings/$h" 2>/dev/null | wc -l)
  echo "fuzz.sh: $h: ${execs:-#?} inputs, $found findings in $build/findings/$h/"
  [ "$found" -eq 0 ] || status=1
done
exit $status
