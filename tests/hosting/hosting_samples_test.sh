#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The hosting guide's samples, compiled and run as a host author would run
# them, against this build installed into a fresh prefix and its sample
# list, so that the guide cannot drift from the library:
#   native   korva_native.c (pkg-config), korva_host.py (ctypes),
#            korva_host.pas (Free Pascal), KorvaHost.cs with its dllmap
#            (mono); the Delphi fragment in Free Pascal's Delphi mode with
#            the Linux library, and the Windows C# declarations compiled by
#            mcs; a compiler that is not installed skips its sample
#   windows  korva_runtime.c (LoadLibraryA) and korva_linked.c (the
#            import library), built with the tree's mingw compiler into the
#            installed bin/ and run under Wine from the installed folder,
#            the zip's layout, as the guide says
# Each sample run must end with status 0 found, 1 not found, and 2 with a
# message when its lookup fails: no list (301), no overlay (302), an empty
# callsign (303).
# Exit 77 (skipped) when a sample's compiler is missing and nothing failed.
#
# usage: hosting_samples_test.sh native BUILD SOURCE WORK
#        hosting_samples_test.sh windows BUILD SOURCE WORK BITS MINGW_CC WINE_RUN...
set -u
kind=$1 build=$2 src=$3 work=$4
shift 4
rm -rf "$work" && mkdir -p "$work"
passed=0 failed=0 skipped=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $1" >&2; [ -n "${2:-}" ] && printf '%s\n' "$2" | head -20 >&2; }
skip() { skipped=$((skipped + 1)); echo "SKIP: $1" >&2; }
# expect NAME WANTED COMMAND...: runs COMMAND in the work's other directory
# and compares its output (standard error too, CR LF read as LF); it must
# end with status 0.
expect() { expect_exit "$1" 0 "$2" "${@:3}"; }
# expect_exit NAME STATUS WANTED COMMAND...: the same, ending with STATUS
# (a sample whose lookup failed must say so and end with 2).
expect_exit() {
  local name=$1 status=$2 want=$3 got code
  shift 3
  got=$(cd "$work/elsewhere" && "$@" 2>&1)
  code=$?
  got=$(printf '%s' "$got" | tr -d '\r')
  if [ "$got" = "$want" ] && [ "$code" = "$status" ]; then
    pass
  else
    fail "$name" "$(printf 'wanted, status %s:\n%s\ngot, status %s:\n%s' "$status" "$want" "$code" "$got")"
  fi
}
finish() {
  echo "hosting_samples ($kind): $passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ] || exit 1
  [ "$skipped" -eq 0 ] || exit 77
  exit 0
}

samples=$work/samples
names=$(bash "$(dirname "$0")/extract_samples.sh" "$src/docs/hosting.md" "$samples")
prefix=$work/prefix
if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  fail "cmake --install" "$log"; finish
fi
mkdir -p "$work/elsewhere"
title='Korva QSL Manager List, Issue 1, Sample list of invented routes'
has_sample() {
  if printf '%s\n' "$names" | grep -qxF "$1"; then return 0; fi
  fail "the guide has the sample $1"; return 1
}

# first_lines N COMMAND...: the first N lines COMMAND writes, ending with
# COMMAND's status.
first_lines() {
  local n=$1 out code
  shift
  out=$("$@" 2>&1)
  code=$?
  printf '%s\n' "$out" | head -n "$n"
  return "$code"
}
# A list that is not there, and a catalogue without its overlay: each
# sample that looks up in them must report the failure.
none=$work/none
missing() { printf 'no usable list in %s\n%s: KORVA DATABASE NOT FOUND: %s\\KORMAN.REC' "$none" "$1" "$none"; }

