#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes every code sample of a guide whose first line names its file
# ("/* korva_native.c: ...", "# korva_host.py: ...", "<!-- X.exe.config, ...")
# into DIR under that name, and prints the names written.
#
# usage: extract_samples.sh GUIDE DIR
set -euo pipefail
guide=$1 dir=$2
mkdir -p "$dir"
awk -v dir="$dir" '
  /^```/ {
    if (inside) { if (file != "") close(file); inside = 0; file = ""; next }
    inside = 1; first = 1; next
  }
  inside && first {
    first = 0
    if (match($0, /^(\/\*|\/\/|#|\{|<!--) *[A-Za-z0-9_.]+\.(c|py|pas|cs|config)[:,]/)) {
      name = substr($0, RSTART, RLENGTH - 1)
      sub(/^(\/\*|\/\/|#|\{|<!--) */, "", name)
      file = dir "/" name
      print name
      printf "" > file
    }
  }
  inside && file != "" { print > file }
' "$guide"
