#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The one test command: installs the tools (scripts/setup.sh), configures
# and builds the native library and tools in build/native, KORVA32.DLL
# with the Windows programs in build/win32 and its 64-bit twin KORVA64.DLL
# in build/win64, and runs every test of the three builds (the Windows
# ones under Wine, in a win32 or win64 prefix the run makes for itself),
# then the release files (scripts/release.sh --check, which also installs
# and purges the Debian packages when run as root), the fuzzers briefly and the
# threaded calls under ThreadSanitizer. Exits non-zero when any step or any
# test fails.
#
# usage: scripts/test.sh [--no-setup] [--help]
# KORVA_BUILD_ROOT=DIR puts the builds under DIR instead of build/.
set -uo pipefail

usage() {
  sed -n '3,14p' "$0" | sed 's/^# \{0,1\}//'
}

setup=1
for arg in "$@"; do
  case "$arg" in
    --no-setup) setup=0 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "test.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

# A relative KORVA_BUILD_ROOT is taken from the caller's directory, as
# any path given in a shell is.
case "${KORVA_BUILD_ROOT:-}" in
  ''|/*) ;;
  *) KORVA_BUILD_ROOT=$PWD/$KORVA_BUILD_ROOT; export KORVA_BUILD_ROOT ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2
jobs=$(nproc 2>/dev/null || echo 4)

if [ "$setup" -eq 1 ]; then
  ./scripts/setup.sh || { echo "test.sh: set-up failed" >&2; exit 1; }
fi

builds=${KORVA_BUILD_ROOT:-build}
failed=()
build() {  # name, extra cmake arguments...
  local name=$1; shift
  local log="$builds/$name.configure.log"
  echo "== $builds/$name: configure and build"
  cmake -S "$root" -B "$builds/$name" "$@" >"$log" 2>&1 ||
    { cat "$log" >&2; return 1; }
  cmake --build "$builds/$name" -j "$jobs"
}
run_tests() {  # name
  echo "== $builds/$1: tests"
  (cd "$builds/$1" && ctest --output-on-failure -j "$jobs")
}

mkdir -p "$builds"
for name in native win32 win64; do
  extra=()
  [ "$name" = win32 ] && extra=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake")
  [ "$name" = win64 ] && extra=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake")
  if ! build "$name" "${extra[@]}"; then
    failed+=("$builds/$name: build")
  elif ! run_tests "$name"; then
    failed+=("$builds/$name: tests")
  fi
done

# The release files, each tried as its user would. As root (CI runs so) the
# Debian packages are also installed with apt-get, used and purged again; not
# when one of them is already installed (the purge would take the user's),
# nor with KORVA_NO_SYSTEM_CHECK=1.
echo "== release files"
release_args=(--check)
if [ "$(id -u)" -eq 0 ] && [ "${KORVA_NO_SYSTEM_CHECK:-0}" != 1 ] &&
   ! dpkg-query -W -f='${Status}\n' libkorva2 libkorva-dev korva python3-korva 2>/dev/null |
     grep -q 'install ok'; then
  release_args+=(--system)
fi
./scripts/release.sh "${release_args[@]}" || failed+=("release files")

# The libFuzzer harnesses, briefly (the committed regression inputs, then a
# bounded number of runs each), and the threaded calls under
# ThreadSanitizer; both are native clang builds of their own.
echo "== fuzzers, brief run"
./scripts/fuzz.sh || failed+=("fuzzers")
echo "== threaded calls under ThreadSanitizer"
./scripts/tsan.sh || failed+=("threads under ThreadSanitizer")

if [ ${#failed[@]} -gt 0 ]; then
  printf 'test.sh: FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test.sh: all builds and tests passed"
