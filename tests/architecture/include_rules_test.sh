#!/bin/bash
# SPDX-License-Identifier: MIT
# Holds every #include of src/ and tools/ to the rooms of docs/architecture.md:
#
#   1. src/format and src/data include nothing of src/lookup, src/pack,
#      src/api or tools/ (nor tools/binding).
#   2. src/format includes nothing of the project outside src/format, and of
#      the C++ standard library only headers that touch no file, stream,
#      thread, clock or environment.
#   3. The core (src/format, src/data, src/location, src/lookup, src/pack and
#      src/platform but for its posix/ and win32/ backends) includes no header
#      but the C++ standard library's, and has no #if, #ifdef or #elif (the
#      #ifndef of an include guard aside).
#   4. No core room includes src/api or tools/; src/location, src/lookup
#      and src/platform include nothing of src/pack or src/examine, src/pack
#      nothing of src/examine.
#   5. tools/ reaches src/data and src/lookup only through the library's
#      doors. TODAY'S EXCEPTIONS below are the includes that still go below
#      them; an exception that no longer occurs fails the
#      test, so that the list only shrinks.
#   6. Nothing outside src/platform includes <filesystem> or <fstream>, or
#      calls fopen, freopen or fdopen: files and directories are reached
#      through the seam (platform/file_system.h).
#
# Usage: include_rules_test.sh SOURCE_ROOT    checks the tree
#        include_rules_test.sh --self-test    checks that planted breaks fail
set -u

# tools/ file and the src/data or src/lookup header it may still include.
TODAYS_EXCEPTIONS=()

# The C++ standard library's headers.
STANDARD_HEADERS=" algorithm any array atomic bitset cassert cctype cerrno cfloat
  charconv chrono cinttypes climits clocale cmath codecvt complex
  condition_variable csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib
  cstring ctime cuchar cwchar cwctype deque exception execution filesystem
  forward_list fstream functional future initializer_list iomanip ios iosfwd
  iostream istream iterator limits list locale map memory memory_resource
  mutex new numeric optional ostream queue random ratio regex scoped_allocator
  set shared_mutex sstream stack stdexcept streambuf string string_view
  system_error thread tuple type_traits typeindex typeinfo unordered_map
  unordered_set utility valarray variant vector "
# Those src/format may include: computation only.
FORMAT_HEADERS=" algorithm array cassert cctype charconv climits cstddef cstdint
  cstring functional initializer_list iterator limits map memory new numeric
  optional set stdexcept string string_view tuple type_traits unordered_map
  unordered_set utility vector "

broken=0
fail() {
  echo "$1: $2" >&2
  broken=1
}

has_word() {  # has_word LIST WORD
  local word
  for word in $1; do
    [[ "$word" == "$2" ]] && return 0
  done
  return 1
}

