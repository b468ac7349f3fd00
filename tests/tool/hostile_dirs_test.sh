#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every command of the korva tool that reads a data directory on hostile data directories: a catalogue
# or overlay that is a FIFO, a directory, a link to /dev/zero, a sparse
# file of gigabytes, truncated, or with counts far beyond the file; and
# korva pack and korva adif --in-place beside planted links, stray files
# and leftovers. Each
# run must end with its exit status and message, never a crash, and in
# small memory (measured with GNU time; a run that does not end within a
# minute is stopped and counted as a failure, not timed).
#
# Usage: hostile_dirs_test.sh KIND SOURCE_DIR WORK_DIR --fixture CMD... --korva CMD...
#   (the arguments of cli_test.sh)
set -u
. "$(dirname "$0")/tool_test_prelude.sh"
# The most a run may take, in KiB of resident memory (the Windows build
# under Wine carries Wine's own pages).
if [ "$kind" = wine ]; then most_kib=300000; else most_kib=100000; fi

good="$work/good"
mkdir -p "$good"
"${fixture[@]}" "$(path_for "$src/fixtures/good.txt")" "$(path_for "$good")" >/dev/null ||
  { echo "hostile_dirs_test: fixture not written" >&2; exit 1; }
cp "$src/fixtures/log.adi" "$work/log.adi"
# One callsign in a list of character base 33: its zero bytes read as "!".
printf 'charbase 33\nissue 7\nlabel cb\nQAB|=|X\n' >"$work/cb.txt"

# A directory of the good list with one change made by a shell command
# run inside it.
hostile() { # name command
  local dir="$work/$1"
  rm -rf "$dir" && cp -r "$good" "$dir"
  (cd "$dir" && eval "$2")
  echo "$dir"
}

# Runs one command under GNU time and a one-minute guard; sets rc, err, kib.
measure() {
  measure_once "$@"
  # korva pack never ends with status 1. Once in a few hundred full test
  # runs on a loaded machine, Wine has ended a korva.exe pack with status 1
  # and no message (its debug output is off); such a run is reported and
  # made again, so that a fault of the tool (any other status, a message,
  # or the same end twice) still fails.
  if [ "$kind" = wine ] && [ "$1" = pack ] && [ "$rc" = 1 ] && [ -z "$err" ]; then
    echo "note: Wine ended korva $* with status 1 and no message ($(tr -d '\r' <"$work/time" | tr '\n' ' ')); run again" >&2
    measure_once "$@"
  fi
}
measure_once() {
  timeout -s KILL 60 /usr/bin/time -f '%M' -o "$work/time" "${korva[@]}" "$@" \
    >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  err=$(tr -d '\r' <"$work/err")
  kib=$(tail -1 "$work/time" 2>/dev/null)
  case "$kib" in ''|*[!0-9]*) kib=0 ;; esac
}

# name | shell command in the directory | callsign | lookup adif check dump unpack
# exit statuses | what the message of each exit status 2 holds
while IFS='|' read -r name setup call statuses message; do
  [ -z "$name" ] && continue
  # A FIFO is nothing a Windows program meets; under Wine its opens are
  # left to Wine's own handling of one.
  case "$name" in *-fifo) [ "$kind" = wine ] && continue ;; esac
  dir=$(hostile "$name" "$setup")
  d=$(path_for "$dir")
  read -r want_lookup want_adif want_check want_dump want_unpack <<<"$statuses"
  for command in lookup adif check dump unpack; do
    case $command in
      lookup) measure lookup --dir "$d" "$call"; want=$want_lookup ;;
      adif) rm -f "$work/out.adi"
            measure adif --dir "$d" "$(path_for "$work/log.adi")" -o "$(path_for "$work/out.adi")"
            want=$want_adif ;;
      check) measure check "$d"; want=$want_check ;;
      dump) measure dump "$d"; want=$want_dump ;;
      unpack) measure unpack "$d"; want=$want_unpack ;;
    esac
    what="$command on $name"
    if [ "$rc" = "$want" ]; then pass; else fail "$what: exit status $rc, wanted $want" "$err"; fi
    if [ "$kib" -gt 0 ] && [ "$kib" -le "$most_kib" ]; then pass; else
      fail "$what: $kib KiB of memory (at most $most_kib)"; fi
    if [ "$rc" = 2 ]; then
      case "$err" in *"$message"*) pass ;; *) fail "$what: message lacks '$message'" "$err" ;; esac
    fi
  done
