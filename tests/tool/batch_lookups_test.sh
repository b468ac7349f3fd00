#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korva lookup and korva adif on runs that name callsigns more than once,
# and under a publisher that replaces the data files while they run.
#
# Usage: batch_lookups_test.sh KIND SOURCE_DIR WORK_DIR --fixture CMD... --korva CMD...
#   (the arguments of cli_test.sh)
#
#  - A run that repeats callsigns prints exactly what one run per callsign
#    prints, in every output mode, through a list and through the exports.
#  - Standard input is answered line by line; a list packed into the
#    directory half way through a run: through a list every answer of the
#    run comes from the old files, repeats included; through the exports
#    every answer after the publish comes from the new files, repeats
#    included, and a warning says from which callsign on.
#  - korva adif while a list is packed into the directory: every route of
#    the log from one list.
#  - Natively: a million distinct callsigns through one run in bounded
#    memory.
set -u
. "$(dirname "$0")/tool_test_prelude.sh"

# --- Repeats print what single runs print -----------------------------------
good=$work/good
mkdir -p "$good"
"${fixture[@]}" "$(path_for "$src/fixtures/good.txt")" "$(path_for "$good")" >/dev/null ||
  fail "fixture good not written"
gooddir=$(path_for "$good")

# The output of one run per callsign, joined as one run joins answers: a
# blank line between text answers, nothing between --json or --raw ones.
singles() { # file way mode-words callsigns...
  local file=$1 way=$2 mode=$3 first=1 call
  shift 3
  : >"$file"
  for call in "$@"; do
    if [ "$first" = 0 ] && [ -z "$mode" -o "$mode" = --full ]; then printf '\n' >>"$file"; fi
    first=0
    # shellcheck disable=SC2086
    "${korva[@]}" lookup $way $mode --dir "$gooddir" "$call" 2>/dev/null </dev/null |
      tr -d '\r' >>"$file"
  done
}
calls=(K2AA NOPE k2aa K2AA ' K2AA' NOPE K8DASH K2AA K8DASH)
for way in "" --exports; do
  for mode in "" --full --json "--json --full" --raw; do
    what="lookup ${way:+$way }${mode:-brief} with repeats"
    singles "$work/singles" "$way" "$mode" "${calls[@]}"
    # shellcheck disable=SC2086
    "${korva[@]}" lookup $way $mode --dir "$gooddir" "${calls[@]}" 2>"$work/err" </dev/null |
      tr -d '\r' >"$work/repeats"
    rc=${PIPESTATUS[0]}
    if cmp -s "$work/singles" "$work/repeats"; then pass; else
      fail "$what: differs from one run per callsign" "$(diff "$work/singles" "$work/repeats")"; fi
    if [ "$rc" -eq 1 ]; then pass; else fail "$what: exit status $rc, wanted 1" "$(cat "$work/err")"; fi
  done
done

# Empty callsigns are counted where they stand, repeats and standard input
# included; a second "-" reads nothing more.
"${korva[@]}" lookup --dir "$gooddir" K3BB - K3BB '  ' - '  ' <<<$'K2AA\n\nnope\r\nK3BB' \
  >"$work/mixed" 2>"$work/mixed.err"
rc=$?
"${korva[@]}" lookup --dir "$gooddir" K3BB K2AA nope K3BB K3BB '  ' '  ' </dev/null \
  >"$work/mixed.expected" 2>"$work/mixed.expected.err"
if cmp -s "$work/mixed" "$work/mixed.expected"; then pass; else
  fail "lookup with arguments and standard input" "$(diff "$work/mixed" "$work/mixed.expected")"; fi
err=$(tr -d '\r' <"$work/mixed.err")
if [ "$rc" -eq 2 ] && [ "$err" = "korva lookup: argument 6: empty callsign
korva lookup: argument 7: empty callsign" ]; then pass; else
  fail "lookup with arguments and standard input: status $rc" "$err"; fi

# A write that fails (a full disk) is an error, not a silent loss.
if [ "$kind" = native ] && [ -w /dev/full ]; then
  for way in "" --line-buffered; do
    "${korva[@]}" lookup $way --dir "$gooddir" K1ABC K2AA </dev/null >/dev/full 2>"$work/full.err"
    rc=$?
    if [ "$rc" -eq 2 ] && grep -q "standard output: write failed" "$work/full.err"; then pass; else
      fail "lookup ${way:-buffered} onto a full disk: status $rc" "$(cat "$work/full.err")"; fi
  done
fi

# --- A publish during a run -------------------------------------------------
# Two lists of the same callsigns: issue 100 routes QAn to ALPHAn, issue
# 101 to BRAVOn.
make_list() { # file issue word count
  {
    printf 'issue: %s\nlabel: list %s\n' "$2" "$3"
    awk -v w="$3" -v n="$4" 'BEGIN { for (i = 0; i < n; i++) printf "QA%d %s%d\n", i, w, i % 1000 }'
  } >"$1"
}
make_list "$work/a.txt" 100 ALPHA 20000
make_list "$work/b.txt" 101 BRAVO 20000
pack_into() { # list data-dir
  "${korva[@]}" pack "$(path_for "$1")" -o "$(path_for "$2")" >>"$work/pack.out" 2>&1 </dev/null ||
    fail "pack $1 into $2" "$(tail -3 "$work/pack.out")"
}
wait_for() { # file text: waits up to 120 s for the text to appear in the file
  local tries=0
  until grep -q "$2" "$1" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -gt 1200 ] && return 1
    sleep 0.1
  done
}

