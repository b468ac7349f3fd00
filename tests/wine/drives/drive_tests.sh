#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# KvFindPath on real drive letters, under Wine.
#
#   drive_tests.sh list                     the scenarios, one a line
#   drive_tests.sh template WORK            a fresh template prefix in WORK
#   drive_tests.sh run WORK BIN SCENARIO    one scenario, in WORK/run/SCENARIO
#   drive_tests.sh clean WORK               removes WORK
#
# BIN holds find_path_host.exe and KORVA32.DLL. Each scenario makes a prefix
# of its own: the template's registry, and a dosdevices folder holding
# exactly the drive links the scenario asks for (no Z:, nothing mapped to
# /). Every drive is a folder of the scenario; C: gets a link to the
# template's Windows folder so that Wine can start. Wine's mount manager
# reads the links when the wineserver starts, so the layout is complete
# before the scenario's first program runs, and the program checks
# GetLogicalDrives before trusting it. The scenario's wineserver is stopped
# at its end, and its folder removed.
#
# A host started by an extended-length path ("\\?\C:\HOST\...") is reported
# by Wine in the plain form, so the pattern way of the probe, which such a
# path takes on Windows, is tested by calling FileHasData directly
# (pattern_branch).
#
# Run as root (as CI does), Wine would write files and folders that have no
# write bits, so the read-only cases would prove nothing: Wine then runs as
# the unprivileged user nobody, and the scenario folders belong to it.
set -euo pipefail

# The prefixes' architecture (win32 for KORVA32.DLL, win64 for KORVA64.DLL),
# always stated: Wine makes a 64-bit prefix by default once its 64-bit
# loader is installed.
ARCH=${KORVA_WINEARCH:-win32}
if [ "$ARCH" = win64 ]; then DLL=KORVA64.DLL; else DLL=KORVA32.DLL; fi

SCENARIOS="host_first c_before_d korva_before_korman floppies_never_searched
short_catalogues zero_length_deleted protected_kept miss_leaves_nothing
database_dir_kept pattern_branch"

die() {
  echo "drive_tests: $*" >&2
  exit 2
}

if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || die "running as root needs setpriv (util-linux) to drop to user nobody"
  AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  OWNER=65534:65534
else
  AS_USER=()
  OWNER=
fi

# A build tree that user nobody cannot reach (one under /root, say) would
# stop every scenario; Wine then runs as root, and the read-only folder of
# miss_leaves_nothing proves less (the library's own checks of the file
# attributes still hold as root).
reachable_or_root() {
  if [ -n "$OWNER" ] && ! "${AS_USER[@]}" test -x "$1"; then
    echo "drive_tests: user nobody cannot reach $1; running Wine as root" >&2
    AS_USER=()
    OWNER=
  fi
}

give_away() {
  if [ -n "$OWNER" ]; then chown -R -h "$OWNER" "$@"; fi
}

# Runs a command as the Wine user, in prefix $1 with home $2, and with an
# environment of its own: no display, temporary files (the wineserver's
# socket folder too) inside the home.
in_prefix() {
  local prefix=$1 home=$2
  shift 2
  "${AS_USER[@]}" env -i PATH="$PATH" HOME="$home" TMPDIR="$home/tmp" \
    XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" WINEPREFIX="$prefix" WINEARCH="$ARCH" WINEDEBUG=-all \
    WINEDLLOVERRIDES='mscoree,mshtml=' "$@"
}

