#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The korva tool through its real binary: exit statuses, answers, --json,
# standard input, check on sound and damaged directories, adif.
#
# Usage: cli_test.sh KIND SOURCE_DIR WORK_DIR --fixture CMD... --korva CMD...
#   KIND            native, or wine (the commands then start Windows
#                   programs under Wine: paths given to them are turned into
#                   Z: paths, and text output has CR LF line ends)
#   SOURCE_DIR      tests/tool of the source tree
#   WORK_DIR        scratch directory, emptied first
#   --fixture CMD   how to run korva_entry_list_writer
#   --korva CMD     how to run korva
# Every answer is compared with files under expected/, written by hand from
# the lookup rules, so that both builds are held to the same text.
set -u
. "$(dirname "$0")/tool_test_prelude.sh"

# Runs korva with the arguments; sets out, err, rc. Text output of the
# Windows program has CR LF line ends, which text comparisons drop.
run() {
  "${korva[@]}" "$@" >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}
run_stdin() {
  local input=$1
  shift
  printf '%b' "$input" | "${korva[@]}" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}

expect_rc() { # name wanted
  if [ "$rc" -eq "$2" ]; then pass; else fail "$1: exit status $rc, wanted $2" "$err"; fi
}
expect_out_file() { # name expected-file
  if [ "$out" = "$(cat "$2")" ]; then pass; else
    fail "$1: output differs from $(basename "$2")" "$(diff <(echo "$out") "$2")"
  fi
}
expect_contains() { # name haystack needle
  case "$2" in *"$3"*) pass ;; *) fail "$1: missing '$3'" "$2" ;; esac
}

make_dir() { # name description-file [edits...]; echoes the directory
  local dir="$work/data-$1"
  mkdir -p "$dir"
  "${fixture[@]}" "$(path_for "$2")" "$(path_for "$dir")" >/dev/null || fail "fixture $1 not written"
  echo "$dir"
}

good=$(make_dir good "$src/fixtures/good.txt")
gooddir=$(path_for "$good")

# --- Usage and help ---------------------------------------------------------
run; expect_rc "no command" 2
run bogus; expect_rc "unknown command" 2; expect_contains "unknown command" "$err" "bogus"
run --help; expect_rc "korva --help" 0; expect_contains "korva --help" "$out" "lookup"
for command in lookup find check adif pack dump; do
  run "$command" --help; expect_rc "$command --help" 0
  expect_contains "$command --help" "$out" "Usage: korva $command"
done
run lookup; expect_rc "lookup without callsign" 2
run lookup --bogus K1ABC; expect_rc "lookup with unknown option" 2
expect_contains "lookup unknown option" "$err" "--bogus"
run lookup --json --raw K1ABC; expect_rc "lookup --json --raw" 2
run check; expect_rc "check without directory" 2
run adif; expect_rc "adif without log" 2

# --- lookup ----------------------------------------------------------------
run lookup --dir "$gooddir" k1abc K2AA K3BB K4CC K5H K6P K7CB K8DASH NOPE
expect_rc "lookup with one callsign not found" 1
expect_out_file "lookup brief" "$src/expected/lookup_brief.expected"
run lookup --dir "$gooddir" --full K2AA K8DASH '  k1abc '
expect_rc "lookup --full all found" 0
expect_out_file "lookup --full" "$src/expected/lookup_full.expected"
run lookup --dir "$gooddir" NOPE; expect_rc "lookup not found" 1
run lookup --dir "$gooddir" K1ABC '   ' K3BB; expect_rc "lookup with a blank callsign" 2
expect_contains "lookup with a blank callsign" "$err" "argument 2: empty callsign"
expect_out_file "lookup with a blank callsign" <(printf 'Korva QSL Manager List, Issue 7, Test list\nW1XYZ\n\nKorva QSL Manager List, Issue 7, Test list\nKX1ABC\n')
# Answers go out in large pieces unless each is asked for as it is made;
# either way the same bytes, and a message on standard error stands where
# it belongs among them.
for way in "" --line-buffered; do
  "${korva[@]}" lookup $way --dir "$gooddir" K1ABC '   ' K3BB >"$work/both" 2>&1 </dev/null
  both=$(tr -d '\r' <"$work/both")
  wanted=$(printf 'Korva QSL Manager List, Issue 7, Test list\nW1XYZ\nkorva lookup: argument 2: empty callsign\n\nKorva QSL Manager List, Issue 7, Test list\nKX1ABC\n')
  if [ "$both" = "$wanted" ]; then pass; else
    fail "lookup ${way:-buffered}: answers and message in one file" "$(diff <(echo "$both") <(echo "$wanted"))"; fi
done

run lookup --dir "$gooddir" --json 'k2aa ' NOPE K4CC '   '
expect_rc "lookup --json with an empty callsign" 2
expect_out_file "lookup --json" "$src/expected/lookup.json.expected"
run lookup --dir "$gooddir" --json --full K2AA
expect_out_file "lookup --json --full" "$src/expected/lookup_full.json.expected"

# Dated routes and base calls: the order for a QSO date, the marks, the
# inferred answer said in front of it (text) or in "base_call" (JSON).
dateddir="$work/dated"
run pack "$(path_for "$src/fixtures/dated.txt")" -o "$(path_for "$dateddir")"
expect_rc "pack the dated list" 0
run lookup --dir "$(path_for "$dateddir")" --date 2010-01-01 --base-call VP2ETN OZ/DD5PX QA9ZZ/P
expect_rc "lookup --date --base-call, one not found" 1
expect_out_file "lookup --date --base-call" "$src/expected/lookup_date.expected"
for way in "" --exports; do
  run lookup --dir "$(path_for "$dateddir")" $way --json --base-call --date 2009-05-22 VP2ETN k1abc/p OZ/QA9ZZ
  expect_rc "lookup $way --json --date --base-call" 1
  expect_out_file "lookup $way --json --date --base-call" "$src/expected/lookup_date.json.expected"
