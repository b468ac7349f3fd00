#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Free Pascal unit (tools/pascal/korvalist.pas, in objfpc and in Delphi
# mode) and the C# class (tools/csharp/KorvaList.cs, under mono with its
# dllmap) compiled with their test programs and run against this build's
# library, over the packed sample list and a list with one long answer
# packed here; and the hosting guide's examples of the Python module, the
# unit and the class, run as the guide says. Exit 77 (skipped) when a
# compiler is missing and nothing failed.
#
# usage: bindings_test.sh SOURCE WORK LIBRARY_DIR SAMPLE_DIR KORVA_TOOL
set -u
src=$1 work=$2 libdir=$3 sample=$4 korva=$5
rm -rf "$work" && mkdir -p "$work"
export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
passed=0 failed=0 skipped=0
fail() { failed=$((failed + 1)); echo "FAIL: $1" >&2; [ -n "${2:-}" ] && printf '%s\n' "$2" | head -30 >&2; }
skip() { skipped=$((skipped + 1)); echo "SKIP: $1" >&2; }
# run NAME COMMAND...: the test program exits 0 when every answer matched.
run() {
  local name=$1 out
  shift
  if out=$(cd "$work" && "$@" "$sample" "$work/long" 2>&1); then
    passed=$((passed + 1))
  else
    fail "$name" "$out"
  fi
}

# 100 routes of 60 characters for QL1LL: an answer past the first buffer.
{ printf 'issue: 1\nlabel: Sample list of invented routes\n'
  for n in $(seq 0 99); do
    printf 'QL1LL Route %03d: via the Quillon Isle bureau, box 12345, QSL cards\n' "$n"
  done
  printf 'QA1AA QA9MGR\n'
} >"$work/long.txt"
if ! out=$("$korva" pack "$work/long.txt" -o "$work/long" 2>&1); then
  fail "korva pack of the long list" "$out"
fi

if ! command -v fpc >/dev/null 2>&1; then
  skip "Free Pascal unit: no fpc"
else
  for mode in objfpc delphi; do
    mkdir -p "$work/$mode"
    if out=$(fpc -v0 -M"$mode" -Fl"$libdir" -Fu"$src/tools/pascal" -FU"$work/$mode" \
             -FE"$work/$mode" "$src/tests/bindings/korvalist_test.pas" 2>&1) &&
       [ -x "$work/$mode/korvalist_test" ]; then
      run "Free Pascal unit ($mode mode)" "$work/$mode/korvalist_test"
    else
      fail "korvalist.pas compiles in $mode mode" "$out"
    fi
  done
fi

if ! command -v mcs >/dev/null 2>&1 || ! command -v mono >/dev/null 2>&1; then
  skip "C# class: no mcs or mono"
elif out=$(mcs -warnaserror -out:"$work/KorvaListTest.exe" "$src/tools/csharp/KorvaList.cs" \
           "$src/tests/bindings/KorvaListTest.cs" 2>&1); then
  cat >"$work/KorvaListTest.exe.config" <<'CONFIG'
<configuration>
  <dllmap dll="KORVA64.DLL" target="libkorva.so.2" />
</configuration>
CONFIG
  run "C# class under mono" mono "$work/KorvaListTest.exe"
else
  fail "KorvaList.cs compiles with mcs" "$out"
fi

# The guide's examples, from docs/hosting.md.
title='Korva QSL Manager List, Issue 1, Sample list of invented routes'
# example NAME WANTED COMMAND...: standard output, CR LF read as LF.
example() {
  local name=$1 want=$2 got
  shift 2
  got=$(cd "$work" && "$@" 2>&1 | tr -d '\r')
  if [ "$got" = "$want" ]; then passed=$((passed + 1))
  else fail "$name" "$(printf 'wanted:\n%s\ngot:\n%s' "$want" "$got")"; fi
}
samples=$work/samples
names=$(bash "$src/tests/hosting/extract_samples.sh" "$src/docs/hosting.md" "$samples")
for name in korva_module_example.py korvalist_example.pas KorvaListExample.cs; do
  printf '%s\n' "$names" | grep -qxF "$name" || fail "the guide has the example $name"
done
if [ -f "$samples/korva_module_example.py" ]; then
  example "the guide's Python example" "$(printf -- '-1 found\nQA5MGR')" \
    env PYTHONPATH="$src/tools/python" PYTHONDONTWRITEBYTECODE=1 KORVA_LIBRARY="$libdir/libkorva.so.2" \
    python3 "$samples/korva_module_example.py" "$sample" QA5HH
  example "the guide's Python example, no list" "$work/none: korva_open $work/none: no usable catalogue KORMAN.REC in the data directory (absent, unreadable, shorter than 40 bytes or larger than 1 MiB)" \
    env PYTHONPATH="$src/tools/python" PYTHONDONTWRITEBYTECODE=1 KORVA_LIBRARY="$libdir/libkorva.so.2" \
    python3 "$samples/korva_module_example.py" "$work/none" QA5HH
fi
if [ -f "$samples/korvalist_example.pas" ] && command -v fpc >/dev/null 2>&1; then
  mkdir -p "$work/example"
  if out=$(fpc -v0 -Fl"$libdir" -Fu"$src/tools/pascal" -FU"$work/example" -FE"$work/example" \
           "$samples/korvalist_example.pas" 2>&1); then
    example "the guide's Pascal example" "$(printf '%s\nQA6MGR\nQA6ALT\nLOTW ONLY\nresult 3' "$title")" \
      "$work/example/korvalist_example" "$sample" qa6kk
  else
    fail "the guide's Pascal example compiles" "$out"
  fi
fi
if [ -f "$samples/KorvaListExample.cs" ] && command -v mcs >/dev/null 2>&1; then
  if out=$(mcs -out:"$work/KorvaListExample.exe" "$samples/KorvaListExample.cs" \
           "$src/tools/csharp/KorvaList.cs" 2>&1); then
    cp "$work/KorvaListTest.exe.config" "$work/KorvaListExample.exe.config"
    example "the guide's C# example" "$(printf -- '-1\n%s\nQA5MGR' "$title")" \
      mono "$work/KorvaListExample.exe" "$sample" QA5HH
  else
    fail "the guide's C# example compiles" "$out"
  fi
fi

echo "bindings: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || exit 1
[ "$skipped" -eq 0 ] || exit 77
exit 0