# Stops the prefix's wineserver and waits for it; then ends, by id, any
# Wine process of this prefix that outlived its server (a service still
# starting when the server went).
stop_server() {
  in_prefix "$1" "$2" wineserver -k >/dev/null 2>&1 || true
  in_prefix "$1" "$2" wineserver -w >/dev/null 2>&1 || true
  local pid
  for pid in $(pgrep -u "${OWNER%%:*}" 2>/dev/null || pgrep -u "$(id -u)" || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$1"; then
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
}

make_template() {
  local work=$1 template=$1/template
  stop_server "$template/prefix" "$template/home"
  rm -rf "$template"
  mkdir -p "$template/home/tmp"
  reachable_or_root "$work"
  give_away "$work"
  if ! in_prefix "$template/prefix" "$template/home" wineboot -i \
      >"$template/wineboot.log" 2>&1; then
    cat "$template/wineboot.log" >&2
    die "wineboot -i failed for $template/prefix"
  fi
  stop_server "$template/prefix" "$template/home"
  [ -f "$template/prefix/system.reg" ] || die "wineboot made no registry in $template/prefix"
  echo "drive_tests: template prefix ready in $template/prefix"
}

# --- one scenario -----------------------------------------------------------

S=
PREFIX=
HOME_DIR=
BIN=
GONE=()
FAILED=0

# The scenario folder of a Windows path written with "/": C:/KORVA/KORMAN.REC
# is $S/drives/c/KORVA/KORMAN.REC.
unix_path() {
  local letter=${1:0:1}
  echo "$S/drives/${letter,,}/${1:3}"
}

# drive X: a present drive, mapped to a folder of the scenario.
drive() {
  local letter=${1,,}
  mkdir -p "$S/drives/$letter"
  ln -s "$S/drives/$letter" "$PREFIX/dosdevices/$letter:"
}

# folder PATH: a directory that exists (and is writable, unless made
# read-only afterwards).
folder() { mkdir -p "$(unix_path "$1")"; }

# put PATH SIZE: a catalogue of SIZE bytes.
put() {
  local file
  file=$(unix_path "$1")
  mkdir -p "$(dirname "$file")"
  head -c "$2" /dev/zero | tr '\0' 'K' >"$file"
}

# read_only_folder PATH: a folder nobody may create files in.
read_only_folder() { chmod a-w "$(unix_path "$1")"; }

# gone PATH...: files the scenario expects the search to delete.
gone() {
  local path
  for path in "$@"; do GONE+=("./$(unix_path "$path" | sed "s|^$S/drives/||")"); done
}

# Every file (with its checksum) and folder on the scenario's drives, but
# not the Windows and user folders that Wine itself keeps on C:.
snapshot() {
  (
    cd "$S/drives"
    find . \( -path ./c/windows -o -path ./c/users -o -path ./c/ProgramData \) -prune \
      -o -type d -printf '%p/\n' \
      -o -type f -exec sh -c 'for f; do printf "%s\t%s\n" "$f" "$(md5sum <"$f" | cut -c1-32)"; done' sh {} + |
      LC_ALL=C sort
  )
}

# host ARGS...: runs the host program from C:\HOST\ with ARGS.
host() {
  local output status=0
  output=$(cd "$S/drives/c" && in_prefix "$PREFIX" "$HOME_DIR" wine 'C:\HOST\find_path_host.exe' "$@" 2>&1) || status=$?
  # Wine's own chatter (it has no display here) is not the program's.
  output=$(printf '%s\n' "$output" | grep -E '^(ok|FAIL)|usage' || true)
  [ -z "$output" ] || printf '%s\n' "$output" | sed 's/^/  /'
  if [ "$status" -ne 0 ]; then
    echo "  host program exited with $status: find_path_host $*"
    FAILED=1
  fi
}

lay_out_host() {
  mkdir -p "$S/drives/c/HOST"
  cp "$BIN/find_path_host.exe" "$BIN/$DLL" "$S/drives/c/HOST/"
  # Wine needs its Windows folder on C:.
  ln -s "$WORK/template/prefix/drive_c/windows" "$S/drives/c/windows"
}

# --- the scenarios ------------------------------------------------------------
# Each lays out its drives and files, then calls `start`, then runs the
# host program; the files it leaves are compared with those laid out, less
# the ones named by `gone`.

scenario_host_first() {
  drive C
  put C:/HOST/KORMAN.REC 40
  put C:/KORVA/KORMAN.REC 40
  start
  host --mask 4 find C:/HOST/
}

scenario_c_before_d() {
  drive C
  drive D
  folder C:/KORVA
  folder "C:/Program Files/KORVA"
  folder C:/KORMAN
  put "C:/Program Files/KORMAN/KORMAN.REC" 40
  put D:/KORMAN/KORMAN.REC 40
  start
  host --mask c find "C:/Program Files/KORMAN/"
}

scenario_korva_before_korman() {
  drive C
  put C:/KORMAN/KORMAN.REC 40
  put "C:/Program Files/KORVA/KORMAN.REC" 40
  start
  host --mask 4 find "C:/Program Files/KORVA/"
}

scenario_floppies_never_searched() {
  drive A
  drive B
  drive C
  put A:/KORVA/KORMAN.REC 40
  put "A:/Program Files/KORMAN/KORMAN.REC" 40
  put B:/KORMAN/KORMAN.REC 40
  start
  host --mask 7 find --miss
}

scenario_short_catalogues() {
  drive C
  drive D
  local size
  for size in 1 2 39; do
    put D:/KORVA/KORMAN.REC "$size"
    start
    host --mask c find D:/KORVA/
    check_files
  done
}

scenario_zero_length_deleted() {
  drive C
  drive D
  put C:/HOST/KORMAN.REC 0
  put C:/KORVA/KORMAN.REC 0
  put "C:/Program Files/KORMAN/KORMAN.REC" 0
  put D:/KORVA/KORMAN.REC 0
  put D:/KORMAN/KORMAN.REC 3
  gone C:/HOST/KORMAN.REC C:/KORVA/KORMAN.REC "C:/Program Files/KORMAN/KORMAN.REC" \
    D:/KORVA/KORMAN.REC
  start
  host --mask c find D:/KORMAN/
}

scenario_protected_kept() {
  drive C
  drive D
  put C:/KORVA/KORMAN.REC 0
  put "C:/Program Files/KORVA/KORMAN.REC" 0
  put C:/KORMAN/KORMAN.REC 0
  put D:/KORVA/KORMAN.REC 0
  # The one zero-length catalogue that is not protected goes.
  gone D:/KORVA/KORMAN.REC
  start
  host --mask c --attrib h C:/KORVA/KORMAN.REC \
    --attrib s "C:/Program Files/KORVA/KORMAN.REC" \
    --attrib r C:/KORMAN/KORMAN.REC find --miss
}

scenario_miss_leaves_nothing() {
  # Every searched folder exists and is writable, but one read-only folder
  # (whose probe cannot open anything) and a drive whose folder is missing
  # (a drive without a medium: present in the mask, every probe fails).
  drive C
  drive D
  drive E
  drive Y
  mkdir -p "$S/drives/f"
  ln -s "$S/drives/f-not-there" "$PREFIX/dosdevices/f:"
  local letter dir
  for letter in C D E Y; do
    for dir in KORVA "Program Files/KORVA" KORMAN "Program Files/KORMAN"; do
      folder "$letter:/$dir"
    done
  done
  start
  read_only_folder E:/KORMAN
  host --mask 100003c find --miss
}

scenario_database_dir_kept() {
  drive C
  put C:/KORVA/KORMAN.REC 40
  start
  host --mask 4 --set-path Q:/NOWHERE find C:/KORVA/
}

scenario_pattern_branch() {
  drive C
  put C:/PAT/KORMAN.REC 0
  put C:/HID/KORMAN.REC 0
  folder C:/DIRONLY/KORMAN.REC
  start
  # A host directory reported in the extended-length form makes a pattern
  # of every name built on it: a match is a hit, whatever its size, and the
  # zero-length file stays.
  host --mask 4 --attrib h C:/HID/KORMAN.REC probe \
    //?/C:/PAT/KORMAN.REC -1 \
    C:/PAT/KORMAN.RE? -1 \
    "C:/PAT/*.REC" -1 \
    "C:/PAT/*.XYZ" 0 \
    C:/DIRONLY/KORMAN.RE? 0 \
    C:/NONE/KORMAN.RE? 0 \
    C:/HID/KORMAN.RE? -1
  check_files
  # The same file by its plain name is probed, found empty, and deleted.
  host probe C:/PAT/KORMAN.REC 0
  gone C:/PAT/KORMAN.REC
}

# --- running one --------------------------------------------------------------

BEFORE=
STARTED=0

# Hands the layout to the Wine user and notes what is on the drives. Called
# again between runs of one scenario, after it changed files; the files
# named by `gone` so far stay expected to go.
start() {
  give_away "$S"
  BEFORE=$(snapshot)
  STARTED=1
}

check_files() {
  local expected after line path g keep
  expected=$(printf '%s\n' "$BEFORE" | while IFS= read -r line; do
    path=${line%%$'\t'*}
    keep=1
    for g in "${GONE[@]+"${GONE[@]}"}"; do
      if [ "$path" = "$g" ]; then keep=0; fi
    done
    if [ "$keep" -eq 1 ]; then printf '%s\n' "$line"; fi
  done)
  after=$(snapshot)
  if [ "$expected" != "$after" ]; then
    echo "  the drives hold other files than expected (< expected, > found):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$after") | grep '^[<>]' | sed 's/^/    /' || true
    FAILED=1
  fi
}