done
run lookup --dir "$(path_for "$dateddir")" --json --date 2009-05-22 OZ/DD5PX
expect_rc "lookup --json without --base-call: not found" 1
run lookup --dir "$(path_for "$dateddir")" --date 2009-02-29 VP2ETN
expect_rc "lookup --date of no real day" 2
expect_contains "lookup --date of no real day" "$err" "--date 2009-02-29: not a day written YYYY-MM-DD"
run lookup --dir "$(path_for "$dateddir")" --raw --date 2009-05-22 VP2ETN
expect_rc "lookup --raw --date" 2
run unpack "$(path_for "$dateddir")"
expect_rc "unpack the dated list" 0
expect_contains "unpack gives the brackets back" "$out" "VP2ETN JN1RVS [from 2009-05-23]"

# Standard input: one per line, CR LF or LF, blank lines skipped.
run_stdin 'k1abc\r\n\n  \nK2AA\nK3BB' lookup --dir "$gooddir" -
expect_rc "lookup from stdin" 0
expect_out_file "lookup from stdin" <(printf 'Korva QSL Manager List, Issue 7, Test list\nW1XYZ\n\nKorva QSL Manager List, Issue 7, Test list\nVIA BUREAU\n\nKorva QSL Manager List, Issue 7, Test list\nKX1ABC\n')

# Lines of standard input too long to be a callsign (more than 4096
# bytes, a CR before the LF not counted): each named by its line number and
# skipped, the lines after it still answered, status 2; memory stays small
# with a line of 30 MB. Columns: the lines (x4097 stands for 4097 bytes of
# x, x4095cr ends it with CR LF, x5000end with nothing) | exit status |
# answers printed | the message, or - for none.
xs() { head -c "$1" /dev/zero | tr '\0' x; }
while IFS='|' read -r lines want_rc want_answers want_message; do
  [ -z "$lines" ] && continue
  : >"$work/long.in"
  for line in $lines; do
    case "$line" in
      x*cr) xs "${line//[!0-9]/}" >>"$work/long.in"; printf '\r\n' >>"$work/long.in" ;;
      x*end) xs "${line//[!0-9]/}" >>"$work/long.in" ;;
      x*) xs "${line#x}" >>"$work/long.in"; printf '\n' >>"$work/long.in" ;;
      *) printf '%s\n' "$line" >>"$work/long.in" ;;
    esac
  done
  timeout -s KILL 60 /usr/bin/time -f '%M' -o "$work/time" "${korva[@]}" lookup --dir "$gooddir" - \
    <"$work/long.in" >"$work/out" 2>"$work/err"
  rc=$?
  err=$(tr -d '\r' <"$work/err")
  kib=$(tail -1 "$work/time" 2>/dev/null)
  case "$kib" in ''|*[!0-9]*) kib=0 ;; esac
  what="lookup - with lines $lines"
  expect_rc "$what" "$want_rc"
  answers=$(grep -c '^Korva QSL' "$work/out")
  if [ "$answers" = "$want_answers" ]; then pass; else fail "$what: $answers answers, wanted $want_answers" "$err"; fi
  if [ "$want_message" = - ]; then
    case "$err" in *"longer than"*) fail "$what: an unwanted message" "$err" ;; *) pass ;; esac
  else
    expect_contains "$what" "$err" "$want_message"
  fi
  if [ "$kib" -gt 0 ] && [ "$kib" -le "$([ "$kind" = wine ] && echo 300000 || echo 100000)" ]; then pass; else
    fail "$what: $kib KiB of memory"; fi
done <<'TABLE'
k1abc x4097 K3BB|2|2|standard input line 2: longer than 4096 bytes
x4096 K3BB|1|2|-
x4096cr K3BB|1|2|-
x4097cr K3BB|2|1|standard input line 1: longer than 4096 bytes
K3BB x4097end|2|1|standard input line 2: longer than 4096 bytes
K2AA x5000end|2|1|standard input line 2: longer than 4096 bytes
x30000000 K2AA x4097 x4097 K3BB|2|2|standard input line 4: longer than
TABLE

# A catalogue over the 1 MiB that korva_open and the tool read (a label of
# 2 MiB): refused by a plain lookup, with the limit and --exports named;
# --exports answers as a logging program's lookup does, label and all.
big=$work/data-big-label
rm -rf "$big" && cp -r "$good" "$big"
{ printf '7,"'; head -c 2097152 /dev/zero | tr '\0' L; printf '",0,5,6,38,0\r\n'; } >"$big/KORMAN.REC"
run lookup --dir "$(path_for "$big")" K1ABC
expect_rc "lookup, a 2 MiB catalogue" 2
expect_contains "lookup, a 2 MiB catalogue" "$err" "korva reads none larger than 1048576 bytes"
expect_contains "lookup, a 2 MiB catalogue" "$err" "--exports answers as they do"
run lookup --exports --raw --dir "$(path_for "$big")" K1ABC
expect_rc "lookup --exports, a 2 MiB catalogue" 0
if cmp -s "$work/out" <({ printf 'Korva QSL Manager List, Issue 7, '; head -c 2097152 /dev/zero | tr '\0' L; printf '\r\nW1XYZ\r\n'; }); then pass; else
  fail "lookup --exports, a 2 MiB catalogue: not the exports' answer" "$(head -c 300 "$work/out")"; fi

# --raw: the library's bytes, CR LF and all, on both builds alike.
"${korva[@]}" lookup --dir "$gooddir" --raw K4CC NOPE >"$work/raw" 2>/dev/null
printf 'Korva QSL Manager List, Issue 7, Test list\r\n K4CC is NOT via W4OLD.\r\nW4NEW\r\nKorva QSL Manager List, Issue 7, Test list\r\nA route for NOPE was not found.\r\nPlease visit https://korva.example.org/qsl-list for possible updates...\r\n' >"$work/raw.expected"
if cmp -s "$work/raw" "$work/raw.expected"; then pass; else fail "lookup --raw bytes" "$(od -c "$work/raw" | head)"; fi

