#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cmake --install of the native build into a fresh prefix, used as a host
# author and a user would use it: the library under its SONAME, the
# header, pkg-config, find_package(Korva) with Korva::korva, the installed
# korva run from another directory, the man page, the documents and the
# sample data. Then a staged install (DESTDIR) as packagers make it.
#
# usage: native_install_test.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -u
build=$1 src=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $1" >&2; [ -n "${2:-}" ] && printf '%s\n' "$2" | head -20 >&2; }
check() { if eval "$2"; then pass; else fail "$1"; fi; }

if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  fail "cmake --install" "$log"
  echo "$passed passed, $failed failed"; exit 1
fi

# The layout; libdir is lib here (a prefix other than /usr).
for f in lib/libkorva.so.2.0.0 include/korva.h include/korva_list.h lib/pkgconfig/korva.pc \
         lib/cmake/Korva/KorvaConfig.cmake lib/cmake/Korva/KorvaConfigVersion.cmake \
         lib/cmake/Korva/KorvaTargets.cmake bin/korva share/man/man1/korva.1 \
         share/man/man3/korva.3 share/man/man3/korva_list.3 \
         share/bash-completion/completions/korva \
         share/doc/korva/README.md share/doc/korva/hosting.md \
         share/doc/korva/route-list.md share/korva/sample/routes.txt \
         share/korva/sample/KORMAN.REC share/korva/sample/KV1.OVL \
         share/korva/bindings/korvalist.pas share/korva/bindings/KorvaList.cs; do
  check "installed $f" "[ -f '$prefix/$f' ]"
done
check "libkorva.so.2 -> libkorva.so.2.0.0" "[ \"\$(readlink '$prefix/lib/libkorva.so.2')\" = libkorva.so.2.0.0 ]"
check "libkorva.so -> libkorva.so.2" "[ \"\$(readlink '$prefix/lib/libkorva.so')\" = libkorva.so.2 ]"
soname=$(objdump -p "$prefix/lib/libkorva.so.2.0.0" | sed -n 's/^ *SONAME *//p')
check "SONAME libkorva.so.2 (got '$soname')" "[ '$soname' = libkorva.so.2 ]"
exports=$(nm -D --defined-only "$prefix/lib/libkorva.so.2.0.0" | awk '$2 == "T" {print $3}' | sort | tr '\n' ' ')
check "exactly the five exports and the handle interface (got '$exports')" "[ '$exports' = 'KvFindFull KvFindMgr KvFindPath KvSetPath LIBMAIN korva_close korva_errstr korva_find_directory korva_info korva_list_version korva_lookup korva_open korva_open_default korva_reopen korva_routes korva_search_places ' ]"

sample=$prefix/share/korva/sample
want=$(printf 'Korva QSL Manager List, Issue 1, Sample list of invented routes\nQA5MGR')
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"

# A host built with pkg-config only.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
flags=$(pkg-config --cflags --libs korva 2>&1 | sed "s/ *$//")
check "pkg-config --cflags --libs korva (got '$flags')" "[ '$flags' = '-I$prefix/include -L$prefix/lib -lkorva' ]"
check "pkg-config --modversion korva" "[ \"\$(pkg-config --modversion korva)\" = 2.0.0 ]"
if out=$(cc -o "$work/pc_host" "$src/consumer/consumer.c" $(pkg-config --cflags --libs korva) 2>&1); then
  out=$(cd "$elsewhere" && LD_LIBRARY_PATH=$prefix/lib "$work/pc_host" "$sample" QA5HH | tr -d '\r')
  check "pkg-config host answers QA5HH" "[ \"\$out\" = \"\$(printf -- '-1\n%s' \"\$want\")\" ]" || true
  needed=$(objdump -p "$work/pc_host" | sed -n 's/^ *NEEDED *\(libkorva.*\)/\1/p')
  check "pkg-config host needs libkorva.so.2 (got '$needed')" "[ '$needed' = libkorva.so.2 ]"
else
  fail "pkg-config host compiles" "$out"
fi

# A host project with find_package(Korva).
if out=$(cmake -S "$src/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" 2>&1 &&
         cmake --build "$work/consumer" 2>&1); then
  out=$(cd "$elsewhere" && "$work/consumer/consumer" "$sample" QA5HH | tr -d '\r')
  check "find_package(Korva) host answers QA5HH" "[ \"\$out\" = \"\$(printf -- '-1\n%s' \"\$want\")\" ]"
else
  fail "find_package(Korva) host builds" "$out"