if [ "$kind" = native ]; then
  sample=$prefix/share/korva/sample
  mkdir -p "$work/catalogue-only"
  cp "$sample/KORMAN.REC" "$work/catalogue-only/"
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig LD_LIBRARY_PATH=$prefix/lib

  if has_sample korva_native.c; then
    if out=$(cc -Wall -Wextra -Werror -o "$work/korva_native" "$samples/korva_native.c" \
             $(pkg-config --cflags --libs korva) 2>&1); then
      expect "C: one line (-1)" "$(printf '1 lines\n%s\nQA5MGR' "$title")" "$work/korva_native" "$sample" QA5HH
      expect "C: one line (1)" "$(printf '1 lines\n%s\nVia the Quillon QSL Bureau, Box 1, Quillon Isle' "$title")" \
        "$work/korva_native" "$sample" QA1CC
      expect "C: not found" "$(printf '0 lines\n%s\nA route for QZ9ZZ was not found.' "$title")" \
        sh -c "'$work/korva_native' '$sample' qz9zz | head -3"
      expect "C: a relative directory" "$(printf '1 lines\n%s\nQA5MGR' "$title")" \
        sh -c "cd '$prefix/share/korva' && '$work/korva_native' sample QA5HH"
      expect_exit "C: no list" 2 "$(printf 'no usable list in %s\nkorva_native: KORVA DATABASE NOT FOUND: %s\\KORMAN.REC' "$work/none" "$work/none")" \
        "$work/korva_native" "$work/none" QA5HH
      expect_exit "C: no overlay" 2 "korva_native: $work/catalogue-only\\KV1.OVL missing or corrupt." \
        "$work/korva_native" "$work/catalogue-only" QA5HH
      expect_exit "C: empty callsign" 2 "korva_native: No Callsign Entered!" "$work/korva_native" "$sample" ""
    else
      fail "C sample compiles with pkg-config" "$out"
    fi
  fi

  if has_sample korva_host.py; then
    python=$(command -v python3 || true)
    if [ -z "$python" ]; then
      skip "Python sample: no python3"
    else
      expect "Python: brief" "$(printf '1 lines\nQA5MGR')" "$python" "$samples/korva_host.py" "$sample" QA5HH
      expect "Python: full" "$(printf '3 lines\nQA5MGR\nDirect only\nInclude a stamped envelope')" \
        "$python" "$samples/korva_host.py" "$sample" QA5HH --full
      expect "Python: three routes" "$(printf '3 lines\nQA6MGR\nQA6ALT\nLOTW ONLY')" \
        "$python" "$samples/korva_host.py" "$sample" qa6kk
      expect_exit "Python: not found" 1 "$(printf '0 lines\nA route for QZ9ZZ was not found.')" \
        first_lines 2 "$python" "$samples/korva_host.py" "$sample" qz9zz
      expect_exit "Python: no list" 2 "$(missing korva_host)" "$python" "$samples/korva_host.py" "$none" QA5HH
      # What the guide says of a host that sets no directory: the lookup
      # looks in the interpreter's folder.
      expect "Python: the default directory is the interpreter's" "ok" "$python" -c '
import ctypes, os, sys
korva = ctypes.CDLL("libkorva.so.2")
answer = ctypes.create_string_buffer(16384)
result = korva.KvFindMgr(b"QA5HH", answer)
folder = os.path.dirname(os.path.realpath(sys.executable))
want = "KORVA DATABASE NOT FOUND: " + folder + "\\KORMAN.REC"
print("ok" if (result, answer.value.decode()) == (301, want) else (result, answer.value, want))'
    fi
  fi

  if has_sample korva_host.pas; then
    if ! command -v fpc >/dev/null 2>&1; then
      skip "Free Pascal sample: no fpc"
    elif out=$(cd "$work" && fpc -v0 -Fl"$prefix/lib" -FE"$work" "$samples/korva_host.pas" 2>&1) &&
         [ -x "$work/korva_host" ]; then
      expect "Free Pascal" "$(printf '1 lines\n%s\nVia the Quillon QSL Bureau, Box 1, Quillon Isle' "$title")" \
        "$work/korva_host" "$sample" QA1CC
      expect_exit "Free Pascal: no list" 2 "$(missing korva_host)" "$work/korva_host" "$none" QA5HH
    else
      fail "Free Pascal sample compiles" "$out"
    fi
  fi

  # The Delphi fragment in a program of Free Pascal's Delphi mode, with the
  # Linux library and convention for the Windows ones; the sample data
  # beside the program, where KvFindPath looks first.
  if has_sample korva_delphi.pas; then
    if ! command -v fpc >/dev/null 2>&1; then
      skip "Delphi sample: no fpc"
    else
      mkdir -p "$work/delphi"
      cp "$sample/KORMAN.REC" "$sample/KV1.OVL" "$work/delphi/"
      { echo 'program korva_delphi;'
        echo '{$mode delphi}'
        sed "s/stdcall; external 'KORVA32.DLL'/cdecl; external 'korva'/" "$samples/korva_delphi.pas"
        printf 'begin\n  if not ShowRoute(%s) then Halt(2);\nend.\n' "'qa5hh'"
      } >"$work/delphi/korva_delphi.pas"
      if out=$(cd "$work/delphi" && fpc -v0 -Fl"$prefix/lib" korva_delphi.pas 2>&1) &&
         [ -x "$work/delphi/korva_delphi" ]; then
        expect "Delphi, in Free Pascal's Delphi mode" "$(printf -- '-1: %s\nQA5MGR' "$title")" \
          "$work/delphi/korva_delphi"
        # Alone in a folder: KvFindPath finds nothing, the lookup answers 301.
        mkdir -p "$work/delphi-alone"
        cp "$work/delphi/korva_delphi" "$work/delphi-alone/"
        expect_exit "Delphi: no list" 2 \
          "lookup failed (301): KORVA DATABASE NOT FOUND: $work/delphi-alone\\KORMAN.REC" \
          "$work/delphi-alone/korva_delphi"
      else
        fail "Delphi sample compiles in Delphi mode" "$out"
      fi
    fi
  fi

  if has_sample KorvaHost.cs && has_sample KorvaHost.exe.config && has_sample Korva.cs; then
    if ! command -v mcs >/dev/null 2>&1 || ! command -v mono >/dev/null 2>&1; then
      skip "C# sample: no mcs or mono"
    elif ! out=$(mcs -target:library -out:"$work/Korva.dll" "$samples/Korva.cs" 2>&1); then
      fail "the Windows C# declarations compile with mcs" "$out"
    elif out=$(mcs -out:"$work/KorvaHost.exe" "$samples/KorvaHost.cs" 2>&1); then
      cp "$samples/KorvaHost.exe.config" "$work/"
      expect "C# under mono, through the dllmap" "$(printf '3 lines\n%s\nQA6MGR\nQA6ALT\nLOTW ONLY' "$title")" \
        mono "$work/KorvaHost.exe" "$sample" QA6KK
      expect_exit "C# under mono: no list" 2 "$(missing KorvaHost)" mono "$work/KorvaHost.exe" "$none" QA5HH
    else
      fail "C# sample compiles with mcs" "$out"
    fi
  fi
  finish