missing="$work/no-such-dir"
run lookup --dir "$(path_for "$missing")" K1ABC
expect_rc "lookup in a missing directory" 2
expect_contains "lookup in a missing directory" "$err" "KORMAN.REC"
if [ -z "$out" ]; then pass; else fail "lookup error leaves stdout empty" "$out"; fi

# --- version and help ------------------------------------------------------
for flag in --version -V; do
  run "$flag"
  expect_rc "korva $flag" 0
  expect_contains "korva $flag names the tool's version" "$out" "korva 2."
  expect_contains "korva $flag names the library's file version" "$out" "file version 2."
done
run help adif; expect_rc "korva help adif" 0; expect_contains "korva help adif" "$out" "Usage: korva adif"
run help bogus; expect_rc "korva help bogus" 2; expect_contains "korva help bogus" "$err" "bogus"

# --- find ------------------------------------------------------------------
# The sample packed beside the program is what find reports.
run find
if [ "$rc" -eq 0 ]; then
  if [ "$kind" = native ]; then sep=/; else sep='\'; fi
  expect_contains "find names the program's directory" "$out" "bin$sep"
  if [ "$kind" = native ]; then
    case "$out" in *'\'*) fail "find printed a backslash natively" "$out" ;; *) pass ;; esac
  fi
else
  fail "find: exit status $rc with the sample beside the program" "$err"
fi

# --- check -----------------------------------------------------------------
run check "$gooddir"; expect_rc "check good" 0; expect_contains "check good" "$out" "ok: 0 errors"

check_damaged() { # name description expected-text [prepare-command]
  local name=$1 description=$2 text=$3
  local dir
  dir=$(make_dir "$name" "$description")
  if [ -n "${4:-}" ]; then eval "$4"; fi
  run check "$(path_for "$dir")"
  expect_rc "check $name" 2
  expect_contains "check $name" "$out" "$text"
  expect_contains "check $name: stderr names the directory" "$err" "$(path_for "$dir")"
}
damaged() { # lines of a description after the good one's header
  local file="$work/$1.txt"
  shift
  printf '%s\n' "$@" >"$file"
  echo "$file"
}
check_sound() { # name expected-text lines...
  local name=$1 text=$2
  shift 2
  local dir
  dir=$(make_dir "$name" "$(damaged "$name" "$@")")
  run check "$(path_for "$dir")"
  expect_rc "check $name" 0
  expect_contains "check $name" "$out" "$text"
}
check_sound fillers "ok: 0 errors, 0 warnings, 5 index entries" 'A|=|X' 'A |=|' 'B|=|Y1' 'B|=|Y2' 'C|=|Z'
# The sample list as korva pack wrote it beside the program.
run check "$(path_for "$(dirname "${korva[${#korva[@]}-1]}")")"
expect_rc "check of the packed sample" 0; expect_contains "check of the packed sample" "$out" "ok: 0 errors, 0 warnings"
check_damaged late-landing "$(damaged d0 'A|=|X' 'B|=|Y1' 'B|=|Y2' 'B|=|Y3' 'C|=|Z')" "the search lands on entry 21"
check_damaged blank-key "$(damaged d12 'A|=|X' 'B |=|Y' 'C|=|Z')" "(key 'B '): can never be looked up"
check_damaged no-catalogue "$(damaged d1 'A|=|B')" "KORMAN.REC: missing" 'rm "$dir/KORMAN.REC"'
check_damaged short-catalogue "$(damaged d2 'A|=|B')" "39 bytes" 'head -c 39 "$dir/KORMAN.REC" >"$dir/k" && mv "$dir/k" "$dir/KORMAN.REC"'
check_damaged no-overlay "$(damaged d3 'A|=|B')" "KV7.OVL: missing" 'rm "$dir/KV7.OVL"'
if [ ! -e "$work/data-no-overlay/KV7.OVL" ]; then pass; else fail "check created the missing overlay"; fi
check_damaged wrong-issue "$(damaged d4 'header-issue 8' 'A|=|B')" "header field 2 is '8'"
check_damaged char-base "$(damaged d5 'header-charbase 61' 'A|=|B')" "character base 61"
check_damaged out-of-order "$(damaged d6 'B|=|X' 'A|=|Y' 'C|=|Z')" "out of order after 'B'"
check_damaged lost-continuation "$(damaged d7 'K1A|=|X' 'K1A/P|=|Y' 'K1A:|=|Z')" "continuation entry does not follow"
check_damaged block-outside "$(damaged d8 'A|=|X' 'B|>|#999' 'C|<|#4000')" "text block 999"
check_damaged short-outside "$(damaged d9 'A|<|#4000')" "short block 4000"
check_damaged entry-count "$(damaged d10 'entry-count 50' 'A|=|X')" "only 1 lie inside the file"
big_answer=("A|=|X" "B|>|FIRST"); for i in $(seq 1 140); do big_answer+=("B:|>|VIA A MANAGER WHOSE ADDRESS FILLS MOST OF ONE TEXT BLOCK NR $i"); done
check_damaged answer-size "$(damaged d13 "${big_answer[@]}")" "the answer for 'B' takes 9"
check_sound answer-size-ok "largest answer: " 'A|=|X' 'B|>|VIA A MANAGER'
check_damaged truncated "$(damaged d11 'A|=|X' 'B|>|TEXT')" "lies outside the file" 'head -c 300 "$dir/KV7.OVL" >"$dir/o" && mv "$dir/o" "$dir/KV7.OVL"'

# A found callsign whose route text lies past the end of a truncated
# overlay: the answer is printed, with a warning that names korva check.
cut=$(make_dir cut "$(damaged d13 'A|=|X' 'B|>|TEXT')")
head -c 274 "$cut/KV7.OVL" >"$cut/o" && mv "$cut/o" "$cut/KV7.OVL"
run lookup --dir "$(path_for "$cut")" B
expect_rc "lookup of a route cut off by a truncated overlay" 0
expect_contains "lookup of a route cut off by a truncated overlay" "$err" "run 'korva check"
run lookup --dir "$gooddir" K1ABC
case "$err" in *warning*) fail "lookup warned on a sound answer" "$err" ;; *) pass ;; esac

