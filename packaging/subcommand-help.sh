#!/bin/sh
# help2man reads a single --help. For a program with subcommands this prints the program's own
# help followed by each subcommand's (one level down, and the next), each under its own heading,
# so the man page lists every command and option and stays in step with the binary.
# Usage: subcommand-help.sh PROGRAM --help   (PROGRAM found on PATH, so usage lines name it plainly)
set -eu
prog=$1
[ "${2-}" = --help ] || { echo "usage: $0 PROGRAM --help" >&2; exit 2; }

# The names listed under "Subcommands:" in a help text.
subcommands() {
  printf '%s\n' "$1" | sed -n '/^Subcommands:/,/^$/{/^  [^ ]/s/^  \([^ ]*\).*/\1/p}'
}

top=$("$prog" --help)
printf '%s\n' "$top"
nl='
'
for sub in $(subcommands "$top"); do
  paths="$sub$nl$(subcommands "$("$prog" "$sub" --help)" | sed "s/^/$sub /")"
  IFS=$nl
  for path in $paths; do
    IFS=' '
    # shellcheck disable=SC2086 # the path is words on purpose
    text=$("$prog" $path --help)
    usage=$(printf '%s\n' "$text" | sed -n 's/^Usage: [^ ]* //p')
    printf '\n%s:\n' "$(echo "$usage" | sed 's/ \[OPTIONS\]//; s/ SUBCOMMAND$/ COMMAND .../')"
    printf '%s\n\n' "$(printf '%s\n' "$text" | sed -n '1s/^/  /p')"
    printf '%s\n' "$text" | sed -n '/^\(Positionals\|Options\):/,/^$/{/^  /p}' | grep -v -- '-h,--help' || true
  done
  IFS=' '
done