fi
# The installed tool, from another directory, finds the installed library.
out=$(cd "$elsewhere" && env -u LD_LIBRARY_PATH "$prefix/bin/korva" lookup --dir "$sample" QA5HH 2>&1)
check "installed korva lookup (got '$out')" "[ \"\$out\" = \"\$want\" ]"
check "installed korva --help" "(cd '$elsewhere' && '$prefix/bin/korva' --help | grep -q '^Usage: korva COMMAND')"
# The tool links the core and needs no library to start (no NEEDED
# libkorva); it loads the installed library of its own prefix, through its
# RUNPATH, for the five exports as a host sees them, and exports none of
# the library's names, so that the loaded library's calls stay its own.
dynamic=$(readelf -d "$prefix/bin/korva" 2>&1)
check "installed korva needs no libkorva at start" "! printf '%s' \"\$dynamic\" | grep -q 'NEEDED.*libkorva'"
check "installed korva's RUNPATH is \$ORIGIN/../lib" "printf '%s' \"\$dynamic\" | grep -qF 'Library runpath: [\$ORIGIN/../lib]'"
exported=$(nm -D --defined-only "$prefix/bin/korva" | awk '{print $3}' | grep -E '^(Kv|korva_|LIBMAIN)' | tr '\n' ' ')
check "installed korva exports none of the library's names (got '$exported')" "[ -z '$exported' ]"
out=$(cd "$elsewhere" && env -u LD_LIBRARY_PATH "$prefix/bin/korva" lookup --exports --dir "$sample" QA5HH 2>&1)
check "installed korva lookup --exports loads the installed library (got '$out')" "[ \"\$out\" = \"\$want\" ]"
out=$(cd "$elsewhere" && env -u LD_LIBRARY_PATH "$prefix/bin/korva" --version 2>&1)
check "installed korva --version names the installed library (got '$out')" \
  "[ \"\$out\" = \"\$(printf 'korva 2.0.0\nlibrary: %s, file version 2.0.0' '$prefix/lib/libkorva.so.2.0.0')\" ]"
# The tool alone, its prefix holding no library: everything but the five
# exports works; those name the library and why it was not loaded. (A
# libkorva.so.2 in the loader's cache would be loaded instead: then this
# is not tried.)
alone=$work/alone
mkdir -p "$alone/bin" && cp "$prefix/bin/korva" "$alone/bin/"
if ldconfig -p 2>/dev/null | grep -q 'libkorva\.so\.2 '; then
  echo "note: libkorva.so.2 is in the loader's cache; the tool without its library is not tried"
else
  out=$(cd "$elsewhere" && env -u LD_LIBRARY_PATH "$alone/bin/korva" lookup --dir "$sample" QA5HH 2>&1)
  check "korva without its library: lookup (got '$out')" "[ \"\$out\" = \"\$want\" ]"
  status=0
  out=$(cd "$elsewhere" && env -u LD_LIBRARY_PATH "$alone/bin/korva" --version 2>&1) || status=$?
  check "korva without its library: --version exits 0 (got $status)" "[ $status -eq 0 ]"
  check "korva without its library: --version names the library and what needs it (got '$out')" \
    "[ \"\$out\" = \"\$(printf 'korva 2.0.0\nlibrary: libkorva.so.2: cannot be loaded (cannot open shared object file: No such file or directory); only lookup --exports, adif --exports and find need it')\" ]"
  status=0
  out=$(cd "$elsewhere" && env -u LD_LIBRARY_PATH "$alone/bin/korva" lookup --exports --dir "$sample" QA5HH 2>&1) || status=$?
  check "korva without its library: lookup --exports exits 2 naming it (got $status, '$out')" \
    "[ $status -eq 2 ] && [ \"\$out\" = 'korva lookup: libkorva.so.2: cannot be loaded (cannot open shared object file: No such file or directory)' ]"
