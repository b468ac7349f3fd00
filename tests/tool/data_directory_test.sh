#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where korva lookup finds its list when it is given no --dir, run from
# the root directory as a user would: KORVA_DIR, $XDG_DATA_HOME/korva
# (~/.local/share/korva), korva under $XDG_DATA_DIRS, then the program's
# own directory (on Windows KORVA_DIR, then the program's directory); the
# message that lists every place when none holds a list; and korva find's
# report of the search.
#
# Usage as cli_test.sh.
set -u
. "$(dirname "$0")/tool_test_prelude.sh"

program=${korva[${#korva[@]}-1]}
runner=("${korva[@]:0:${#korva[@]}-1}")

# A path as the program shows it: natively as it is, under Wine the Z:
# drive with backslashes.
shown() {
  if [ "$kind" = wine ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}

# Runs korva from / with the environment assignments before "--"; sets
# out, err, rc.
run_env() {
  local assignments=()
  while [ "$1" != -- ]; do assignments+=("$1"); shift; done
  shift
  (cd / && env "${assignments[@]}" "$@" >"$work/out" 2>"$work/err" </dev/null)
  rc=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}

# A list of its own issue, packed by the tool, then copied where each row
# wants it.
printf 'issue: 5\nlabel: Search test\nQA5HH QA5MGR\n' >"$work/routes.txt"
packed=$work/packed
"${korva[@]}" pack "$(path_for "$work/routes.txt")" -o "$(path_for "$packed")" >/dev/null 2>&1 ||
  fail "korva pack of the test list"
place_list() { mkdir -p "$1" && cp "$packed/KORMAN.REC" "$packed/KV5.OVL" "$1/"; }
ours='Korva QSL Manager List, Issue 5, Search test
QA5MGR'
sample='Korva QSL Manager List, Issue 1, Sample list of invented routes
QA5MGR'
given='Korva QSL Manager List, Issue 7, Test list'

place_list "$work/korva-dir"
place_list "$work/xdg-home/korva"
place_list "$work/home/.local/share/korva"
place_list "$work/xdg-sys/korva"
place_list "$work/relative/list"
mkdir -p "$work/empty" "$work/good"
"${fixture[@]}" "$(path_for "$src/fixtures/good.txt")" "$(path_for "$work/good")" >/dev/null

# Native and Windows answers differ where the data directories count only
# natively: there the program's own directory (the sample beside it)
# answers instead.
if [ "$kind" = native ]; then natively=ours; else natively=sample; fi
none_user=XDG_DATA_HOME=$work/no-user-data
none_sys=XDG_DATA_DIRS=$work/no-system-data
# name | whose answer (ours, the sample's) | assignments..., "-NAME" to
# unset one (HOME is kept unless a row sets it)
rows=(
  "KORVA_DIR|ours|KORVA_DIR=$(path_for "$work/korva-dir")|$none_user|$none_sys"
  "KORVA_DIR with a final separator|ours|KORVA_DIR=$(path_for "$work/korva-dir")/|$none_user|$none_sys"
  "XDG_DATA_HOME|$natively|XDG_DATA_HOME=$work/xdg-home|$none_sys"
  "HOME when XDG_DATA_HOME is unset|$natively|-XDG_DATA_HOME|HOME=$work/home|$none_sys"
  "HOME when XDG_DATA_HOME is relative|$natively|XDG_DATA_HOME=xdg-home|HOME=$work/home|$none_sys"
  "XDG_DATA_DIRS|$natively|$none_user|XDG_DATA_DIRS=$work/no-system-data:$work/xdg-sys"
  "KORVA_DIR without a list is passed over|$natively|KORVA_DIR=$(path_for "$work/empty")|XDG_DATA_HOME=$work/xdg-home|$none_sys"
  "KORVA_DIR before XDG_DATA_HOME|ours|KORVA_DIR=$(path_for "$work/korva-dir")|XDG_DATA_HOME=$work/empty|$none_sys"
  "an empty KORVA_DIR names no place|sample|KORVA_DIR=|$none_user|$none_sys"
  "nothing set: the program's directory|sample|$none_user|$none_sys"
)
for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]}
  if [ "${fields[1]}" = ours ]; then wanted=$ours; else wanted=$sample; fi
  assignments=()
  unsets=()
  for assignment in "${fields[@]:2}"; do
    case "$assignment" in
      -*) unsets+=(-u "${assignment#-}") ;;
      *) assignments+=("$assignment") ;;
    esac
  done
  run_env -u KORVA_DIR "${unsets[@]}" "${assignments[@]}" -- "${korva[@]}" lookup QA5HH
  if [ "$rc" -eq 0 ] && [ "$out" = "$wanted" ]; then pass; else
    fail "lookup from / ($name): exit status $rc" "$out
