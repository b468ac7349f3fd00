#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The first command: installs what the build needs, builds the native
# library and the korva tool, and looks a callsign of the sample list up.
# The build lays the sample list beside the tool, and the library looks
# there when no directory is set, so no option is needed.
#
# KORVA_BUILD_DIR chooses the build directory (default build/native).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
build=${KORVA_BUILD_DIR:-build/native}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"

call=QA5HH
echo
echo "\$ $build/bin/korva lookup $call"
"$build/bin/korva" lookup "$call"
echo
echo "\$ $build/bin/korva lookup --full $call"
"$build/bin/korva" lookup --full "$call"
