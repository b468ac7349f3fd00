#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the native library and the threaded-call tests with clang's
# ThreadSanitizer in build/tsan and runs them: many threads calling the
# exports at once must meet no data race and get every answer right.
#
#   scripts/tsan.sh          build and run the threads suite
#   scripts/tsan.sh --help   this text
#
# KORVA_BUILD_ROOT=DIR builds under DIR instead of build/.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '3,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "tsan.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
esac
build=${KORVA_BUILD_ROOT:-build}/tsan
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DKORVA_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target korva_thread_tests >/dev/null
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
exec "$build/bin/korva_thread_tests"