$err"; fi
done

# A relative KORVA_DIR is taken from the directory korva is started in.
(cd "$work/relative" && KORVA_DIR=list "${korva[@]}" lookup QA5HH >"$work/out" 2>&1)
if [ "$(tr -d '\r' <"$work/out")" = "$ours" ]; then pass; else
  fail "lookup with a relative KORVA_DIR" "$(cat "$work/out")"; fi
# --dir comes before every place of the search; adif searches as lookup does.
run_env KORVA_DIR="$(path_for "$work/korva-dir")" -- "${korva[@]}" lookup --dir "$(path_for "$work/good")" K1ABC
case "$out" in "$given"*) pass ;; *) fail "--dir before KORVA_DIR" "$out $err" ;; esac
printf '<CALL:5>QA5HH <EOR>\n' >"$work/log.adi"
run_env KORVA_DIR="$(path_for "$work/korva-dir")" -- "${korva[@]}" adif "$(path_for "$work/log.adi")"
case "$out" in *"<QSL_VIA:6>QA5MGR"*) pass ;; *) fail "adif with KORVA_DIR" "$out $err" ;; esac

# --- nothing anywhere ------------------------------------------------------
# The program alone in an installed layout whose own directory holds no
# list, with the sample where the installation puts it.
inst=$work/inst
mkdir -p "$inst/bin"
cp "$program" "$inst/bin/"
if [ "$kind" = wine ]; then
  cp "$(dirname "$program")"/KORVA*.DLL "$inst/bin/"
  sample_dir=$inst/sample
else
  sample_dir=$inst/share/korva/sample
fi
place_list "$sample_dir"
alone=("${runner[@]}" "$inst/bin/$(basename "$program")")
nothing=$(path_for "$work/nothing")
run_env KORVA_DIR="$nothing" XDG_DATA_HOME="$work/nouser" XDG_DATA_DIRS="$work/nosys:rel" \
  -- "${alone[@]}" lookup QA5HH
if [ "$rc" -eq 2 ]; then pass; else fail "lookup with no list anywhere: exit status $rc" "$err"; fi
if [ -z "$out" ]; then pass; else fail "lookup with no list anywhere wrote answers" "$out"; fi
if [ "$kind" = native ]; then
  wanted_err="korva lookup: no data directory: none of these places holds a KORMAN.REC of 40 bytes or more:
  $work/nothing (KORVA_DIR)
  $work/nouser/korva (XDG_DATA_HOME)
  $work/nosys/korva (XDG_DATA_DIRS)
  $inst/bin (program directory)
Pack a list into one of them with 'korva pack LIST -o $work/nouser/korva', set KORVA_DIR to a data directory, or name one with --dir DIR.
The sample list installed with korva is in $inst/share/korva/sample (try --dir $inst/share/korva/sample)."
else
  bin=$(shown "$inst/bin")
  wanted_err="korva lookup: no data directory: none of these places holds a KORMAN.REC of 40 bytes or more:
  $nothing (KORVA_DIR)
  $bin (program directory)
Pack a list into one of them with 'korva pack LIST -o $bin', set KORVA_DIR to a data directory, or name one with --dir DIR.
The sample list installed with korva is in $(shown "$inst/sample") (try --dir $(shown "$inst/sample"))."
fi
if [ "$err" = "$wanted_err" ]; then pass; else
  fail "the message with no list anywhere" "$(diff <(echo "$err") <(echo "$wanted_err"))"; fi

# The message's own advice works: the list packed where it says is found.
if [ "$kind" = native ]; then
  (cd / && XDG_DATA_HOME="$work/nouser" XDG_DATA_DIRS="$work/nosys" \
    "${alone[@]}" pack "$work/routes.txt" -o "$work/nouser/korva" >/dev/null 2>&1)
  run_env -u KORVA_DIR XDG_DATA_HOME="$work/nouser" XDG_DATA_DIRS="$work/nosys" \
    -- "${alone[@]}" lookup QA5HH
  if [ "$rc" -eq 0 ] && [ "$out" = "$ours" ]; then pass; else
    fail "lookup after packing where the message says" "$out $err"; fi
