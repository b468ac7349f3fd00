#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cmake --install of the Windows build into a fresh prefix, used as a host
# author would: a C host linked by mingw through lib<name>.dll.a, a host
# without C runtime linked by lld-link through <NAME>.lib (the format of
# Microsoft's linkers), both run under Wine against the installed DLL and
# sample data; the installed korva.exe from another directory; the layout.
#
# usage: windows_install_test.sh BUILD SOURCE WORK BITS MINGW_CC OBJDUMP WINE_RUN...
#   BITS 32 or 64; WINE_RUN the build's wine-run.sh (its prefix's
#   architecture matches the build). BUILD may be --installed=DIR: DIR is
#   an install tree already there (an unpacked release zip), tested as it
#   is.
set -u
build=$1 src=$2 work=$3 bits=$4 cc=$5 objdump=$6
shift 6
wine_run=("$@")
rm -rf "$work" && mkdir -p "$work"
case "$build" in
  --installed=*) prefix=${build#--installed=} build= ;;
  *) prefix=$work/prefix ;;
esac
name=KORVA$bits
lower=korva$bits
if [ "$bits" = 64 ]; then tool=korva64.exe; else tool=korva.exe; fi
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $1" >&2; [ -n "${2:-}" ] && printf '%s\n' "$2" | head -20 >&2; }
check() { if eval "$2"; then pass; else fail "$1"; fi; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

if [ -n "$build" ] && ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  fail "cmake --install" "$log"
  echo "windows_install: $passed passed, $failed failed"; exit 1
fi
for f in "bin/$name.DLL" "bin/$tool" include/korva.h "lib/$lower.def" \
         "lib/lib$lower.dll.a" "lib/$name.lib" doc/hosting.txt \
         doc/route-list.txt sample/routes.txt sample/KORMAN.REC sample/KV1.OVL \
         README.txt LICENSE.txt CHANGES.txt; do
  check "installed $f" "[ -f '$prefix/$f' ]"
done
# Text for Notepad: every line ends with CR LF, the last one too.
crlf_only() { [ -s "$1" ] && [ "$(grep -c $'\r$' "$1")" = "$(wc -l <"$1")" ] && [ "$(tail -c 2 "$1" | od -An -c | tr -d ' ')" = '\r\n' ]; }
for f in doc/hosting.txt doc/route-list.txt README.txt LICENSE.txt CHANGES.txt; do
  check "$f has CR LF line ends" "crlf_only '$prefix/$f'"
done
# The user's files: the licence and the changes as in the source, the
# README for this DLL and tool, not the developers' README.
repo=$src/../../..
check "LICENSE.txt is the licence" "[ \"\$(tr -d '\r' <'$prefix/LICENSE.txt')\" = \"\$(cat '$repo/LICENSE')\" ]"
check "CHANGES.txt is CHANGES.md" "[ \"\$(tr -d '\r' <'$prefix/CHANGES.txt')\" = \"\$(cat '$repo/CHANGES.md')\" ]"
check "README.txt names $name.DLL and bin\\$tool lookup --dir sample" \
  "grep -qF 'bin\\$name.DLL' '$prefix/README.txt' && grep -qF 'bin\\$tool lookup --dir sample QA5HH' '$prefix/README.txt'"
check "README.txt is whole: no @placeholder@ left" "! grep -q '@[A-Z_]*@' '$prefix/README.txt'"
check "no developers' README in doc/" "[ ! -e '$prefix/doc/README.txt' ] && [ ! -e '$prefix/README.md' ]"

run=$work/run
mkdir -p "$run" "$work/elsewhere"
cp "$prefix/bin/$name.DLL" "$run/"
sample=$(winpath "$prefix/sample")
want=$(printf 'Korva QSL Manager List, Issue 1, Sample list of invented routes\nQA5MGR')

# Imports of a host: the DLL by name, the two functions by plain name.
imports_plain_names() {
  local table
  table=$("$objdump" -p "$1" | sed -n "/DLL Name: $name.DLL/,/^\$/p")
  printf '%s\n' "$table" | grep -qE '[0-9]+ +KvSetPath$' &&
    printf '%s\n' "$table" | grep -qE '[0-9]+ +KvFindMgr$'
}

# The hosts are built from the tree alone (its include/ and lib/), put in
# its bin/ beside the DLL, and run from its folder with the data directory
# sample given relative, as the README tells a user of the zip.
# mingw, through lib<name>.dll.a.
if out=$("$cc" -O1 -static-libgcc -I"$prefix/include" -o "$prefix/bin/mingw_host.exe" \
         "$src/../consumer/consumer.c" "$prefix/lib/lib$lower.dll.a" 2>&1); then
  check "mingw host imports $name.DLL by plain names" "imports_plain_names '$prefix/bin/mingw_host.exe'"
  out=$(cd "$prefix" && "${wine_run[@]}" bin/mingw_host.exe sample QA5HH 2>&1 | tr -d '\r')
  check "mingw host answers QA5HH from the folder (got '$out')" "[ \"\$out\" = \"\$(printf -- '-1\n%s' \"\$want\")\" ]"
  out=$(cd "$run" && "${wine_run[@]}" "$prefix/bin/mingw_host.exe" "$sample" QA5HH 2>&1 | tr -d '\r')
  check "mingw host answers QA5HH from elsewhere, a full path (got '$out')" "[ \"\$out\" = \"\$(printf -- '-1\n%s' \"\$want\")\" ]"
else
  fail "mingw host links against lib$lower.dll.a" "$out"
fi

# lld-link, through <NAME>.lib; the kernel32 import library in the same
# format, made here from the four functions the host uses.
if [ "$bits" = 32 ]; then
  triple=i686-pc-windows-msvc machine=x86 dllmachine=i386 kill=-k
  k32='GetStdHandle@4 WriteFile@20 GetCommandLineA@0 ExitProcess@4'
else
  triple=x86_64-pc-windows-msvc machine=x64 dllmachine=i386:x86-64 kill=
  k32='GetStdHandle WriteFile GetCommandLineA ExitProcess'
fi
printf 'LIBRARY KERNEL32.dll\nEXPORTS\n' >"$work/kernel32.def"
for f in $k32; do printf '  %s\n' "$f" >>"$work/kernel32.def"; done
if out=$(llvm-dlltool -m $dllmachine -d "$work/kernel32.def" -l "$work/kernel32.lib" $kill 2>&1 &&
         clang --target=$triple -ffreestanding -fno-stack-protector -O1 \
           -I"$prefix/include" -c "$src/crt_free_host.c" -o "$work/crt_free_host.obj" 2>&1 &&
         lld-link /nologo /machine:$machine /entry:Start /subsystem:console /nodefaultlib \
           "$work/crt_free_host.obj" "$prefix/lib/$name.lib" "$work/kernel32.lib" \
           /out:"$prefix/bin/lld_host.exe" 2>&1); then
  check "lld-link host imports $name.DLL by plain names" "imports_plain_names '$prefix/bin/lld_host.exe'"
  out=$(cd "$prefix" && "${wine_run[@]}" bin/lld_host.exe sample 2>&1 | tr -d '\r')
  check "lld-link host answers QA5HH from the folder (got '$out')" "[ \"\$out\" = \"\$(printf 'set\n-1\n%s' \"\$want\")\" ]"
else
  fail "lld-link host links against $name.lib" "$out"
fi

# KORVA64.DLL carries the handle interface: the hosting guide's C sample,
# as a host author copies it, linked by mingw through lib<name>.dll.a
# against the installed header. KORVA32.DLL has neither the header
# installed nor the functions.
if [ "$bits" = 64 ]; then
  section=$(sed -n '/^## New hosts: the handle interface/,$p' "$src/../../../docs/hosting.md")
  printf '%s\n' "$section" | sed -n '/^```c$/,/^```$/p' | sed '1d;$d' >"$work/list_sample.c"
  title=$(printf '%s\n' "$want" | head -1)
  want_c=$(printf 'QA5HH: result -1\n%s\nQA5MGR\nZZ9ZZ: result 0\n%s\nA route for ZZ9ZZ was not found.' "$title" "$title")
  if out=$("$cc" -Wall -Werror -O1 -static-libgcc -I"$prefix/include" -o "$run/list_host.exe" \
           "$work/list_sample.c" "$prefix/lib/lib$lower.dll.a" 2>&1); then
    out=$(cd "$run" && "${wine_run[@]}" list_host.exe "$sample" QA5HH ZZ9ZZ 2>&1 | tr -d '\r' | head -6)
    check "hosting guide's C sample answers through $name.DLL (got '$out')" "[ \"\$out\" = \"\$want_c\" ]"
  else
    fail "hosting guide's C sample links against lib$lower.dll.a" "$out"
  fi
else
  check "no handle interface header beside KORVA32.DLL" "[ ! -e '$prefix/include/korva_list.h' ]"
fi

# The installed tool, started from another directory.
out=$(cd "$work/elsewhere" && "${wine_run[@]}" "$prefix/bin/$tool" lookup --dir "$sample" QA5HH 2>&1 | tr -d '\r')
check "installed $tool lookup (got '$out')" "[ \"\$out\" = \"\$want\" ]"

echo "windows_install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