done <<'TABLE'
catalogue-fifo|rm KORMAN.REC && mkfifo KORMAN.REC|K1ABC|2 2 2 2 2|KORMAN.REC
catalogue-directory|rm KORMAN.REC && mkdir KORMAN.REC|K1ABC|2 2 2 2 2|KORMAN.REC
catalogue-dev-zero|rm KORMAN.REC && ln -s /dev/zero KORMAN.REC|K1ABC|2 2 2 2 2|KORMAN.REC
catalogue-sparse-4g|truncate -s 4G KORMAN.REC|K1ABC|2 2 2 2 2|KORMAN.REC
catalogue-truncated|head -c 39 KORMAN.REC >c && mv c KORMAN.REC|K1ABC|2 2 2 2 2|KORMAN.REC
overlay-fifo|rm KV7.OVL && mkfifo KV7.OVL|K1ABC|2 2 2 2 2|KV7.OVL
overlay-directory|rm KV7.OVL && mkdir KV7.OVL|K1ABC|2 2 2 2 2|KV7.OVL
overlay-dev-zero|rm KV7.OVL && ln -s /dev/zero KV7.OVL|K1ABC|2 2 2 2 2|KV7.OVL
overlay-sparse-4g|truncate -s 4G KV7.OVL|K1ABC|0 0 0 0 0|
overlay-truncated|head -c 300 KV7.OVL >o && mv o KV7.OVL|K1ABC|1 0 2 2 1|index entries
huge-entry-count|sed -i 's/,0,9,7,50,0/,0,2000000000,7,50,0/' KORMAN.REC|K1ABC|1 0 2 2 1|index entries
sparse-4g-huge-count|truncate -s 4G KV7.OVL && sed -i 's/,0,9,7,50,0/,0,2000000000,7,50,0/' KORMAN.REC|K1ABC|2 2 2 2 2|index entries
wrapping-answer-bound|rm -f KV7.OVL KORMAN.REC && "${fixture[@]}" "$(path_for "$work/cb.txt")" "$(path_for "$PWD")" >/dev/null && truncate -s 872415206 KV7.OVL && sed -i 's/,0,1,/,0,20000,/' KORMAN.REC|!!!!!!!!!!!!!!!!|0 0 2 0 1|out of order
TABLE

# korva pack and korva adif --in-place in a directory a pack wrote, with a
# link, a stray file or a leftover planted by a careless or hostile user.
# Route lists of issue 7: b has the same size as a, with other routes.
printf 'issue: 7\nlabel: A\nQA1AA QA9MGR\nQA1BB QB2MGR BURO\nQA2CC Direct only\n' >"$work/a.txt"
printf 'issue: 7\nlabel: A\nQA1AA QA9MGS\nQA1BB QB2MGS BURO\nQA2CC Direct ONLY\n' >"$work/b.txt"
printf 'issue: 8\nlabel: M\303\244rz\nQA1AA QA9MGR\n' >"$work/label.txt"
printf 'a user%ss notes\n' "'" >"$work/users.ref"
packed="$work/packed" b_packed="$work/b-packed"
rm -rf "$packed" "$b_packed"
"${korva[@]}" pack "$(path_for "$work/a.txt")" -o "$(path_for "$packed")" >/dev/null 2>&1 &&
  "${korva[@]}" pack "$(path_for "$work/b.txt")" -o "$(path_for "$b_packed")" >/dev/null 2>&1 ||
  { echo "hostile_dirs_test: lists not packed" >&2; exit 1; }
# A temporary file of korva adif whose process is gone, and one of a live
# process (this shell's; natively only), named as the tool names them.
host=$(hostname | tr -cd 'A-Za-z0-9' | cut -c1-32)
if [ "$kind" = wine ]; then
  host=$(printf '%s' "$host" | tr 'a-z' 'A-Z' | cut -c1-15)
  dead_temp="log.adi.korva-$host-999999-0123456789abcdef.tmp" live_temp=
else
  dead_temp=".log.adi.korva-$host-999999-abcdef" live_temp=".log.adi.korva-$host-$$-ghijkl"
fi
A=$(path_for "$work/a.txt") L=$(path_for "$work/label.txt")
plant_temporaries() {
  echo left >"$dead_temp"
  if [ -n "$live_temp" ]; then echo live >"$live_temp"; fi
}
temporaries_sorted() { # the dead one removed, the live one kept
  [ ! -e "$dead_temp" ] && { [ -z "$live_temp" ] || [ -e "$live_temp" ]; }
}
# name | shell command in the directory | korva's arguments (D: the
# directory) | exit status | what its message holds | a check run in the
# directory afterwards
while IFS='|' read -r name setup arguments want message check; do
  [ -z "$name" ] && continue
  dir="$work/$name"
  rm -rf "$dir" && cp -r "$packed" "$dir"
  cp "$work/users.ref" "$work/users.txt"
  rm -f "$work/nowhere.txt"
  (cd "$dir" && eval "$setup")
  D=$(path_for "$dir")
  eval "measure $arguments"
  what="$name (korva $arguments)"
  if [ "$rc" = "$want" ]; then pass; else fail "$what: exit status $rc, wanted $want" "$err"; fi
  if [ "$kib" -gt 0 ] && [ "$kib" -le "$most_kib" ]; then pass; else
    fail "$what: $kib KiB of memory (at most $most_kib)"; fi
  if [ -n "$message" ]; then
    case "$err" in *"$message"*) pass ;; *) fail "$what: message lacks '$message'" "$err" ;; esac
  fi
  if [ -n "$check" ]; then
    if (cd "$dir" && eval "$check"); then pass; else fail "$what: afterwards, $check" "$err"; fi
  fi