# --- check and dump as JSON ---------------------------------------------------
run check --json "$gooddir"; expect_rc "check --json good" 0
expect_contains "check --json good" "$out" '"ok":true'
expect_contains "check --json good" "$out" '"error_count":0'
run check --json "$(path_for "$cut")"; expect_rc "check --json damaged" 2
expect_contains "check --json damaged" "$out" '"ok":false'
run dump --json "$gooddir"; expect_rc "dump --json" 0
case "$(printf '%s\n' "$out" | head -1)" in '{"kind":"catalogue"'*) pass ;; *) fail "dump --json starts with the catalogue" "$out" ;; esac
expect_contains "dump --json entries" "$out" '{"kind":"entry","entry":19,"key":"K1ABC","marker":"="'
if printf '%s\n' "$out" | grep -qv '^{.*}$'; then fail "dump --json: a line that is no JSON object" "$out"; else pass; fi

# --- adif ------------------------------------------------------------------
# The log filling of earlier versions (every QSL_VIA written over with the
# route's text) is --replace --text now; these cases hold it to the bytes
# it always gave. The careful default has cases of its own below.
compat=(--replace --text)
log="$work/log.adi"
cp "$src/fixtures/log.adi" "$log"
run adif "${compat[@]}" --dir "$gooddir" "$(path_for "$log")"
expect_rc "adif to stdout" 0
if cmp -s "$work/out" "$src/expected/log.adi.expected"; then pass; else
  fail "adif output bytes" "$(diff "$work/out" "$src/expected/log.adi.expected")"; fi
expect_contains "adif reports the count" "$err" "3 of 5 QSOs got a route"
if cmp -s "$log" "$src/fixtures/log.adi"; then pass; else fail "adif changed its input"; fi

run adif "${compat[@]}" --dir "$gooddir" "$(path_for "$log")" -o "$(path_for "$work/new.adi")"
expect_rc "adif -o" 0
if cmp -s "$work/new.adi" "$src/expected/log.adi.expected"; then pass; else fail "adif -o bytes"; fi

run adif "${compat[@]}" --dir "$gooddir" "$(path_for "$log")" -o "$(path_for "$log")"
expect_rc "adif -o onto the input" 2
if cmp -s "$log" "$src/fixtures/log.adi"; then pass; else fail "adif -o onto the input changed it"; fi

run adif "${compat[@]}" --dir "$gooddir" --in-place "$(path_for "$log")"
expect_rc "adif --in-place" 0
if cmp -s "$log" "$src/expected/log.adi.expected"; then pass; else fail "adif --in-place bytes"; fi
if ls "$work" | grep -q korva-tmp; then fail "adif left a temporary file"; else pass; fi

# Standard input is read byte for byte, as a named log is: every CR LF
# kept, and a Ctrl+Z byte in a field's data is data (a Windows text-mode
# read would drop the CRs and stop there).
{ cat "$src/fixtures/log.adi"; printf '<COMMENT:4>a\032\r\n<EOR>\r\n'; } >"$work/stdin.adi"
{ cat "$src/expected/log.adi.expected"; printf '<COMMENT:4>a\032\r\n<EOR>\r\n'; } >"$work/stdin.expected"
"${korva[@]}" adif "${compat[@]}" --dir "$gooddir" - <"$work/stdin.adi" >"$work/stdin.out" 2>"$work/err"
rc=$?; err=$(tr -d '\r' <"$work/err")
expect_rc "adif from standard input" 0
if cmp -s "$work/stdin.out" "$work/stdin.expected"; then pass; else
  fail "adif from standard input: bytes differ" "$(cmp -l "$work/stdin.out" "$work/stdin.expected" | head -5)"; fi
expect_contains "adif from standard input reports the count" "$err" "3 of 6 QSOs got a route"

printf '<EOH>\n<CALL:40>K1ABC<EOR>\n' >"$work/bad.adi"
run adif "${compat[@]}" --dir "$gooddir" "$(path_for "$work/bad.adi")" -o "$(path_for "$work/bad-out.adi")"
expect_rc "adif on a malformed log" 2
expect_contains "adif on a malformed log" "$err" "bad.adi: line 2"
if [ ! -e "$work/bad-out.adi" ]; then pass; else fail "adif wrote output for a malformed log"; fi

run adif "${compat[@]}" --dir "$(path_for "$missing")" "$(path_for "$log")" -o "$(path_for "$work/none.adi")"
expect_rc "adif without data" 2
if [ ! -e "$work/none.adi" ]; then pass; else fail "adif wrote output without data"; fi

run adif "$(path_for "$work/absent.adi")"
expect_rc "adif on a missing log" 2
expect_contains "adif on a missing log" "$err" "absent.adi"