for way in "" --exports; do
  what="lookup -${way:+ $way}: a list packed during the run"
  data=$work/snapshot${way:+-exports}
  pack_into "$work/a.txt" "$data"
  rm -f "$work/fifo" && mkfifo "$work/fifo"
  # shellcheck disable=SC2086
  "${korva[@]}" lookup $way --dir "$(path_for "$data")" - <"$work/fifo" >"$work/snap.out" \
    2>"$work/snap.err" &
  pid=$!
  exec 3>"$work/fifo"
  printf 'QA1\nQA2\n' >&3
  # The first answers arrive while standard input is still open.
  if wait_for "$work/snap.out" ALPHA2; then pass; else fail "$what: no answer before the end of input"; fi
  pack_into "$work/b.txt" "$data"
  printf 'QA1\nQA3\nQA2\nQA4\n' >&3
  exec 3>&-
  wait "$pid"
  rc=$?
  routes=$(tr -d '\r' <"$work/snap.out" | grep -v '^Korva' | grep . | tr '\n' ' ')
  err=$(tr -d '\r' <"$work/snap.err")
  if [ -z "$way" ]; then
    wanted="ALPHA1 ALPHA2 ALPHA1 ALPHA3 ALPHA2 ALPHA4 " wanted_err=""
  else
    wanted="ALPHA1 ALPHA2 BRAVO1 BRAVO3 BRAVO2 BRAVO4 "
    wanted_err="korva lookup: warning: the data files were replaced during the run; the answers from callsign 3 (QA1) on come from the new files"
  fi
  if [ "$rc" -eq 0 ] && [ "$routes" = "$wanted" ]; then pass; else
    fail "$what: status $rc, routes '$routes', wanted '$wanted'" "$err"; fi
  if [ "$err" = "$wanted_err" ]; then pass; else fail "$what: standard error" "$err"; fi
done

# korva adif while a list is packed into the directory: the log names each
# of 10,000 callsigns twice; its routes must all come from one list,
# whenever the publish lands.
awk 'BEGIN { print "<EOH>"; for (i = 0; i < 20000; i++) { c = "QA" (i * 7919) % 10000; printf "<CALL:%d>%s <EOR>\n", length(c), c } }' \
  >"$work/log.adi"
issue=200
for way in "" --exports; do
  data=$work/adif${way:+-exports}
  make_list "$work/list.txt" "$issue" ALPHA 20000 && pack_into "$work/list.txt" "$data"
  for word in BRAVO ALPHA; do
    issue=$((issue + 1))
    make_list "$work/list.txt" "$issue" "$word" 20000
    what="adif${way:+ $way}: a list packed during the run"
    # shellcheck disable=SC2086
    # (--text: the routes ALPHA12 and BRAVO12 are texts, no callsigns)
    "${korva[@]}" adif $way --text --dir "$(path_for "$data")" "$(path_for "$work/log.adi")" \
      -o "$(path_for "$work/log.out")" 2>"$work/adif.err" </dev/null &
    pid=$!
    sleep 0.2
    pack_into "$work/list.txt" "$data"
    wait "$pid"
    rc=$?
    lists=$(grep -o '<QSL_VIA:[0-9]*>[A-Z]*' "$work/log.out" | sed 's/.*>//' | sort | uniq -c |
      tr -s ' ' | tr '\n' ';')
    case "$lists" in
      " 20000 ALPHA;" | " 20000 BRAVO;") pass ;;
      *) fail "$what: status $rc, routes of more than one list: $lists" "$(cat "$work/adif.err")" ;;
    esac
    grep -q "looking the log up again" "$work/adif.err" && echo "$what: the log was looked up again"
  done
done

# --- A million distinct callsigns in bounded memory (natively) --------------
# Every answer is kept for repeats only within a budget: the run must not
# grow with the list.
if [ "$kind" = native ]; then
  big=$work/big
  {
    printf 'issue: 9\nlabel: big\n'
    awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "Q%dX%d VIA%d\n", i % 97, i, i % 20000 }'
  } >"$work/big.txt"
  pack_into "$work/big.txt" "$big"
  awk 'NR > 2 { print $1 }' "$work/big.txt" >"$work/big.calls"
  /usr/bin/time -f '%M' -o "$work/big.kib" "${korva[@]}" lookup --dir "$big" - \
    <"$work/big.calls" >"$work/big.out" 2>"$work/big.err"
  rc=$?
  kib=$(tail -1 "$work/big.kib")
  answers=$(grep -c '^VIA' "$work/big.out")
  if [ "$rc" -eq 0 ] && [ "$answers" -eq 1000000 ]; then pass; else
    fail "lookup - of a million callsigns: status $rc, $answers answers" "$(head -3 "$work/big.err")"; fi
  # The 13 MB overlay, the program and a 16 MB cache.
  if [ "$kib" -le 65536 ]; then pass; else fail "lookup - of a million callsigns took $kib KiB"; fi
  echo "lookup - of a million distinct callsigns: $kib KiB"
  rm -rf "$big" "$work/big.txt" "$work/big.calls" "$work/big.out"
fi

echo "batch lookups ($kind): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