done <<'TABLE'
lock-link-to-file|ln -s "$work/users.txt" KORMAN.LCK|pack "$A" -o "$D"|2|KORMAN.LCK|cmp -s "$work/users.txt" "$work/users.ref" && [ -L KORMAN.LCK ]
lock-link-to-nothing|ln -s "$work/nowhere.txt" KORMAN.LCK|pack "$A" -o "$D"|2|KORMAN.LCK|[ ! -e "$work/nowhere.txt" ] && [ -L KORMAN.LCK ]
lock-with-data|cp "$work/users.ref" KORMAN.LCK|pack "$A" -o "$D"|2|KORMAN.LCK|cmp -s KORMAN.LCK "$work/users.ref"
stray-overlay-sparse-3g|truncate -s 3G KV5.OVL|pack "$A" -o "$D"|0||[ -e KV5.OVL ]
stray-record-sparse-3g|truncate -s 3G KORMAN.PUB|pack "$A" -o "$D"|0||
stray-catalogue-sparse-3g|truncate -s 3G KORMAN.REC|pack "$A" -o "$D"|2|KORMAN.REC: cannot be read|
overlay-sparse-3g|truncate -s 3G KV7.OVL|pack "$A" -o "$D"|2|KV7.OVL: issue 7 is already in|
overlay-renamed-in-same-size-and-time|rm -f K* && "${korva[@]}" pack "$A" -o "$(path_for "$PWD")" >/dev/null && cp "$b_packed/KV7.OVL" new && touch -r KV7.OVL new && mv new KV7.OVL|pack "$A" -o "$D"|2|KV7.OVL: issue 7 is already in|
replacement-killed-between-renames|cp KORMAN.REC KORMAN.REC.korva-0123456789ab.bak && cp KV7.OVL KV7.OVL.korva-0123456789ab.bak && cp "$b_packed/KV7.OVL" KV7.OVL|pack "$A" -o "$D"|0|put back KV7.OVL|cmp -s KV7.OVL "$packed/KV7.OVL" && [ "$(ls | tr '\n' ' ')" = "KORMAN.PUB KORMAN.REC KV7.OVL " ]
earlier-replacement-killed-between-renames|cp "$b_packed/KORMAN.REC" KORMAN.REC.korva-0123456789ab.tmp && cp KV7.OVL KV7.OVL.korva-0123456789ab.bak && cp "$b_packed/KV7.OVL" KV7.OVL|pack "$A" -o "$D"|0|put back KV7.OVL|cmp -s KV7.OVL "$packed/KV7.OVL"
replacement-leftovers-unreadable|truncate -s 2M KORMAN.REC.korva-0123456789ab.bak && cp KV7.OVL KV7.OVL.korva-0123456789ab.bak && cp "$b_packed/KV7.OVL" KV7.OVL|pack "$A" -o "$D"|2|cannot be undone|cmp -s KV7.OVL.korva-0123456789ab.bak "$packed/KV7.OVL" && cmp -s KV7.OVL "$b_packed/KV7.OVL"
overlay-copy-alone|cp KV7.OVL KV7.OVL.korva-0123456789ab.bak && cp "$b_packed/KV7.OVL" KV7.OVL|pack "$A" -o "$D"|2|kept KV7.OVL.korva-0123456789ab.bak|cmp -s KV7.OVL.korva-0123456789ab.bak "$packed/KV7.OVL"
label-in-utf8|:|pack "$L" -o "$D"|2|(U+00E4)|cmp -s KORMAN.REC "$packed/KORMAN.REC"
adif-in-place-link|cp "$work/log.adi" real.adi && ln -s "$PWD/real.adi" link.adi|adif --dir "$D" --in-place "$D/link.adi"|0||[ -L link.adi ] && [ -s real.adi ]
adif-abandoned-temporary|cp "$work/log.adi" log.adi && plant_temporaries|adif --dir "$D" --in-place "$D/log.adi"|0||temporaries_sorted
TABLE

echo "hostile directories ($kind): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