fi
# With no list in any place it searches, the installed tool names the
# installed sample; with KORVA_DIR it answers from / without --dir.
no_lists=(env -u KORVA_DIR -u LD_LIBRARY_PATH XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$work/none")
out=$(cd / && "${no_lists[@]}" "$prefix/bin/korva" lookup QA5HH 2>&1)
check "installed korva without a list names the installed sample (got '$out')" \
  "[[ \"\$out\" == *'The sample list installed with korva is in $prefix/share/korva/sample '* ]]"
out=$(cd / && "${no_lists[@]}" KORVA_DIR="$sample" "$prefix/bin/korva" lookup QA5HH 2>&1)
check "installed korva lookup with KORVA_DIR (got '$out')" "[ \"\$out\" = \"\$want\" ]"

# The man pages as man finds them in the prefix: korva(1) names every
# command of --help, and every name in the NAME line of a library page
# (LIBMAIN aside) opens that page. tests/docs holds the pages' content to
# the tool and the headers.
export MANPATH=$prefix/share/man
page=$(MANWIDTH=200 man korva 2>/dev/null)
commands=$("$prefix/bin/korva" --help | sed -n '/^Commands:$/,/^$/p' | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p')
check "korva --help lists commands" "[ -n \"\$commands\" ]"
for command in $commands; do
  check "man korva describes 'korva $command'" "printf '%s\n' \"\$page\" | grep -q '^ *korva $command\\b'"
done
for page_file in korva.3 korva_list.3; do
  title=$(sed -n 's/^\.TH \([A-Z_]*\) 3 .*/\1/p' "$prefix/share/man/man3/$page_file")
  names=$(sed -n '/^\.SH NAME/{n;p;q}' "$prefix/share/man/man3/$page_file" | sed 's/ *\\-.*//; s/,/ /g')
  for name in $names; do
    [ "$name" = LIBMAIN ] && continue
    out=$(MANWIDTH=80 man 3 "$name" 2>&1 | head -1)
    check "man 3 $name opens $page_file (got '$out')" "printf '%s' \"\$out\" | grep -q '^$title(3)'"
  done
done
unset MANPATH

# The completion where the bash-completion package's loader finds it for
# a prefix on XDG_DATA_DIRS, as it loads it when korva is first completed.
loader=/usr/share/bash-completion/bash_completion
if [ -r "$loader" ]; then
  out=$(cd "$elsewhere" && XDG_DATA_DIRS=$prefix/share bash -c \
        'source "$1" && __load_completion korva && complete -p korva' _ "$loader" 2>&1)
  check "bash-completion loads the installed completion (got '$out')" "[ \"\$out\" = 'complete -F _korva korva' ]"
else
  fail "bash-completion's $loader (scripts/setup.sh installs it)"
fi

# The handle interface's samples in the hosting guide, as a host author
# copies them: the C program built with pkg-config, the Python one run
# with ctypes, both against the installed library.
guide=$prefix/share/doc/korva/hosting.md
# The first C and the first Python sample of the section: later sections hold other examples.
section=$(sed -n '/^## New hosts: the handle interface/,$p' "$guide")
printf '%s\n' "$section" | sed -n '/^```c$/,/^```$/{p;/^```$/q}' | sed '1d;$d' >"$work/list_sample.c"
printf '%s\n' "$section" | sed -n '/^```python$/,/^```$/{p;/^```$/q}' | sed '1d;$d' >"$work/korva_sample.py"
title=$(printf '%s\n' "$want" | head -1)
want_c=$(printf 'QA5HH: result -1\n%s\nQA5MGR\nZZ9ZZ: result 0\n%s\nA route for ZZ9ZZ was not found.' "$title" "$title")
if out=$(cc -Wall -Werror -o "$work/list_host" "$work/list_sample.c" $(pkg-config --cflags --libs korva) 2>&1); then
  out=$(cd "$elsewhere" && LD_LIBRARY_PATH=$prefix/lib "$work/list_host" "$sample" QA5HH ZZ9ZZ | tr -d '\r' | head -6)
  check "hosting guide's C sample answers (got '$out')" "[ \"\$out\" = \"\$want_c\" ]"
else
  fail "hosting guide's C sample compiles" "$out"
fi
if command -v python3 >/dev/null; then
  out=$(cd "$elsewhere" && KORVA_LIBRARY=$prefix/lib/libkorva.so.2 python3 "$work/korva_sample.py" "$sample" QA5HH 2>&1)
  check "hosting guide's Python sample answers (got '$out')" "[ \"\$out\" = \"\$(printf 'QA5HH -1\n%s' \"\$want\")\" ]"
  out=$(cd "$elsewhere" && KORVA_LIBRARY=$prefix/lib/libkorva.so.2 python3 "$work/korva_sample.py" "$work/no-such-dir" QA5HH 2>&1)
  check "hosting guide's Python sample reports a missing list (got '$out')" "printf '%s' \"\$out\" | grep -q 'no usable catalogue KORMAN.REC'"
else
  fail "python3 for the hosting guide's Python sample (scripts/setup.sh installs it)"
fi

# Staged: the files under DESTDIR, the package files naming the prefix.
staged=$work/staged
if out=$(DESTDIR=$staged cmake --install "$build" --prefix /usr/local/korva-test 2>&1); then
  check "DESTDIR install under DESTDIR" "[ -f '$staged/usr/local/korva-test/lib/libkorva.so.2.0.0' ] && [ ! -e /usr/local/korva-test ]"
  check "DESTDIR install: korva.pc names the prefix" "grep -qx 'prefix=/usr/local/korva-test' '$staged/usr/local/korva-test/lib/pkgconfig/korva.pc'"
else
  fail "DESTDIR install" "$out"
fi

echo "native_install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
