#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A lookup whose overlay is missing, in a directory without write bits and
# in a writable one, through KORVA32.DLL under Wine.
#
#   readonly_dir.sh WORK BIN DRIVE_TESTS DRIVES_WORK
#
# WORK is this test's own folder (made afresh, removed at the end); BIN
# holds missing_overlay_host.exe and KORVA32.DLL. The Wine prefix is a
# small one of the test's own, made from the template prefix of the drive
# tests (DRIVE_TESTS is their script, DRIVES_WORK their folder; the
# template is made there when it is missing): the template's registry, and
# C: a folder of the test holding a link to the template's Windows folder.
#
# Run as root (as CI does), Wine would create the overlay in a folder
# without write bits, so the case would prove nothing: Wine then runs as
# the unprivileged user nobody, who owns the test's folders. When nobody
# cannot reach the build tree the test is skipped (exit status 77), and it
# checks before the lookup that the Wine user really cannot write the
# read-only folder.
set -euo pipefail

# The prefix's architecture, as for the drive tests' template.
ARCH=${KORVA_WINEARCH:-win32}
if [ "$ARCH" = win64 ]; then DLL=KORVA64.DLL; else DLL=KORVA32.DLL; fi

die() {
  echo "readonly_dir: $*" >&2
  exit 2
}

[ $# -eq 4 ] || die "usage: $0 WORK BIN DRIVE_TESTS DRIVES_WORK"
WORK=$1
BIN=$2
DRIVE_TESTS=$3
DRIVES_WORK=$4
[ -f "$BIN/missing_overlay_host.exe" ] || die "$BIN/missing_overlay_host.exe not built"
[ -f "$BIN/$DLL" ] || die "$BIN/$DLL not built"

if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || die "running as root needs setpriv (util-linux) to drop to user nobody"
  AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  OWNER=65534:65534
  mkdir -p "$(dirname "$WORK")"
  if ! "${AS_USER[@]}" test -x "$(dirname "$WORK")"; then
    echo "readonly_dir: user nobody cannot reach $(dirname "$WORK"); skipped" >&2
    exit 77
  fi
else
  AS_USER=()
  OWNER=
fi

PREFIX=$WORK/prefix
HOME_DIR=$WORK/home
C=$WORK/c

# A command as the Wine user, in the test's prefix, with an environment of
# its own: no display, temporary files (the wineserver's socket folder
# too) inside the test's home.
in_prefix() {
  "${AS_USER[@]}" env -i PATH="$PATH" HOME="$HOME_DIR" TMPDIR="$HOME_DIR/tmp" \
    XDG_CACHE_HOME="$HOME_DIR/cache" XDG_CONFIG_HOME="$HOME_DIR/config" \
    XDG_DATA_HOME="$HOME_DIR/data" WINEPREFIX="$PREFIX" WINEARCH="$ARCH" WINEDEBUG=-all \
    WINEDLLOVERRIDES='mscoree,mshtml=' "$@"
}

# Stops the prefix's wineserver and waits for it; then ends, by id, any
# Wine process of this prefix that outlived it.
stop_server() {
  [ -d "$PREFIX" ] || return 0
  in_prefix wineserver -k >/dev/null 2>&1 || true
  in_prefix wineserver -w >/dev/null 2>&1 || true
  local pid
  for pid in $(pgrep -u "${OWNER%%:*}" 2>/dev/null || pgrep -u "$(id -u)" || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$PREFIX"; then
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
}

cleanup() {
  stop_server
  if [ -d "$C/RO" ]; then chmod u+w "$C/RO"; fi
  rm -rf "$WORK"
}

TEMPLATE=$DRIVES_WORK/template/prefix
if [ ! -f "$TEMPLATE/system.reg" ]; then
  bash "$DRIVE_TESTS" template "$DRIVES_WORK" >/dev/null
fi
[ -f "$TEMPLATE/system.reg" ] || die "no template prefix in $TEMPLATE"

rm -rf "$WORK"
trap cleanup EXIT
mkdir -p "$PREFIX/dosdevices" "$HOME_DIR/tmp" "$C/HOST" "$C/RO" "$C/RW"
cp "$TEMPLATE/"*.reg "$TEMPLATE/.update-timestamp" "$PREFIX/"
ln -s "$C" "$PREFIX/dosdevices/c:"
ln -s "$TEMPLATE/drive_c/windows" "$C/windows"
cp "$BIN/missing_overlay_host.exe" "$BIN/$DLL" "$C/HOST/"

# Issue 7, whose overlay KV7.OVL is in neither folder.
catalogue='7\r\n"Summer 2025"\r\n0\r\n1\r\n1\r\n1\r\n0\r\n                                        \r\n'
for dir in RO RW; do printf "$catalogue" >"$C/$dir/KORMAN.REC"; done
if [ -n "$OWNER" ]; then chown -R -h "$OWNER" "$WORK"; fi
chmod a-w "$C/RO"

if in_prefix touch "$C/RO/probe" 2>/dev/null; then
  rm -f "$C/RO/probe"
  die "the Wine user can write $C/RO, so the read-only case would prove nothing"
fi

status=0
output=$(cd "$C" && in_prefix wine 'C:\HOST\missing_overlay_host.exe' 'C:\RO' 'C:\RW' 2>&1) || status=$?
# Wine's own chatter (it has no display here) is not the program's.
printf '%s\n' "$output" | grep -E '^(ok|FAIL)|usage' | sed 's/^/  /' || true

# What the folders hold, seen from Linux: the read-only one nothing new,
# the writable one an empty overlay.
failed=0
ro=$(cd "$C/RO" && ls -A)
[ "$ro" = "KORMAN.REC" ] || { echo "  FAIL: $C/RO holds: $ro"; failed=1; }
rw=$(cd "$C/RW" && ls -A | tr '\n' ' ')
[ "$rw" = "KORMAN.REC KV7.OVL " ] || { echo "  FAIL: $C/RW holds: $rw"; failed=1; }
[ ! -s "$C/RW/KV7.OVL" ] || { echo "  FAIL: $C/RW/KV7.OVL is not empty"; failed=1; }

if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ]; then
  echo "readonly_dir: FAILED (host exit status $status)"
  exit 1
fi
echo "readonly_dir: passed"