run_scenario() {
  WORK=$1
  BIN=$2
  local name=$3
  case " $(echo $SCENARIOS) " in
    *" $name "*) ;;
    *) die "no scenario $name (scenarios: $(echo $SCENARIOS))" ;;
  esac
  [ -f "$BIN/find_path_host.exe" ] || die "$BIN/find_path_host.exe not built"
  [ -f "$BIN/$DLL" ] || die "$BIN/$DLL not built"
  reachable_or_root "$WORK"
  # Run on its own (not by ctest's fixture), a scenario makes the template.
  (
    flock 9
    [ -f "$WORK/template/prefix/system.reg" ] || make_template "$WORK"
  ) 9>"$WORK.lock"

  S=$WORK/run/$name
  PREFIX=$S/prefix
  HOME_DIR=$S/home
  rm -rf "$S"
  mkdir -p "$PREFIX/dosdevices" "$HOME_DIR/tmp"
  cp "$WORK/template/prefix/"*.reg "$WORK/template/prefix/.update-timestamp" "$PREFIX/"
  trap 'stop_server "$PREFIX" "$HOME_DIR"; rm -rf "$S"' EXIT

  echo "drive_tests: $name"
  lay_out_host
  "scenario_$name"
  [ "$STARTED" -eq 1 ] || die "scenario $name never started"
  check_files
  stop_server "$PREFIX" "$HOME_DIR"
  if [ "$FAILED" -ne 0 ]; then
    echo "drive_tests: $name FAILED"
    exit 1
  fi
  echo "drive_tests: $name passed"
}

case "${1:-}" in
  list) printf '%s\n' $SCENARIOS ;;
  template)
    [ $# -eq 2 ] || die "usage: $0 template WORK"
    mkdir -p "$2"
    (
      flock 9
      make_template "$2"
    ) 9>"$2.lock"
    ;;
  run)
    [ $# -eq 4 ] || die "usage: $0 run WORK BIN SCENARIO"
    mkdir -p "$2"
    run_scenario "$2" "$3" "$4"
    ;;
  clean)
    [ $# -eq 2 ] || die "usage: $0 clean WORK"
    if [ -d "$2/template" ]; then stop_server "$2/template/prefix" "$2/template/home"; fi
    rm -rf "$2" "$2.lock"
    echo "drive_tests: removed $2"
    ;;
  -h | --help)
    sed -n '3,21p' "$0" | sed 's/^# \{0,1\}//'
    ;;
  *) die "usage: $0 list | template WORK | run WORK BIN SCENARIO | clean WORK (see --help)" ;;
esac
