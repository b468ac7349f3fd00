#!/bin/sh
# Writes the man page of korva from the tool's own help texts: the
# overview of `korva --help`, then one section per command listed there,
# each holding that command's `--help` text as it prints it. The page is
# made by the build from the built tool, so it cannot say anything the
# tool's --help does not.
#
# usage: make_man_page.sh KORVA VERSION OUT
# SPDX-License-Identifier: MIT
set -eu
korva=$1
version=$2
out=$3

# Text for a no-fill block: backslashes doubled as \e, a leading dot or
# quote neutralised, minus signs as \- so that options copy as typed.
roff_lines() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

overview=$("$korva" --help)
commands=$(printf '%s\n' "$overview" |
  sed -n '/^Commands:$/,/^$/p' | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ -n "$commands" ] || { echo "make_man_page: no commands in '$korva --help'" >&2; exit 1; }

tmp=$out.tmp
{
  printf '.TH KORVA 1 "" "korva %s" "User Commands"\n' "$version"
  printf '.SH NAME\n'
  printf 'korva \\- look up QSL routes in the Korva manager list, and pack and check its data files\n'
  printf '.SH SYNOPSIS\n.nf\n'
  printf '%s\n' "$overview" | roff_lines
  printf '.fi\n'
  printf '.SH COMMANDS\n'
  for command in $commands; do
    printf '.SS %s\n.nf\n' "$command"
    "$korva" "$command" --help | roff_lines
    printf '.fi\n'
  done
  printf '.SH SEE ALSO\n'
  printf 'The hosting guide (hosting.md) and the route list format (route\\-list.md)\n'
  printf 'in the documentation directory, e.g. /usr/share/doc/korva.\n'
} >"$tmp"
mv "$tmp" "$out"
