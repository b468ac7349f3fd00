#!/usr/bin/env bash
# Every command of the korva tool that reads a data directory on hostile data directories: a catalogue
# or overlay that is a FIFO, a directory, a link to /dev/zero, a sparse
# file of gigabytes, truncated, or with counts far beyond the file. Each
# run must end with its exit status and message, never a crash, and in
# small memory (measured with GNU time; a run that does not end within a
# minute is stopped and counted as a failure, not timed).
#
# Usage: hostile_dirs_test.sh KIND SOURCE_DIR WORK_DIR --fixture CMD... --korva CMD...
#   (the arguments of cli_test.sh)
# SPDX-License-Identifier: MIT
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

echo "hostile directories ($kind): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
