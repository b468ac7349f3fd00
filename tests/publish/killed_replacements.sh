#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korva pack --replace-same-issue killed with kill -9 at random moments,
# again and again in one directory, so that kills land in the replacement's
# own steps and in the clean-up of what the previous kill left. After each
# kill a copy of the directory gets one plain pack of list A, not killed:
# it must either find list A there (and answer as list A) or refuse because
# list B is whole there (and answer as list B). A mixed pair that outlives
# a clean-up, or a lost overlay, fails the round.
#
# Usage: killed_replacements.sh KIND WORK ROUNDS --korva CMD...
#   KIND    native, or wine (paths handed to korva become Z: paths)
#   ROUNDS  how many packs to kill
# Prints how many kills left the replacement's stated moment (a new overlay
# under the old catalogue) for the next pack to repair.
set -u
kind=$1 work=$2 rounds=$3
shift 3
[ "${1:-}" = --korva ] && shift
korva=("$@")
failed=0
fail() { failed=$((failed + 1)); echo "FAIL: $*" >&2; }
path_for() { if [ "$kind" = wine ]; then printf 'Z:%s' "$1"; else printf '%s' "$1"; fi; }

rm -rf "$work" && mkdir -p "$work"
# Two lists of one issue with other routes; enough callsigns that a pack
# takes a while to be killed in.
make_list() { # word label file
  {
    printf 'issue: 50\nlabel: list %s\n' "$2"
    seq 1 30000 | sed "s/^/QA/; s/\$/ $1/"
  } >"$3"
}
make_list ALPHA A "$work/a.txt"
make_list BRAVO B "$work/b.txt"
calls="QA1 QA777 QA15000 QA29999"
pack() { # list dir [options]
  local list=$1 dir=$2
  shift 2
  "${korva[@]}" pack "$(path_for "$list")" -o "$(path_for "$dir")" "$@" </dev/null
}
answers() { # dir
  "${korva[@]}" lookup --dir "$(path_for "$1")" $calls </dev/null 2>&1 | tr -d '\r'
}
pack "$work/a.txt" "$work/ref-a" >/dev/null 2>&1 && pack "$work/b.txt" "$work/ref-b" >/dev/null 2>&1 ||
  { echo "killed_replacements: lists not packed" >&2; exit 1; }
as_a=$(answers "$work/ref-a") as_b=$(answers "$work/ref-b")
[ "$as_a" != "$as_b" ] || { echo "killed_replacements: the lists answer alike" >&2; exit 1; }

# How long a pack that finds its list in place takes, and one that
# replaces it (the fastest of three each): the kills are spread over the
# difference, where the file steps are, and a little either side.
data=$work/data
pack "$work/a.txt" "$data" >/dev/null 2>&1
ms_of() { # command...; echoes how long it took in ms
  local start
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}
least() { local m=$1; shift; for v in "$@"; do [ "$v" -lt "$m" ] && m=$v; done; echo "$m"; }
unchanged_ms=() replace_ms=()
for k in 1 2 3; do
  unchanged_ms+=("$(ms_of pack "$work/a.txt" "$data")")
  replace_ms+=("$(ms_of pack "$work/b.txt" "$data" --replace-same-issue)")
  pack "$work/a.txt" "$data" --replace-same-issue >/dev/null 2>&1
done
from_ms=$(least "${unchanged_ms[@]}") to_ms=$(least "${replace_ms[@]}")
from_ms=$((from_ms > 5 ? from_ms - 5 : 0)) span_ms=$((to_ms - from_ms + 10))
[ "$span_ms" -gt 0 ] || span_ms=10

mixed=0
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then list=$work/a.txt; else list=$work/b.txt; fi
  # Started directly, so that the kill reaches korva itself.
  "${korva[@]}" pack "$(path_for "$list")" -o "$(path_for "$data")" --replace-same-issue \
    </dev/null >/dev/null 2>&1 &
  victim=$!
  delay=$((RANDOM * 32768 + RANDOM))
  delay=$((from_ms + delay % span_ms))
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  kill -9 "$victim" 2>/dev/null
  wait "$victim" 2>/dev/null
  now=$(answers "$data")
  [ "$now" != "$as_a" ] && [ "$now" != "$as_b" ] && mixed=$((mixed + 1))

  copy=$work/copy
  rm -rf "$copy" && cp -r "$data" "$copy"
  pack "$work/a.txt" "$copy" >"$work/out" 2>"$work/err"
  status=$?
  after=$(answers "$copy")
  if [ "$status" -eq 0 ]; then
    [ "$after" = "$as_a" ] || fail "round $round: packed list A, but it answers otherwise: $after"
  elif grep -q "already in" "$work/err"; then
    [ "$after" = "$as_b" ] ||
      fail "round $round: list A refused, but list B is not whole there: $after"
  else
    fail "round $round: the plain pack failed: $(tr -d '\r' <"$work/err" | tail -3)"
  fi
  names=$(cd "$copy" && ls | grep -v '^KORMAN.LCK$' | tr '\n' ' ')
  [ "$names" = "KORMAN.PUB KORMAN.REC KV50.OVL " ] ||
    fail "round $round: the directory holds '$names' after a plain pack"
done
echo "killed replacements ($kind): $rounds rounds, $mixed left a new overlay under the old" \
     "catalogue for the next pack to repair, $failed failed (kills $from_ms to" \
     "$((from_ms + span_ms)) ms after the start)"
[ "$failed" -eq 0 ]
