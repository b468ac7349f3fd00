# SPDX-License-Identifier: MIT
# Sourced by the tool's shell tests: reads their common arguments
#   KIND SOURCE_DIR WORK_DIR --fixture CMD... --korva CMD...
# into kind, src, work (a fresh folder under WORK_DIR), fixture=() and korva=(), and
# gives pass, fail and path_for. (Documented in cli_test.sh.)
kind=$1 src=$2 work=$3
shift 3
fixture=() korva=()
target=
for arg in "$@"; do
  case "$arg" in
    --fixture) target=fixture ;;
    --korva) target=korva ;;
    *) if [ "$target" = fixture ]; then fixture+=("$arg"); else korva+=("$arg"); fi ;;
  esac
done

passed=0 failed=0
# A folder of this run's own under WORK_DIR: two runs of the same test at
# once (a by-hand ctest beside the suite's) must not empty each other's
# files, which made a redirection fail (status 1 without korva running)
# and an answer come from a pair half removed. Removed when the run
# passes; a failed run's stays for a look, and the next run clears it.
mkdir -p "$work" || exit 1
for old in "$work"/run.*; do
  [ -d "$old" ] && [ ! -e "$old/.running" ] && rm -rf "$old"
done
work=$(mktemp -d "$work/run.XXXXXX") || exit 1
: >"$work/.running"
trap 'rm -f "$work/.running"; [ "$failed" -eq 0 ] && rm -rf "$work"' EXIT

# A command given no --dir searches KORVA_DIR and the data directories
# before its own directory: none of the machine's lists may answer here.
unset KORVA_DIR
export XDG_DATA_HOME="$work/no-user-data" XDG_DATA_DIRS="$work/no-system-data"

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $1" >&2; [ -n "${2:-}" ] && echo "$2" | head -20 >&2; }

# A path as the program under test must be given it.
path_for() {
  if [ "$kind" = wine ]; then printf 'Z:%s' "$1"; else printf '%s' "$1"; fi
}
