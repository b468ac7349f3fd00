#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages and the bash completion against the tool and the
# headers they describe:
#  - every command of `korva --help` has its subsection in korva.1 and is
#    completed; every long option of `korva CMD --help` is a tag of the
#    command's subsection and is offered by `korva CMD --<TAB>`; no option
#    the page or the completion names is refused by the tool;
#  - every function and numbered constant of korva.h and korva_list.h is
#    in its page;
#  - the pages render without a warning, carry a date and the version;
#  - the completion completes paths where an argument is one.
# Each failure says which option or name is missing where.
#
# usage: man_pages_test.sh KORVA SOURCE_DIR WORK_DIR VERSION
set -u
korva=$1 src=$2 work=$3 version=$4
man_dir=$src/docs/man
completion=$src/tools/completion/korva
rm -rf "$work" && mkdir -p "$work"
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $1" >&2; [ -n "${2:-}" ] && printf '%s\n' "$2" | head -20 >&2; }
check() { if eval "$2"; then pass; else fail "$1"; fi; }
# one_of WORD LIST...: WORD is one of the words of LIST.
one_of() { local word=$1 w; shift; for w in $*; do [ "$w" = "$word" ] && return 0; done; return 1; }

# --- what the tool says -------------------------------------------------

tool_commands=$("$korva" --help | sed -n '/^Commands:$/,/^$/p' | sed -nE 's/^  ([a-z][a-z0-9-]*) .*/\1/p')
check "'korva --help' lists commands" "[ -n \"\$tool_commands\" ]"

# The options at the start of the indented lines of a help text:
# "  -o, --output OUT" gives -o and --output.
help_options() {
  sed -nE 's/^ +((-[a-zA-Z], )?--[a-z][a-z0-9-]*|-[a-zA-Z])([ ,=].*)?$/\1/p' | tr ',' '\n' | tr -d ' '
}

# True when the tool takes OPTION for COMMAND: the parser gets past it
# (and past the value it may take) to the unknown option behind it, so
# nothing runs.
tool_accepts() { # command option
  local err
  err=$("$korva" "$1" "$2" x --zz-probe 2>&1 >/dev/null </dev/null)
  printf '%s' "$err" | grep -qF "unknown option '--zz-probe'"
}

# --- what korva.1 says --------------------------------------------------

