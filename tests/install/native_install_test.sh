#!/usr/bin/env bash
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
for f in lib/libkorva.so.2.0.0 include/korva.h lib/pkgconfig/korva.pc \
         lib/cmake/Korva/KorvaConfig.cmake lib/cmake/Korva/KorvaConfigVersion.cmake \
         lib/cmake/Korva/KorvaTargets.cmake bin/korva share/man/man1/korva.1 \
         share/doc/korva/README.md share/doc/korva/hosting.md \
         share/doc/korva/route-list.md share/korva/sample/routes.txt \
         share/korva/sample/KORMAN.REC share/korva/sample/KV1.OVL; do
  check "installed $f" "[ -f '$prefix/$f' ]"
done
check "libkorva.so.2 -> libkorva.so.2.0.0" "[ \"\$(readlink '$prefix/lib/libkorva.so.2')\" = libkorva.so.2.0.0 ]"
check "libkorva.so -> libkorva.so.2" "[ \"\$(readlink '$prefix/lib/libkorva.so')\" = libkorva.so.2 ]"
soname=$(objdump -p "$prefix/lib/libkorva.so.2.0.0" | sed -n 's/^ *SONAME *//p')
check "SONAME libkorva.so.2 (got '$soname')" "[ '$soname' = libkorva.so.2 ]"
exports=$(nm -D --defined-only "$prefix/lib/libkorva.so.2.0.0" | awk '$2 == "T" {print $3}' | sort | tr '\n' ' ')
check "exactly the five exports (got '$exports')" "[ '$exports' = 'KvFindFull KvFindMgr KvFindPath KvSetPath LIBMAIN ' ]"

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

# The man page: every command of --help has its section, holding the
# command's --help text as printed (backslashes and all).
page=$(MANWIDTH=200 man -l "$prefix/share/man/man1/korva.1" 2>/dev/null | sed 's/^ *//')
commands=$("$prefix/bin/korva" --help | sed -n '/^Commands:$/,/^$/p' | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p')
check "korva --help lists commands" "[ -n \"\$commands\" ]"
for command in $commands; do
  missing=$("$prefix/bin/korva" "$command" --help | sed 's/^ *//' | while IFS= read -r line; do
    [ -z "$line" ] && continue
    printf '%s\n' "$page" | grep -qxF -- "$line" || printf '%s\n' "$line"
  done)
  check "man page holds 'korva $command --help'" "[ -z \"\$missing\" ]" || printf '%s\n' "$missing" | head -3 >&2
done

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