fi

# Windows: each host built into the installed bin/, beside the DLL, and run
# from the installed folder with the data directory sample/ given relative,
# as the guide tells a user of the zip (the install tree is the zip's
# layout); given only a callsign, from a folder holding the DLL and the
# sample data, which KvFindPath finds there first (the program's own
# directory).
# -Wall only: -Wextra flags the FARPROC casts that 64-bit mingw sees in
# every host that calls GetProcAddress.
bits=$1 cc=$2
shift 2
wine_run=("$@")
name=KORVA$bits lower=korva$bits
run=$work/run
mkdir -p "$run"
cp "$prefix/bin/$name.DLL" "$prefix"/sample/KORMAN.REC "$prefix"/sample/KV1.OVL "$run/"
in_folder() { (cd "$prefix" && "${wine_run[@]}" "$@"); }
folder=$(printf 'Z:%s' "$prefix" | tr / '\\')
missing_here() { printf 'no usable list in none\n%s: KORVA DATABASE NOT FOUND: %s\\none\\KORMAN.REC' "$1" "$folder"; }
if has_sample korva_runtime.c; then
  if out=$("$cc" -Wall -Werror -O1 -static-libgcc -o "$prefix/bin/korva_runtime.exe" \
           "$samples/korva_runtime.c" 2>&1); then
    expect "C at run time ($name), from the folder" "$(printf '1 lines\n%s\nQA5MGR' "$title")" \
      in_folder bin/korva_runtime.exe sample QA5HH
    expect_exit "C at run time ($name): not found" 1 \
      "$(printf '0 lines\n%s\nA route for QZ9ZZ was not found.' "$title")" \
      first_lines 3 in_folder bin/korva_runtime.exe sample qz9zz
    expect_exit "C at run time ($name): no list" 2 "$(missing_here korva_runtime)" \
      in_folder bin/korva_runtime.exe none QA5HH
    expect_exit "C at run time ($name): empty callsign" 2 "korva_runtime: No Callsign Entered!" \
      in_folder bin/korva_runtime.exe sample ""
    cp "$prefix/bin/korva_runtime.exe" "$run/"
    expect "C at run time ($name), the list KvFindPath finds" "$(printf '1 lines\n%s\nQA5MGR' "$title")" \
      "${wine_run[@]}" "$run/korva_runtime.exe" QA5HH
  else
    fail "korva_runtime.c compiles" "$out"
  fi
fi
if has_sample korva_linked.c; then
  if out=$("$cc" -Wall -Wextra -Werror -O1 -static-libgcc -I"$prefix/include" -o "$prefix/bin/korva_linked.exe" \
           "$samples/korva_linked.c" "$prefix/lib/lib$lower.dll.a" 2>&1); then
    expect "C through lib$lower.dll.a, from the folder" \
      "$(printf '3\n%s\nQA5MGR\nDirect only\nInclude a stamped envelope' "$title")" \
      in_folder bin/korva_linked.exe sample QA5HH
    expect_exit "C through lib$lower.dll.a: no list" 2 "$(missing_here korva_linked)" \
      in_folder bin/korva_linked.exe none QA5HH
  else
    fail "korva_linked.c links with lib$lower.dll.a" "$out"
  fi
fi
finish
