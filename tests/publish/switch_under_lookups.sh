#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korva pack replacing the data files under a host that looks callsigns up
# in a loop, then two packs at once, then (natively) packs killed at random
# moments. Every answer the host gets must belong wholly to one list, with
# no 301 or 302, and the directory must end as one pair and nothing else.
#
# Then the same switches under a host holding one list of the handle
# interface, reopened every 50 lookups: between reopens every answer must
# come from the issue the list opened, and every reopen must succeed.
#
# Usage: switch_under_lookups.sh KIND WORK SECONDS --host CMD... --list-host CMD...
#                                --korva CMD...
#   KIND     native, or wine (paths handed to the programs become Z: paths)
#   WORK     scratch directory, emptied first
#   SECONDS  how long the host looks up while lists are packed
set -u
kind=$1 work=$2 seconds=$3
shift 3
host=() list_host=() korva=()
target=
for arg in "$@"; do
  case "$arg" in
    --host) target=host ;;
    --list-host) target=list_host ;;
    --korva) target=korva ;;
    *) case "$target" in
         host) host+=("$arg") ;;
         list_host) list_host+=("$arg") ;;
         *) korva+=("$arg") ;;
       esac ;;
  esac
done

failed=0
fail() { failed=$((failed + 1)); echo "FAIL: $*" >&2; }
path_for() { if [ "$kind" = wine ]; then printf 'Z:%s' "$1"; else printf '%s' "$1"; fi; }

rm -rf "$work" && mkdir -p "$work/data" "$work/lists"
data=$work/data

# The lists switch_lookup_host knows: even issues list A, odd ones list B.
make_list() { # issue; echoes the file
  local issue=$1 file=$work/lists/$1.txt
  if [ ! -f "$file" ]; then
    {
      printf 'issue: %s\n' "$issue"
      if [ $((issue % 2)) -eq 0 ]; then
        printf 'label: list A\n'
        for i in $(seq 0 299); do printf 'QA%d ALPHA%d\n' "$i" "$i"; done
      else
        printf 'label: list B\n'
        for i in $(seq 0 599); do
          printf 'QA%d BRAVO%d\n' "$i" "$i"
          [ $((i % 2)) -eq 1 ] && printf 'QA%d @ NB%d\n' "$i" "$i"
        done
      fi
    } >"$file"
  fi
  echo "$file"
}

pack() { # issue [extra korva args]; returns korva's status
  local issue=$1
  shift
  "${korva[@]}" pack "$(path_for "$(make_list "$issue")")" -o "$(path_for "$data")" "$@" \
    >>"$work/pack.out" 2>>"$work/pack.err" </dev/null
}

# One pair and nothing else: the catalogue, the overlay it names and the
# packer's record of them.
expect_one_pair() { # what
  local issue names
  issue=$(head -c 20 "$data/KORMAN.REC" | cut -d, -f1)
  names=$(cd "$data" && ls | tr '\n' ' ')
  if [ "$names" != "KORMAN.PUB KORMAN.REC KV$issue.OVL " ]; then
    fail "$1: the directory holds '$names', not KORMAN.PUB, KORMAN.REC and KV$issue.OVL"
  fi
}

# Packs issue after issue while the host of process $1 runs; counts the
# packs and the failed ones, and keeps the host's exit status.
switch_issues_while() {
  local host_pid=$1
  packs=0 pack_failures=0
  while kill -0 "$host_pid" 2>/dev/null; do
    issue=$((issue + 1))
    if pack "$issue"; then packs=$((packs + 1)); else pack_failures=$((pack_failures + 1)); fi
  done
  wait "$host_pid"
  host_status=$?
}

# --- Switches under a looping host ------------------------------------------
issue=1000
pack "$issue" || fail "first pack"
"${host[@]}" "$(path_for "$data")" "$seconds" >"$work/host.out" 2>"$work/host.err" &
switch_issues_while "$!"
echo "switches under lookups: $packs packs, $pack_failures failed; host: $(cat "$work/host.out")"
[ "$host_status" -eq 0 ] || fail "host saw answers of no one list: $(head -5 "$work/host.err")"
[ "$pack_failures" -eq 0 ] || fail "$pack_failures packs failed: $(tail -3 "$work/pack.err")"
[ "$packs" -ge 2 ] || fail "only $packs packs in $seconds s"
expect_one_pair "after the switches"

