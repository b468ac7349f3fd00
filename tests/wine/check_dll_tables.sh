#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the export and import tables of the built KORVA32.DLL (or
# KORVA64.DLL): exactly KvFindFull, KvFindMgr, KvFindPath, KvSetPath and
# LIBMAIN with ordinals 1 to 5 and plain names (KORVA64.DLL then the eleven
# functions of the handle interface, ordinals 6 to 16), the file's own name
# in the export directory, and imports of KERNEL32.dll and msvcrt.dll only.
# usage: check_dll_tables.sh OBJDUMP DLL
objdump=$1
dll=$2
out=$("$objdump" -p "$dll") || { echo "$dll: objdump -p failed" >&2; exit 1; }

# The ordinal base, the number of exported addresses, and the rows of the
# name table: "[   0] KvFindFull", where 0 is the ordinal less the base;
# the table is in name order, the comparison in ordinal order.
base=$(printf '%s\n' "$out" | sed -n 's/^Ordinal Base[[:space:]]*//p')
count=$(printf '%s\n' "$out" |
  sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-fA-F]\{8\}\)$/\1/p' | head -n 1)
exports=$(printf '%s\n' "$out" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' |
  while read -r index name; do echo "$((index + ${base:-0})) $name"; done |
  sort -n)
exports="$exports
count $count"
want_exports='1 KvFindFull
2 KvFindMgr
3 KvFindPath
4 KvSetPath
5 LIBMAIN
count 00000005'
if [ "$(basename "$dll")" = KORVA64.DLL ]; then
  want_exports='1 KvFindFull
2 KvFindMgr
3 KvFindPath
4 KvSetPath
5 LIBMAIN
6 korva_open
7 korva_reopen
8 korva_lookup
9 korva_close
10 korva_errstr
11 korva_list_version
12 korva_find_directory
13 korva_search_places
14 korva_open_default
15 korva_routes
16 korva_info
count 00000010'
fi

imports=$(printf '%s\n' "$out" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort)
want_imports='KERNEL32.dll
msvcrt.dll'

# The name the export directory gives the library, as the .def sets it.
own_name=$(printf '%s\n' "$out" | sed -n 's/^Name[[:space:]]*[0-9a-fA-F]* //p' | head -n 1)

status=0
if [ "$own_name" != "$(basename "$dll")" ]; then
  echo "$dll: export directory names the library '$own_name'" >&2
  status=1
fi
if [ "$exports" != "$want_exports" ]; then
  echo "$dll: export table is not the names and ordinals required:" >&2
  printf '%s\n' "$exports" >&2
  status=1
fi
if [ "$imports" != "$want_imports" ]; then
  echo "$dll: imports other than KERNEL32.dll and msvcrt.dll:" >&2
  printf '%s\n' "$imports" >&2
  status=1
fi
[ $status -eq 0 ] && echo "$dll: exports and imports as required"
exit $status