# A page's text as plain words: fonts and escapes dropped, \- as -.
plain_roff() { sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\(dq/"/g'; }

# The lines of section SECTION (.SH) of korva.1.
page_section() {
  awk -v want="$1" '/^\.SH /{ name = $0; sub(/^\.SH +/, "", name); gsub(/"/, "", name); on = (name == want); next } on' "$man_dir/korva.1"
}
# The subsection of COMMAND under COMMANDS.
command_subsection() {
  page_section COMMANDS | awk -v want="$1" '/^\.SS /{ on = ($2 == want); next } on'
}
# The options in the tags of .TP paragraphs, one a line.
tag_options() {
  awk 'tag { print; tag = 0; next } /^\.TP/ { tag = 1 }' | plain_roff |
    grep -oE '(^|[ ,"])--?[a-zA-Z][a-z0-9-]*' | sed -E 's/^[ ,"]//'
}

page_commands=$(page_section COMMANDS | sed -n 's/^\.SS \([a-z][a-z0-9-]*\)$/\1/p')
synopsis=$(page_section SYNOPSIS | plain_roff)
for command in $tool_commands; do
  check "korva.1: no subsection '.SS $command' under COMMANDS for the command 'korva $command'" \
        "one_of '$command' \$page_commands"
  check "korva.1: SYNOPSIS has no line 'korva $command'" \
        "printf '%s\n' \"\$synopsis\" | grep -q '^korva $command\\b'"
done
for command in $page_commands; do
  check "korva.1: documents a command 'korva $command' that 'korva --help' does not list" \
        "one_of '$command' \$tool_commands"
done

# --- what the completion says -------------------------------------------

# complete_words [--with-helpers] WORD...: the words the completion offers for
# the command line WORD... (the last word is the one being completed),
# one a line, sorted; run in WORK_DIR/tree. With --with-helpers the
# bash-completion package's helpers are loaded first, as in a user's shell.
complete_words() {
  local helpers=
  if [ "$1" = --with-helpers ]; then helpers=/usr/share/bash-completion/bash_completion; shift; fi
  (cd "$work/tree" && bash -c '
    [ -n "$1" ] && source "$1" >/dev/null 2>&1
    source "$2" || exit 3
    shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _korva korva "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" || exit 4
    printf "%s\n" "${COMPREPLY[@]}" | sed "s:/\$::" | sort -u' _ "$helpers" "$completion" "$@")
}
mkdir -p "$work/tree/sub" && : >"$work/tree/log.adi"

check "completion: 'korva lo<TAB>' gives lookup (got '$(complete_words korva lo)')" \
      "[ \"\$(complete_words korva lo)\" = lookup ]"
offered=$(complete_words korva '')
for command in $tool_commands; do
  check "tools/completion/korva: 'korva <TAB>' does not offer the command '$command'" "one_of '$command' \$offered"
done
for word in $offered; do
  check "tools/completion/korva: 'korva <TAB>' offers '$word', which is no command of 'korva --help'" \
        "one_of '$word' \$tool_commands help"
done
check "completion: 'korva help <TAB>' gives the commands" \
      "[ \"\$(complete_words korva help '' | tr '\n' ' ')\" = \"\$(printf '%s\n' \$tool_commands | sort | tr '\n' ' ')\" ]"

# --- each command: help, page, completion, tool -------------------------

for command in $tool_commands; do
  help=$("$korva" "$command" --help | help_options)
  documented=$(command_subsection "$command" | tag_options)
  completed=$(complete_words korva "$command" --)
  for option in $help; do
    check "korva.1: 'korva $command' does not document $option (listed by 'korva $command --help'): add a .TP tag under '.SS $command'" \
          "one_of '$option' \$documented"
    case $option in
      --*) check "tools/completion/korva: 'korva $command --<TAB>' does not offer $option (listed by 'korva $command --help')" \
                 "one_of '$option' \$completed" ;;
    esac
  done
  for option in $(printf '%s\n' $documented $completed | sort -u); do
    check "korva.1 or tools/completion/korva names $option for 'korva $command', which the tool refuses" \
          "tool_accepts '$command' '$option'"
  done
  for option in $completed; do
    check "tools/completion/korva: 'korva $command --<TAB>' offers $option, which 'korva $command --help' does not list" \
          "one_of '$option' \$help"
  done
done

# The options that stand in place of a command.
global=$("$korva" --help | help_options)
documented=$(page_section OPTIONS | tag_options)
completed=$(complete_words korva --)
for option in $global -h --help; do
  check "korva.1: OPTIONS does not document '$option' of 'korva --help'" "one_of '$option' \$documented"
done
for option in $documented $completed; do
  check "korva.1 or tools/completion/korva names 'korva $option', which the tool refuses" \
        "\"\$korva\" '$option' >/dev/null 2>&1"
done

# --- paths --------------------------------------------------------------

# words... | what is offered, in the tree holding sub/ and log.adi
path_cases=(
  "korva lookup --dir ''|sub"
  "korva lookup -d ''|sub"
  "korva lookup --dir = ''|sub"
  "korva lookup --dir=s|--dir=sub"
  "korva adif --dir ''|sub"
  "korva adif ''|log.adi sub"
  "korva adif log.adi -o ''|log.adi sub"
  "korva adif --output = l|log.adi"
  "korva pack ''|log.adi sub"
  "korva pack log.adi -o ''|sub"
  "korva check ''|sub"
  "korva dump --json ''|sub"
  "korva unpack ''|sub"
  "korva unpack sub -o ''|log.adi sub"
  "korva lookup ''|"
  "korva find ''|"
)
modes=(plain)
[ -r /usr/share/bash-completion/bash_completion ] && modes+=(--with-helpers)
for mode in "${modes[@]}"; do
  flag=; [ "$mode" = plain ] || flag=$mode
  for row in "${path_cases[@]}"; do
    words=${row%%|*} want=${row#*|}
    eval "set -- $words"
    got=$(complete_words $flag "$@" | tr '\n' ' ' | sed 's/ $//')
    check "completion ($mode): '$words<TAB>' offers '$got', not '$want'" "[ \"\$got\" = \"\$want\" ]"
  done
done

# --- the library pages against the headers ------------------------------

# The NAME line of a page, plain.
name_line() { sed -n '/^\.SH NAME/{n;p;q}' "$1" | plain_roff; }
for pair in "korva.h:korva.3" "korva_list.h:korva_list.3"; do
  header=$src/src/api/${pair%%:*} page=$man_dir/${pair#*:}
  names=$(name_line "$page")
  text=$(plain_roff <"$page")
  functions=$(grep -E '^(KORVA_EXPORT|KORVA_LIST_API) ' "$header" |
              grep -oE '[A-Za-z_][A-Za-z0-9_]*\(' | tr -d '(' | grep -v KORVA_CALL)
  check "${pair#*:}: no function of ${pair%%:*} found" "[ -n \"\$functions\" ]"
  for function in $functions; do
    check "${pair#*:}: NAME does not list $function of ${pair%%:*}" \
          "printf '%s' \"\$names\" | grep -qw '$function'"
  done
  for constant in $(sed -nE 's/^#define ((Kv|KORVA_)[A-Za-z_]+) +-?[0-9].*/\1/p' "$header"); do
    check "${pair#*:}: does not mention $constant of ${pair%%:*}" \
          "printf '%s' \"\$text\" | grep -qw '$constant'"
  done
done

# The C examples of the library pages compile against the headers.
for page in korva.3 korva_list.3; do
  awk '/^\.EX/ { on = 1; text = ""; next } /^\.EE/ { if (text ~ /^#include/) printf "%s", text; on = 0; next }
       on { text = text $0 "\n" }' "$man_dir/$page" |
    sed -e 's/\\e/\\/g' -e 's/\\(aq/'"'"'/g' -e 's/\\-/-/g' >"$work/${page%.3}_example.c"
  check "$page has a C example" "[ -s '$work/${page%.3}_example.c' ]"
  if ! out=$(cc -std=c99 -Wall -Werror -fsyntax-only -I "$src/src/api" "$work/${page%.3}_example.c" 2>&1); then
    fail "$page: its C example does not compile against the headers" "$out"
  else
    pass
  fi
done

# --- rendering ----------------------------------------------------------

for page in "$man_dir"/*.[0-9]; do
  name=${page##*/}
  out=$(groff -man -ww -z "$page" 2>&1)
  check "$name renders without groff warnings" "[ -z \"\$out\" ]" || printf '%s\n' "$out" | head -5 >&2
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  check "$name renders without man --warnings output" "[ -z \"\$out\" ]" || printf '%s\n' "$out" | head -5 >&2
  th=$(grep -m1 '^\.TH ' "$page")
  check "$name: .TH carries a date YYYY-MM-DD and \"korva $version\" (got '$th')" \
        "printf '%s' \"\$th\" | grep -qE '^\\.TH [A-Z_]+ [0-9] [0-9]{4}-[0-9]{2}-[0-9]{2} \"korva $version\" '"
done

echo "man_pages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
