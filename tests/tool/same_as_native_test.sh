#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korva.exe under Wine against the native korva: the same commands on the
# same data directory must print the same answers and exit the same way.
# Windows text output ends its lines with CR LF, which is dropped before
# comparing; --raw output and ADIF files are compared byte for byte.
#
# Usage: same_as_native_test.sh SOURCE_DIR WORK_DIR NATIVE_KORVA WINE_RUN KORVA_EXE FIXTURE_EXE
set -u
src=$1 work=$2 native=$3 wine_run=$4 exe=$5 fixture=$6
if [ ! -x "$native" ]; then
  echo "same_as_native: no native korva at $native (build it first); skipped"
  exit 77
fi
rm -rf "$work" && mkdir -p "$work/data"
"$wine_run" "$fixture" "Z:$src/fixtures/good.txt" "Z:$work/data" || exit 1
cp "$src/fixtures/log.adi" "$work/log.adi"
cp "$src/fixtures/fill.adi" "$work/fill.adi"

passed=0 failed=0
compare() { # name binary|text args... (paths as {DIR} and {LOG})
  local name=$1 mode=$2
  shift 2
  local native_args=() exe_args=() arg
  for arg in "$@"; do
    native_args+=("${arg//\{W\}/$work}")
    exe_args+=("${arg//\{W\}/Z:$work}")
  done
  "$native" "${native_args[@]}" >"$work/native.out" 2>/dev/null
  local native_rc=$?
  "$wine_run" "$exe" "${exe_args[@]}" >"$work/exe.out" 2>/dev/null
  local exe_rc=$?
  if [ "$mode" = text ]; then
    tr -d '\r' <"$work/exe.out" >"$work/exe.txt" && mv "$work/exe.txt" "$work/exe.out"
  fi
  if [ "$native_rc" -eq "$exe_rc" ] && cmp -s "$work/native.out" "$work/exe.out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name: exit $native_rc (native) and $exe_rc (korva.exe)" >&2
    diff "$work/native.out" "$work/exe.out" | head -20 >&2
  fi
}

calls=(K1ABC K2AA K3BB K4CC K5H K6P K7CB K8DASH NOPE k1abc)
compare "lookup" text lookup --dir "{W}/data" "${calls[@]}"
compare "lookup --full" text lookup --full --dir "{W}/data" "${calls[@]}"
compare "lookup --json" text lookup --json --dir "{W}/data" "${calls[@]}"
compare "lookup --raw" binary lookup --raw --full --dir "{W}/data" "${calls[@]}"
compare "adif" binary adif --dir "{W}/data" "{W}/log.adi"
# The careful fill and the reverse lookup on a list of dated routes.
"$native" pack "$src/fixtures/fill.txt" -o "$work/fill" >/dev/null 2>&1 || exit 1
compare "adif careful fill" binary adif --dir "{W}/fill" --sent-via --qslmsg --base-call "{W}/fill.adi"
compare "adif --replace --text" binary adif --dir "{W}/fill" --replace --text "{W}/fill.adi"
compare "managed-by --json" text managed-by --json --dir "{W}/fill" QA9MGR
# Dated routes and portable calls, packed by the native korva.
"$native" pack "$src/fixtures/dated.txt" -o "$work/dated" >/dev/null 2>&1 || exit 1
dated=(VP2ETN OZ/DD5PX k1abc/p K1ABC QA9ZZ/P NOPE)
compare "lookup --json --date" text lookup --json --date 2010-01-01 --dir "{W}/dated" "${dated[@]}"
compare "lookup --date --base-call" text lookup --date 2009-05-22 --base-call --dir "{W}/dated" "${dated[@]}"
compare "lookup --json --base-call --full" text lookup --json --base-call --full --dir "{W}/dated" "${dated[@]}"
compare "unpack of dated routes" text unpack "{W}/dated"
# The sample list packed beside each program: the zero-configuration answer.
compare "lookup of the sample beside the program" text lookup --json QA5HH QA4GG QC3XX NOPE

# korva harvest, from the work folder with relative names (as a user
# types them): the diff on standard output, and the list's bytes.
cp "$src/fixtures/harvest/"* "$work/" && cd "$work" || exit 1
harvest_args=(harvest log1.adi log2.adi truncated.adi --spots spots.txt)
compare "harvest --base --diff" text "${harvest_args[@]}" --base base.txt --diff
"$native" "${harvest_args[@]}" -o native-list.txt 2>/dev/null
"$wine_run" "$exe" "${harvest_args[@]}" -o exe-list.txt 2>/dev/null
if [ -s native-list.txt ] && cmp -s native-list.txt exe-list.txt; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAIL: harvest -o: the lists differ" >&2
fi
cd - >/dev/null || exit 1

echo "same_as_native: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
