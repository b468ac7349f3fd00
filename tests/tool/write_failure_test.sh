#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every korva command that writes to standard output, run with standard
# output on a full device: the run must end with exit status 2 and say
# "write failed" on standard error, never succeed. Each row is also run
# with standard output on /dev/null, where it must end as it normally
# does, so that a row cannot pass by failing for some other reason.
#
# Usage as cli_test.sh. Under Wine the Windows program writes through the
# same Unix descriptor, so the full device refuses its writes as well.
set -u
. "$(dirname "$0")/tool_test_prelude.sh"

if [ ! -w /dev/full ]; then
  echo "write failures: no /dev/full on this machine; skipped"
  exit 77
fi

good="$work/data-good"
mkdir -p "$good"
"${fixture[@]}" "$(path_for "$src/fixtures/good.txt")" "$(path_for "$good")" >/dev/null ||
  fail "fixture good not written"
dir=$(path_for "$good")
log=$(path_for "$src/fixtures/log.adi")
harvest_log=$(path_for "$src/fixtures/harvest/log2.adi")
harvest_base=$(path_for "$src/fixtures/harvest/base.txt")

# normal exit status | the command's words
rows=(
  "0|--help"
  "0|--version"
  "0|help lookup"
  "0|lookup --help"
  "0|find --help"
  "0|check --help"
  "0|adif --help"
  "0|pack --help"
  "0|dump --help"
  "0|unpack --help"
  "0|harvest --help"
  "0|keygen --help"
  "0|release --help"
  "0|info --help"
  "0|info $dir"
  "0|info --json $dir"
  "0|lookup --dir $dir K1ABC"
  "0|lookup --dir $dir --json K1ABC"
  "0|lookup --dir $dir --exports --raw K1ABC"
  "0|dump $dir"
  "0|dump --json $dir"
  "0|check $dir"
  "0|check --json $dir"
  "0|find"
  "0|find --json"
  "0|unpack $dir"
  "0|adif --dir $dir $log"
  "0|harvest $harvest_log --base $harvest_base --diff"
)
for row in "${rows[@]}"; do
  wanted=${row%%|*}
  read -r -a words <<<"${row#*|}"
  "${korva[@]}" "${words[@]}" >/dev/null 2>"$work/err" </dev/null
  rc=$?
  if [ "$rc" -eq "$wanted" ]; then pass; else
    fail "korva ${words[*]} >/dev/null: exit status $rc, wanted $wanted" "$(cat "$work/err")"; fi
  "${korva[@]}" "${words[@]}" >/dev/full 2>"$work/err" </dev/null
  rc=$?
  err=$(tr -d '\r' <"$work/err")
  if [ "$rc" -eq 2 ]; then pass; else
    fail "korva ${words[*]} >/dev/full: exit status $rc, wanted 2" "$err"; fi
  case "$err" in
    *"standard output: write failed"*) pass ;;
    *) fail "korva ${words[*]} >/dev/full: no 'write failed' message" "$err" ;;
  esac
  # Said once, not once per failed write.
  count=$(grep -c "write failed" <<<"$err")
  if [ "$count" -eq 1 ]; then pass; else
    fail "korva ${words[*]} >/dev/full: 'write failed' said $count times" "$err"; fi
done

echo "write failures ($kind): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
