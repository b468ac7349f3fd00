#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Several programs looking up at the same moment in one data directory:
# PROCESSES copies of the host, each looking up COUNT times through the
# exports, started together. Prints the 301 and 302 answers summed over
# all of them and fails unless there are none (and no wrong answer).
#
# Usage: concurrent_lookups.sh KIND WORK PROCESSES COUNT HOST...
#   KIND  native, or wine (the directory handed to the host becomes a Z: path)
#   WORK  scratch directory, emptied first
#   HOST  the command that runs concurrent_lookup_host (with its emulator)
set -u
if [ $# -lt 5 ]; then
  sed -n '3,11p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
kind=$1 work=$2 processes=$3 count=$4
shift 4
host=("$@")
path_for() { if [ "$kind" = wine ]; then printf 'Z:%s' "$1"; else printf '%s' "$1"; fi; }

rm -rf "$work" && mkdir -p "$work/data" "$work/out"
"${host[@]}" make "$(path_for "$work/data")" || exit 2

pids=()
for i in $(seq 1 "$processes"); do
  "${host[@]}" look "$(path_for "$work/data")" "$count" >"$work/out/$i.txt" 2>"$work/out/$i.err" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

lookups=0 no_database=0 bad_overlay=0 wrong=0
for i in $(seq 1 "$processes"); do
  read -r _ l _ a _ b _ w < <(tr -d '\r' <"$work/out/$i.txt") || { echo "process $i printed nothing:" >&2; cat "$work/out/$i.err" >&2; status=1; continue; }
  lookups=$((lookups + l)) no_database=$((no_database + a)) bad_overlay=$((bad_overlay + b)) wrong=$((wrong + w))
  head -c 400 "$work/out/$i.err" >&2
done
echo "$processes processes: lookups $lookups, 301 $no_database, 302 $bad_overlay, wrong $wrong"
[ "$status" -eq 0 ] && [ "$no_database" -eq 0 ] && [ "$bad_overlay" -eq 0 ] && [ "$wrong" -eq 0 ]