fi

# --- korva find ------------------------------------------------------------
run_env KORVA_DIR="$(path_for "$work/korva-dir")" XDG_DATA_HOME="$work/nouser2" \
  XDG_DATA_DIRS="$work/xdg-sys" -- "${korva[@]}" find
expect_find_rc=$rc
bin=$(shown "$(dirname "$program")")
kd=$(shown "$work/korva-dir")
if [ "$kind" = native ]; then kd=$work/korva-dir; fi
if [ "$kind" = native ]; then
  wanted="data directory: $kd
places searched, in order (* the one chosen):
  * catalogue     $kd  (KORVA_DIR)
    no catalogue  $work/nouser2/korva  (XDG_DATA_HOME)
    catalogue     $work/xdg-sys/korva  (XDG_DATA_DIRS)
    catalogue     $bin  (program directory)
KvFindPath, the five exports' search: $bin/
  it tries the program's directory only (no drives here)"
  if [ "$expect_find_rc" -eq 0 ] && [ "$out" = "$wanted" ]; then pass; else
    fail "korva find: exit status $expect_find_rc" "$(diff <(echo "$out") <(echo "$wanted"))"; fi
else
  # Windows: no data directories; the drives KvFindPath tries are Wine's.
  case "$out" in
    "data directory: Z:"*"korva-dir"*) pass ;; *) fail "korva.exe find: data directory" "$out" ;; esac
  case "$out" in *XDG*) fail "korva.exe find lists data directories" "$out" ;; *) pass ;; esac
  case "$out" in
    *"  * catalogue     Z:"*"korva-dir  (KORVA_DIR)"*"    catalogue     $bin  (program directory)"*) pass ;;
    *) fail "korva.exe find: the places" "$out" ;; esac
  case "$out" in
    *"KvFindPath, the five exports' search: $bin\\"*"it tries the program's directory, then \\KORVA\\"*"on each of the drives"*"Z:"*) pass ;;
    *) fail "korva.exe find: KvFindPath's search" "$out" ;; esac
fi

run_env KORVA_DIR="$(path_for "$work/korva-dir")" XDG_DATA_HOME="$work/nouser2" \
  XDG_DATA_DIRS="$work/xdg-sys" -- "${korva[@]}" find --json
if [ "$kind" = native ]; then
  wanted='{"found":true,"directory":"'$kd'","origin":"KORVA_DIR","places":[{"directory":"'$kd'","origin":"KORVA_DIR","catalogue":true,"chosen":true},{"directory":"'$work'/nouser2/korva","origin":"XDG_DATA_HOME","catalogue":false,"chosen":false},{"directory":"'$work'/xdg-sys/korva","origin":"XDG_DATA_DIRS","catalogue":true,"chosen":false},{"directory":"'$bin'","origin":"program directory","catalogue":true,"chosen":false}],"kvfindpath":{"found":true,"directory":"'$bin'/","candidates":["'$bin'/"]}}'
  if [ "$rc" -eq 0 ] && [ "$out" = "$wanted" ]; then pass; else
    fail "korva find --json: exit status $rc" "$(diff <(echo "$out") <(echo "$wanted"))"; fi
else
  case "$out" in
    '{"found":true,"directory":"Z:'*'korva-dir","origin":"KORVA_DIR","places":[{'*'"origin":"program directory","catalogue":true,"chosen":false}],"kvfindpath":{"found":true,"directory":"Z:'*) pass ;;
    *) fail "korva.exe find --json" "$out" ;; esac
fi

# Nothing anywhere: exit status 1, and the advice on standard error.
run_env KORVA_DIR="$nothing" XDG_DATA_HOME="$work/nouser3" XDG_DATA_DIRS="$work/nosys" \
  -- "${alone[@]}" find
if [ "$rc" -eq 1 ]; then pass; else fail "find with no list anywhere: exit status $rc" "$err"; fi
case "$out" in "data directory: none"*) pass ;; *) fail "find with no list anywhere" "$out" ;; esac
case "$err" in *"korva pack LIST -o "*) pass ;; *) fail "find with no list anywhere: advice" "$err" ;; esac

echo "data directory ($kind): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