# --- Switches under an open list -------------------------------------------
"${list_host[@]}" "$(path_for "$data")" "$seconds" >"$work/list.out" 2>"$work/list.err" &
switch_issues_while "$!"
echo "switches under an open list: $packs packs, $pack_failures failed; host: $(cat "$work/list.out")"
[ "$host_status" -eq 0 ] ||
  fail "the list answered outside its snapshot or did not reopen: $(head -5 "$work/list.err")"
[ "$pack_failures" -eq 0 ] || fail "$pack_failures packs under a list failed: $(tail -3 "$work/pack.err")"
[ "$packs" -ge 2 ] || fail "only $packs packs under a list in $seconds s"
expect_one_pair "after the switches under a list"

# --- Two packs at once -------------------------------------------------------
rounds=${KORVA_PUBLISH_ROUNDS:-10}
[ "$kind" = wine ] && rounds=$((rounds / 2))
for round in $(seq 1 "$rounds"); do
  first=$((issue + 1)) second=$((issue + 2))
  issue=$second
  pack "$first" & a=$!
  pack "$second" & b=$!
  wait "$a" || fail "round $round: the first of two packs at once failed: $(tail -2 "$work/pack.err")"
  wait "$b" || fail "round $round: the second of two packs at once failed: $(tail -2 "$work/pack.err")"
  "${korva[@]}" check "$(path_for "$data")" >"$work/check.out" 2>&1 </dev/null ||
    fail "round $round: korva check: $(tail -3 "$work/check.out")"
  expect_one_pair "round $round of two packs at once"
done
echo "two packs at once: $rounds rounds"

# --- Killed at random moments (natively: kill -9 reaches the packer itself) --
if [ "$kind" = native ]; then
  big=$work/lists/big.txt
  for kills in $(seq 1 "${KORVA_PUBLISH_KILLS:-20}"); do
    issue=$((issue + 1))
    {
      printf 'issue: %s\nlabel: list %s\n' "$issue" "$([ $((issue % 2)) -eq 0 ] && echo A || echo B)"
      if [ $((issue % 2)) -eq 0 ]; then
        for i in $(seq 0 299); do printf 'QA%d ALPHA%d\n' "$i" "$i"; done
      else
        for i in $(seq 0 599); do printf 'QA%d BRAVO%d\n' "$i" "$i"; [ $((i % 2)) -eq 1 ] && printf 'QA%d @ NB%d\n' "$i" "$i"; done
      fi
      # Enough further callsigns that the pack takes a while to be killed in.
      seq 1 20000 | sed 's/^/QZ/; s/$/ FILLER/'
    } >"$big"
    "${korva[@]}" pack "$big" -o "$data" >/dev/null 2>&1 &
    victim=$!
    sleep "0.0$((RANDOM % 10))$((RANDOM % 10))"
    kill -9 "$victim" 2>/dev/null
    wait "$victim" 2>/dev/null
    # Whatever it left answers as one list, in the host's terms.
    "${host[@]}" "$data" 0.05 >"$work/host.out" 2>"$work/host.err"
    if grep -q "mixed [1-9]\|301 [1-9]\|302 [1-9]" "$work/host.out"; then
      fail "after a pack killed (round $kills): $(cat "$work/host.out") $(head -3 "$work/host.err")"
    fi
  done
  issue=$((issue + 1))
  pack "$issue" || fail "the pack after the killed ones: $(tail -3 "$work/pack.err")"
  expect_one_pair "after the killed packs and one more"
  echo "killed packs: ${KORVA_PUBLISH_KILLS:-20}"
fi

if [ "$failed" -gt 0 ]; then
  echo "switch_under_lookups: $failed failures" >&2
  exit 1
fi
echo "switch_under_lookups: passed"