# --- adif on logs as real logging programs write them ----------------------
# Every byte but the QSL_VIA values stays; --calls-only writes only routes
# that are a manager's callsign.
programs=$(make_dir programs "$src/fixtures/programs.txt")
for log_file in "$src"/fixtures/programs/*.adi; do
  base=$(basename "$log_file" .adi)
  for mode in adi calls-only; do
    extra=(--replace --text); [ "$mode" = calls-only ] && extra=(--replace --calls-only)
    rm -f "$work/program-out.adi"
    run adif --dir "$(path_for "$programs")" "${extra[@]}" "$(path_for "$log_file")" \
      -o "$(path_for "$work/program-out.adi")"
    expect_rc "adif $mode on $base" 0
    if cmp -s "$work/program-out.adi" "$src/expected/programs/$base.$mode.expected"; then pass; else
      fail "adif $mode on $base: bytes differ" \
        "$(cmp -l "$work/program-out.adi" "$src/expected/programs/$base.$mode.expected" | head -5)"
    fi
  done
done
run adif "${compat[@]}" --dir "$(path_for "$programs")" "$(path_for "$src/fixtures/programs/noheader_cr.adi")"
expect_contains "adif counts lines ended by CR" "$err" "line 3: record has no <EOR>"
expect_contains "adif on the CR log reports the count" "$err" "2 of 3 QSOs got a route"

# --- adif: the careful fill ----------------------------------------------------
# A log of entered, empty, agreeing, differing and NOT-via QSL_VIA fields
# over several QSO dates, filled from a list with a change of manager on
# 2009-05-23; the logs, the report and the summary written by hand.
fill=$work/fill
run pack "$(path_for "$src/fixtures/fill.txt")" -o "$(path_for "$fill")"; expect_rc "pack the fill list" 0
run adif --dir "$(path_for "$fill")" --sent-via --qslmsg --base-call \
  --report "$(path_for "$work/fill.tsv")" "$(path_for "$src/fixtures/fill.adi")" -o "$(path_for "$work/fill.out")"
expect_rc "adif careful fill" 0
if cmp -s "$work/fill.out" "$src/expected/fill.adi.expected"; then pass; else
  fail "adif careful fill: bytes differ" "$(diff "$work/fill.out" "$src/expected/fill.adi.expected")"; fi
if cmp -s "$work/fill.tsv" "$src/expected/fill.report.tsv.expected"; then pass; else
  fail "adif careful fill: report differs" "$(diff "$work/fill.tsv" "$src/expected/fill.report.tsv.expected")"; fi
expect_contains "adif careful fill: summary" "$err" "korva adif: summary: 14 records, 5 filled, 4 kept as entered, 1 agreeing, 1 differing from the list, 1 entered manager the list says is NOT the route, 1 pirate, 1 not found, 3 with no manager in the list, 1 inferred from the base call, 2 QSL_SENT_VIA set, 3 QSLMSG set"
run adif --dir "$(path_for "$fill")" --replace --report "$(path_for "$work/fill.jsonl")" \
  "$(path_for "$src/fixtures/fill.adi")" -o "$(path_for "$work/fill-replace.out")"
expect_rc "adif --replace" 0
if cmp -s "$work/fill-replace.out" "$src/expected/fill.replace.expected"; then pass; else
  fail "adif --replace: bytes differ" "$(diff "$work/fill-replace.out" "$src/expected/fill.replace.expected")"; fi
expect_contains "adif --replace: summary" "$err" "summary: 14 records, 4 filled, 2 replaced, 2 kept as entered, 1 agreeing, 1 differing from the list, 1 entered manager the list says is NOT the route, 1 pirate, 2 not found, 3 with no manager in the list"
expect_contains "adif --replace: JSON Lines report" "$(tr -d '\r' <"$work/fill.jsonl")" \
  '{"line":6,"call":"QA1AA","qso_date":"20100103","status":"not-via","entered":"QA8BAD","list":"QA9MGR","action":"replaced","base_call":""}'
run adif --dir "$(path_for "$fill")" --text --calls-only "$(path_for "$src/fixtures/fill.adi")"
expect_rc "adif --text --calls-only" 2
run adif --dir "$(path_for "$fill")" --report "$(path_for "$src/fixtures/fill.adi")" "$(path_for "$src/fixtures/fill.adi")"
expect_rc "adif --report onto the input log" 2
"${korva[@]}" adif --exports --dir "$(path_for "$fill")" --sent-via --qslmsg --base-call \
  "$(path_for "$src/fixtures/fill.adi")" >"$work/fill-exports.out" 2>/dev/null
if cmp -s "$work/fill-exports.out" "$src/expected/fill.adi.expected"; then pass; else
  fail "adif careful fill --exports: bytes differ"; fi

# --- managed-by -------------------------------------------------------------
run managed-by --dir "$(path_for "$fill")" qa9mgr
expect_rc "managed-by" 0
expected_managed="QA1AA       via     QA9MGR
QA2BB       via     QA9MGR (QSOs from 2009-05-23)
QA6FF       via     QA9MGR, direct only, SASE please"
if [ "$out" = "$expected_managed" ]; then pass; else fail "managed-by output" "$out"; fi
expect_contains "managed-by counts" "$err" "QA9MGR: 3 via, 0 NOT via, of 12 index entries"
run managed-by --dir "$(path_for "$fill")" --json QA8BAD
expect_rc "managed-by --json NOT via" 0
if [ "$out" = '{"manager":"QA8BAD","via":0,"not_via":1,"callsigns":[{"callsign":"QA1AA","kind":"not-via","from":"","until":"","line":"QA1AA is NOT via QA8BAD."}]}' ]; then pass; else
  fail "managed-by --json" "$out"; fi
run managed-by --dir "$(path_for "$fill")" --json QA7OLD
expect_contains "managed-by a dated route" "$out" '"kind":"via","from":"","until":"2009-05-22"'
run managed-by --dir "$(path_for "$fill")" QA5EE
expect_rc "managed-by a station that manages none" 1
run managed-by --dir "$(path_for "$missing")" QA9MGR
expect_rc "managed-by without data" 2
run managed-by --dir "$(path_for "$fill")"
expect_rc "managed-by without a manager" 2

# --- replacing the user's file safely -----------------------------------------
# A planted link at the old fixed temporary name is never followed; a link
# to the log stays a link and its target is updated; mode (and, as root,
# owner) kept; a file with two names refused; a failed write leaves the
# old file and no temporary file.
safe="$work/safe"
mkdir -p "$safe"
cp "$src/fixtures/log.adi" "$safe/victim.adi"
printf 'precious\n' >"$safe/precious"
ln -s "$safe/precious" "$safe/victim.adi.korva-tmp1" 2>/dev/null
run adif "${compat[@]}" --dir "$gooddir" --in-place "$(path_for "$safe/victim.adi")"
expect_rc "adif --in-place beside a planted link" 0
if [ "$(cat "$safe/precious")" = precious ]; then pass; else fail "adif wrote through a planted link"; fi
if cmp -s "$safe/victim.adi" "$src/expected/log.adi.expected"; then pass; else fail "adif --in-place beside a planted link: bytes"; fi
leftovers=$(ls -a "$safe" | grep -c 'korva-' || true)
if [ "$leftovers" -le 1 ]; then pass; else fail "adif left a temporary file" "$(ls -a "$safe")"; fi
if [ "$kind" = native ]; then
  cp "$src/fixtures/log.adi" "$safe/real.adi"
  chmod 640 "$safe/real.adi"
  ln -s real.adi "$safe/link.adi"
  run adif "${compat[@]}" --dir "$gooddir" --in-place "$safe/link.adi"
  expect_rc "adif --in-place on a symbolic link" 0
  if [ -L "$safe/link.adi" ]; then pass; else fail "adif --in-place replaced the link by a file"; fi
  if cmp -s "$safe/real.adi" "$src/expected/log.adi.expected"; then pass; else fail "adif --in-place left the link's target unchanged"; fi
  if [ "$(stat -c %a "$safe/real.adi")" = 640 ]; then pass; else fail "adif --in-place changed the mode to $(stat -c %a "$safe/real.adi")"; fi
  if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
    cp "$src/fixtures/log.adi" "$safe/theirs.adi"
    chown nobody "$safe/theirs.adi"
    run adif "${compat[@]}" --dir "$gooddir" --in-place "$safe/theirs.adi"
    expect_rc "adif --in-place on another user's log" 0
    if [ "$(stat -c %U "$safe/theirs.adi")" = nobody ]; then pass; else fail "adif --in-place gave the log to $(stat -c %U "$safe/theirs.adi")"; fi
  fi
  cp "$src/fixtures/log.adi" "$safe/one.adi"
  ln "$safe/one.adi" "$safe/two.adi"
  run adif "${compat[@]}" --dir "$gooddir" --in-place "$safe/one.adi"
  expect_rc "adif --in-place on a file with two names" 2
  expect_contains "adif --in-place on a file with two names" "$err" "hard links"
  if cmp -s "$safe/one.adi" "$src/fixtures/log.adi"; then pass; else fail "adif --in-place changed a file with two names"; fi
  # A write that fails part way (the file size limit): the old log stays,
  # the temporary file goes.
  big="$safe/big.adi"
  for i in $(seq 1 200); do cat "$src/fixtures/log.adi"; done >"$big"
  cp "$big" "$safe/big.before"
  (ulimit -f 8; trap '' XFSZ; "${korva[@]}" adif "${compat[@]}" --dir "$gooddir" --in-place "$big" >"$work/out" 2>"$work/err"; echo $? >"$work/rc")
  rc=$(cat "$work/rc") err=$(cat "$work/err")
  expect_rc "adif --in-place when the write fails" 2
  expect_contains "adif --in-place when the write fails" "$err" "write failed"
  if cmp -s "$big" "$safe/big.before"; then pass; else fail "a failed write changed the log"; fi
  if ls -a "$safe" | grep -q '\.big\.adi\.korva-'; then fail "a failed write left its temporary file" "$(ls -a "$safe")"; else pass; fi
fi

# A log larger than the process may hold: a message and exit status 2,
# not an abort, and no output.
if [ "$kind" = native ]; then
  truncate -s 200M "$work/huge.adi"
  (ulimit -v 100000; "${korva[@]}" adif "${compat[@]}" --dir "$gooddir" "$work/huge.adi" -o "$work/huge-out.adi" \
    >"$work/out" 2>"$work/err"; echo $? >"$work/rc")
  rc=$(cat "$work/rc") err=$(cat "$work/err")
  expect_rc "adif on a log too large for memory" 2
  expect_contains "adif on a log too large for memory" "$err" "out of memory"
  if [ ! -e "$work/huge-out.adi" ]; then pass; else fail "adif wrote output without memory for the log"; fi
  rm -f "$work/huge.adi"
fi

# --- relative paths, run from another directory ----------------------------
# A lookup makes the data directory current; every path the user gave
# must still mean what it meant in the user's shell.
rel="$work/relative"
mkdir -p "$rel/logs" && cp -r "$good" "$rel/data" && cp "$src/fixtures/log.adi" "$rel/logs/log.adi"
(cd "$rel" && run lookup --dir data K2AA && echo "$rc" >"$work/rel.rc" && echo "$out" >"$work/rel.out")
rc=$(cat "$work/rel.rc") out=$(cat "$work/rel.out")
expect_rc "lookup --dir with a relative directory" 0
expect_contains "lookup --dir with a relative directory" "$out" "VIA BUREAU"
(cd "$rel" && run adif "${compat[@]}" --dir data logs/log.adi -o out.adi; echo "$rc" >"$work/rel.rc")
rc=$(cat "$work/rel.rc"); expect_rc "adif with relative paths" 0
if cmp -s "$rel/out.adi" "$src/expected/log.adi.expected"; then pass; else fail "adif -o out.adi did not land where the user named it" "$(ls -R "$rel")"; fi
if [ ! -e "$rel/data/out.adi" ]; then pass; else fail "adif -o wrote into the data directory"; fi
(cd "$rel/logs" && run adif "${compat[@]}" --dir ../data --in-place log.adi; echo "$rc" >"$work/rel.rc")
rc=$(cat "$work/rel.rc"); expect_rc "adif --in-place with relative paths" 0
if cmp -s "$rel/logs/log.adi" "$src/expected/log.adi.expected"; then pass; else fail "adif --in-place left the log unchanged"; fi
if [ ! -e "$rel/data/log.adi" ]; then pass; else fail "adif --in-place wrote into the data directory"; fi
cp "$rel/data/KORMAN.REC" "$work/rel-rec.before"
for name in KORMAN.REC korman.rec KV7.OVL; do
  (cd "$rel" && run adif "${compat[@]}" --dir data logs/log.adi -o "data/$name"; echo "$rc" >"$work/rel.rc"; echo "$err" >"$work/rel.err")
  rc=$(cat "$work/rel.rc") err=$(cat "$work/rel.err")
  expect_rc "adif -o onto the data file $name" 2
  expect_contains "adif -o onto the data file $name" "$err" "is a data file"
done
if cmp -s "$rel/data/KORMAN.REC" "$work/rel-rec.before"; then pass; else fail "adif -o overwrote the catalogue"; fi

# --- pack and dump ---------------------------------------------------------
packed="$work/packed"
printf '# a small list\nissue: 42\nlabel: Pack test\nK1PK  W1MGR\nK1PK  @ BUREAU\nK2PK  via a manager with a long address - direct only\n' >"$work/list.txt"
run pack "$(path_for "$work/list.txt")" -o "$(path_for "$packed")"
expect_rc "pack a list" 0
if [ -f "$packed/KORMAN.REC" ] && [ -f "$packed/KV42.OVL" ]; then pass; else fail "pack wrote no data files"; fi
run lookup --dir "$(path_for "$packed")" --full K1PK k2pk
expect_rc "lookup in a packed list" 0
expect_out_file "lookup in a packed list" <(printf 'Korva QSL Manager List, Issue 42, Pack test\nW1MGR\n K1PK is NOT via BUREAU.\n\nKorva QSL Manager List, Issue 42, Pack test\nvia a manager with a long address\ndirect only\n')
run dump "$(path_for "$packed")"
expect_rc "dump a packed list" 0
expect_contains "dump a packed list" "$out" "K2PK"
run check "$(path_for "$packed")"
expect_rc "check a packed list" 0

# A route given twice is kept once, with a warning that names both lines.
printf 'issue: 43\nlabel: Twice\nK1TW W1X\nK1TW W1X\n' >"$work/twice.txt"
run pack "$(path_for "$work/twice.txt")" -o "$(path_for "$work/twice")"
expect_rc "pack a list with a route given twice" 0
expect_contains "pack a list with a route given twice" "$err" "twice.txt:4: route 'W1X' of 'K1TW' repeats line 3; kept once"

# A catalogue and an overlay of two packs do not make a pair, though both
# carry issue 42: the overlay's header counts other entries, and a
# catalogue whose bases are edited places the pools outside the file or
# over the index.
pair_list() { # count; echoes the list file
  local file="$work/pair-$1.txt" i
  { printf 'issue: 42\nlabel: Pair test\n'
    for i in $(seq 1 "$1"); do
      printf 'K%dPR W%dX\nK%dPR via a manager whose address is long enough for a text block\nK%dPR @ BUREAU%d\n' "$i" "$i" "$i" "$i" "$i"
    done; } >"$file"
  echo "$file"
}
pair="$work/pair" other="$work/pair-other"
run pack "$(path_for "$(pair_list 30)")" -o "$(path_for "$pair")"; expect_rc "pack a pair" 0
run pack "$(path_for "$(pair_list 60)")" -o "$(path_for "$other")"; expect_rc "pack another pair" 0
check_pair() { # name expected-text catalogue-edit (sed, on the values line)
  local dir="$work/pair-$1"
  rm -rf "$dir" && cp -r "$pair" "$dir"
  if [ "$1" = mixed ]; then cp "$other/KV42.OVL" "$dir/KV42.OVL"; fi
  [ -n "$3" ] && sed -i "1s/$3/" "$dir/KORMAN.REC"
  run check "$(path_for "$dir")"
  expect_rc "check of a pair: $1" 2
  expect_contains "check of a pair: $1" "$out" "$2"
}
check_pair mixed "header field 3 counts" ""
check_pair text-base "text blocks that header field 5 counts, from the text base 9999" '^\([^,]*,[^,]*,[^,]*,[^,]*\),[0-9]*,/\1,9999,'
check_pair overlap "overlap; check the catalogue's bases" '^\([^,]*,[^,]*,[^,]*,[^,]*\),[0-9]*,/\1,5,'
check_pair short-base "short blocks that header field 6 counts" '^\([^,]*,[^,]*,[^,]*,[^,]*,[^,]*\),[0-9]*,/\1,99999,'

# --- unpack ----------------------------------------------------------------
# The route list of a pair, packed again, answers every callsign as before:
# the sample beside the programs, and a hand-made overlay with every marker,
# text and short blocks and continuations, where what a route list cannot
# express is reported by entry or callsign.
# The sample is copied from beside the programs first: that folder is every
# test program's own, and on Windows the lookups, probes and checks of the
# other tests running at the same time hold its files for moments.
sample_dir=$work/sample
mkdir -p "$sample_dir"
cp "$(dirname "${korva[${#korva[@]}-1]}")"/KORMAN.REC "$(dirname "${korva[${#korva[@]}-1]}")"/KV*.OVL "$sample_dir"/
run unpack "$(path_for "$sample_dir")" -o "$(path_for "$work/sample-unpacked.txt")"
expect_rc "unpack the sample" 0
expect_contains "unpack the sample" "$err" "packed again, every answer is the same, brief and full"
run pack "$(path_for "$work/sample-unpacked.txt")" -o "$(path_for "$work/sample-again")"
expect_rc "pack the unpacked sample" 0
sample_calls=$(grep -v -e '^#' -e ':' -e '^$' "$work/sample-unpacked.txt" | cut -d' ' -f1 | sort -u | tr '\n' ' ')
run lookup --dir "$(path_for "$sample_dir")" --full $sample_calls; before=$out
run lookup --dir "$(path_for "$work/sample-again")" --full $sample_calls
if [ -n "$before" ] && [ "$out" = "$before" ]; then pass; else fail "the sample packed again answers otherwise" "$(diff <(echo "$before") <(echo "$out"))"; fi
handmade=$(make_dir handmade "$(damaged d14 'A|=|X' 'B|>|VIA A MANAGER WITH A LONG ADDRESS, SPRINGFIELD' 'B:|<|SHORT ONE' 'B:|?|QUERY' 'C|>|TINY' 'D|@|BUREAU' 'E|none|' 'G |=|BLANK AT END')")
run unpack "$(path_for "$handmade")" -o "$(path_for "$work/handmade.txt")"
expect_rc "unpack a hand-made overlay" 1
expect_contains "unpack: an entry no lookup reaches" "$err" "entry 26 (key 'G '): in no answer"
expect_contains "unpack: a one-line text block" "$err" "the brief answer for 'C' differs once packed again: result 1 before, -1 after"
expect_contains "unpack: an entry without marker (its key is all 16 characters)" "$err" "entry 25 (key 'E   "
if grep -q "^B @ \|^B VIA A MANAGER WITH A LONG ADDRESS, SPRINGFIELD$" "$work/handmade.txt" && grep -q "^B QUERY$" "$work/handmade.txt" &&
   grep -q "^D @ BUREAU$" "$work/handmade.txt"; then pass; else fail "unpack wrote" "$(cat "$work/handmade.txt")"; fi
run pack "$(path_for "$work/handmade.txt")" -o "$(path_for "$work/handmade-again")"
expect_rc "pack the unpacked hand-made list" 0
run lookup --dir "$(path_for "$handmade")" --full A B D; before=$out
run lookup --dir "$(path_for "$work/handmade-again")" --full A B D
if [ -n "$before" ] && [ "$out" = "$before" ]; then pass; else fail "the hand-made list packed again answers otherwise" "$(diff <(echo "$before") <(echo "$out"))"; fi
run unpack "$(path_for "$work/no-such-dir")" -o "$(path_for "$work/none.txt")"
expect_rc "unpack a missing directory" 2
# The catalogue is named as the other commands name it: with the
# separator the library puts in front of a file name.
if [ "$kind" = native ]; then sep=/; else sep='\'; fi
expect_contains "unpack a missing directory names its catalogue" "$err" "no-such-dir${sep}KORMAN.REC: missing"
if [ ! -e "$work/none.txt" ]; then pass; else fail "unpack wrote a list for a missing directory"; fi

# A list that cannot be stored is refused with its line, and the files
# already there stay as they were.
cp "$packed/KORMAN.REC" "$work/rec.before"; cp "$packed/KV42.OVL" "$work/ovl.before"
printf 'issue: 42\nlabel: Pack test\nK1PK  W1MGR\nK1P<K  W2MGR\n' >"$work/bad-list.txt"
run pack "$(path_for "$work/bad-list.txt")" -o "$(path_for "$packed")"
expect_rc "pack a list it cannot store" 2
expect_contains "pack a list it cannot store" "$err" "bad-list.txt:4:"
if cmp -s "$packed/KORMAN.REC" "$work/rec.before" && cmp -s "$packed/KV42.OVL" "$work/ovl.before"; then
  pass; else fail "a refused pack changed the files already there"; fi
if ls -a "$packed" | grep -v -x -e . -e .. -e KORMAN.REC -e KV42.OVL -e KORMAN.PUB | grep -q .; then
  fail "a refused pack left files behind" "$(ls -a "$packed")"; else pass; fi
run pack "$(path_for "$work/absent-list.txt")" -o "$(path_for "$packed")"
expect_rc "pack a missing list" 2
expect_contains "pack a missing list" "$err" "absent-list.txt"
run dump "$(path_for "$missing")"
expect_rc "dump a missing directory" 2

# --- the batch commands through the five exports ----------------------------
# lookup and adif go through one open list unless --exports sends them
# through the exports as a logging program calls them: the same bytes, the
# same messages and statuses either way. Only the side effects differ: with
# a catalogue but no overlay, the exports create an empty one, the list
# leaves the directory as it is.
same_both_ways() { # name, then the command's arguments (--exports goes after the first)
  local name=$1 command=$2
  shift 2
  run "$command" "$@"
  local out1=$out err1=$err rc1=$rc
  run "$command" --exports "$@"
  if [ "$out1" = "$out" ] && [ "$err1" = "$err" ] && [ "$rc1" = "$rc" ]; then pass; else
    fail "$name: a list and the exports differ" \
      "$(diff <(printf '%s\n%s\n%s\n' "$rc1" "$out1" "$err1") <(printf '%s\n%s\n%s\n' "$rc" "$out" "$err"))"
  fi
}
same_both_ways "lookup brief" lookup --dir "$gooddir" k1abc K2AA K3BB K4CC K5H K6P K7CB K8DASH NOPE
same_both_ways "lookup --full --json" lookup --dir "$gooddir" --full --json K2AA K8DASH '  k1abc ' NOPE '  '
same_both_ways "lookup in a missing directory" lookup --dir "$(path_for "$missing")" K1ABC
same_both_ways "lookup --raw in a missing directory" lookup --raw --dir "$(path_for "$missing")" K1ABC
"${korva[@]}" lookup --dir "$gooddir" --raw K4CC NOPE '   ' >"$work/raw.list" 2>/dev/null
"${korva[@]}" lookup --exports --dir "$gooddir" --raw K4CC NOPE '   ' >"$work/raw.exports" 2>/dev/null
if cmp -s "$work/raw.list" "$work/raw.exports"; then pass; else fail "lookup --raw: a list and the exports differ"; fi
log=$work/log-both.adi
cp "$src/fixtures/log.adi" "$log"
same_both_ways "adif to stdout" adif --dir "$gooddir" "$(path_for "$log")"
same_both_ways "adif without data" adif --dir "$(path_for "$missing")" "$(path_for "$log")"

no_overlay=$work/no-overlay
mkdir -p "$no_overlay"
cp "$good/KORMAN.REC" "$no_overlay/"
run lookup --dir "$(path_for "$no_overlay")" K1ABC
expect_rc "lookup without an overlay" 2
expect_contains "lookup without an overlay" "$err" "missing or corrupt."
if [ "$(ls "$no_overlay")" = KORMAN.REC ]; then pass; else
  fail "lookup through a list created a file" "$(ls "$no_overlay")"; fi
same_both_ways "lookup without an overlay" lookup --dir "$(path_for "$no_overlay")" K1ABC

echo "cli ($kind): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