room_of() {  # the room of a path relative to the root
  case "$1" in
    src/format/*) echo format ;;
    src/data/*) echo data ;;
    src/location/*) echo location ;;
    src/lookup/*) echo lookup ;;
    src/pack/*) echo pack ;;
    src/examine/*) echo inspect ;;
    src/platform/posix/* | src/platform/win32/*) echo backend ;;
    src/platform/*) echo platform ;;
    src/api/*) echo api ;;
    tools/*) echo tools ;;
    *) echo other ;;
  esac
}

is_core() {
  case "$1" in format | data | location | lookup | pack | inspect | platform) return 0 ;; esac
  return 1
}

# Room of a quoted include's target, named from src/ or from the root.
target_room() {
  case "$1" in
    format/*) echo format ;;
    data/*) echo data ;;
    location/*) echo location ;;
    lookup/*) echo lookup ;;
    pack/*) echo pack ;;
    examine/*) echo inspect ;;
    platform/*) echo platform ;;
    api/* | korva.h | korva_list.h) echo api ;;
    tools/* | binding/*) echo tools ;;
    *) echo other ;;
  esac
}

is_exception() {  # is_exception FILE INCLUDE
  local e
  for e in "${TODAYS_EXCEPTIONS[@]}"; do
    [[ "$e" == "$1 $2" ]] && return 0
  done
  return 1
}

check_include() {  # check_include FILE ROOM LINE TARGET QUOTED
  local file=$1 room=$2 line=$3 target=$4 quoted=$5 where="$1:$3"
  if [[ $quoted == no ]]; then
    if [[ ($target == filesystem || $target == fstream) && $room != platform &&
          $room != backend ]]; then
      fail "$where" "includes <$target> outside src/platform; use platform/file_system.h"
    fi
    if [[ $room == format ]] && ! has_word "$FORMAT_HEADERS" "$target"; then
      fail "$where" "src/format includes <$target>, which is not pure computation"
    elif is_core "$room" && ! has_word "$STANDARD_HEADERS" "$target"; then
      fail "$where" "the core includes <$target>, a system header"
    fi
    return
  fi
  local to
  to=$(target_room "$target")
  case "$room" in
    format)
      [[ $to == format ]] ||
        fail "$where" "src/format includes \"$target\", outside src/format" ;;
    data)
      case "$to" in lookup | pack | inspect | api | tools)
        fail "$where" "src/data includes \"$target\" (src/$to)" ;;
      esac ;;
    location | lookup | platform)
      case "$to" in pack | inspect | api | tools)
        fail "$where" "src/$room includes \"$target\" (src/$to)" ;;
      esac ;;
    pack)
      case "$to" in inspect | api | tools)
        fail "$where" "src/pack includes \"$target\" (src/$to)" ;;
      esac ;;
    inspect)
      case "$to" in api | tools)
        fail "$where" "src/examine includes \"$target\" (src/$to)" ;;
      esac ;;
    tools)
      case "$to" in data | lookup)
        is_exception "$file" "$target" ||
          fail "$where" "tools/ includes \"$target\", below the library's doors" ;;
      esac ;;
  esac
}

check_tree() {  # check_tree ROOT
  local root=$1 file room
  [[ -d "$root/src" && -d "$root/tools" ]] || {
    echo "$root: no src/ and tools/ here" >&2
    return 2
  }
  declare -A seen=()
  while IFS= read -r file; do
    room=$(room_of "$file")
    local number=0 text
    while IFS= read -r text || [[ -n "$text" ]]; do
      number=$((number + 1))
      if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        check_include "$file" "$room" "$number" "${BASH_REMATCH[1]}" yes
        seen["$file ${BASH_REMATCH[1]}"]=1
      elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        check_include "$file" "$room" "$number" "${BASH_REMATCH[1]}" no
      elif [[ $room != platform && $room != backend &&
              "$text" =~ (^|[^A-Za-z0-9_])(fopen|freopen|fdopen|_wfopen)[[:space:]]*\( ]]; then
        fail "$file:$number" "opens a file itself (${BASH_REMATCH[2]}) outside src/platform; use platform/file_system.h"
      elif is_core "$room" &&
           [[ "$text" =~ ^[[:space:]]*#[[:space:]]*(if|ifdef|elif|ifndef)([[:space:]]|$) ]]; then
        # An include guard is the one conditional the core keeps.
        if ! [[ "$text" =~ ^#ifndef\ KORVA_[A-Z0-9_]+_H_$ ]]; then
          fail "$file:$number" "the core has a conditional: $text"
        fi
      fi
    done <"$root/$file"
  done < <(cd "$root" && find src tools -type f \( -name '*.h' -o -name '*.cc' -o -name '*.c' \) | LC_ALL=C sort)
  local e
  for e in "${TODAYS_EXCEPTIONS[@]}"; do
    [[ -n "${seen[$e]:-}" ]] ||
      fail "${e%% *}" "no longer includes \"${e#* }\": remove it from the exceptions"
  done
  return $broken
}

# Plants one break of each rule in a small tree and expects each named.
self_test() {
  tree=$(mktemp -d) || exit 2
  trap 'rm -rf "$tree"' EXIT
  TODAYS_EXCEPTIONS=("tools/korva/gone.cc data/catalogue.h")
  mkdir -p "$tree"/src/{format,data,lookup,pack,platform/posix} "$tree"/tools/korva
  printf '#include "lookup/callsign_search.h"\n' >"$tree/src/data/a.cc"
  printf '#include "data/catalogue.h"\n#include <fstream>\n' >"$tree/src/format/b.cc"
  printf '#include <unistd.h>\n#ifdef _WIN32\n#endif\n' >"$tree/src/lookup/c.cc"
  printf '#include <unistd.h>\n#ifdef _WIN32\n#endif\n#include <filesystem>\n' >"$tree/src/platform/posix/ok.cc"
  printf '#include "api/korva.h"\n#include <filesystem>\n' >"$tree/src/pack/d.cc"
  printf '#include "data/overlay_reader.h"\n#include <filesystem>\n#include <fstream>\n  std::FILE* f = std::fopen(p, "rb");\n' >"$tree/tools/korva/e.cc"
  printf '#include <fstream>\nFILE* f = fopen(p, "rb");\n' >"$tree/src/platform/posix/opens.cc"
  printf '#ifndef KORVA_FORMAT_F_H_\n#include <cstdint>\n#include "format/g.h"\n' >"$tree/src/format/f.h"
  local output status
  output=$(check_tree "$tree" 2>&1)
  status=$?
  local expected=(
    'src/data/a.cc:1: src/data includes "lookup/callsign_search.h"'
    'src/format/b.cc:1: src/format includes "data/catalogue.h", outside src/format'
    'src/format/b.cc:2: src/format includes <fstream>'
    'src/lookup/c.cc:1: the core includes <unistd.h>'
    'src/lookup/c.cc:2: the core has a conditional: #ifdef _WIN32'
    'src/pack/d.cc:1: src/pack includes "api/korva.h"'
    'src/pack/d.cc:2: includes <filesystem> outside src/platform'
    'tools/korva/e.cc:1: tools/ includes "data/overlay_reader.h", below the library'
    'tools/korva/e.cc:2: includes <filesystem> outside src/platform'
    'tools/korva/e.cc:3: includes <fstream> outside src/platform'
    'tools/korva/e.cc:4: opens a file itself (fopen) outside src/platform'
    'tools/korva/gone.cc: no longer includes "data/catalogue.h"'
  )
  local ok=0 want
  [[ $status -ne 0 ]] || { echo "self-test: a tree with breaks passed" >&2; ok=1; }
  for want in "${expected[@]}"; do
    [[ "$output" == *"$want"* ]] || { echo "self-test: not reported: $want" >&2; ok=1; }
  done
  for want in posix/ok.cc posix/opens.cc src/format/f.h; do
    [[ "$output" != *"$want"* ]] || { echo "self-test: wrongly reported: $want" >&2; ok=1; }
  done
  [[ $ok -eq 0 ]] && echo "self-test: every planted break named"
  return $ok
}

case "${1:-}" in
  --self-test) self_test ;;
  "" | -h | --help)
    sed -n '3,26p' "$0" | sed 's/^# \{0,1\}//'
    [[ -n "${1:-}" ]] ;;
  *) check_tree "$1" && echo "every include keeps to its room" ;;
esac
