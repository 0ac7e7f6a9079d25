#!/bin/sh
# Stand-in for the compiled AppleScript that asks Zaldora for the accounts of its open
# account book: prints the names listed one per line in Konten.txt, joined by ", ". Blank
# lines are skipped; no names print nothing.
# The user's own list in the config folder goes first, so that a user of an installed program
# can name the accounts without root; the program's message names that file. Otherwise the
# list shipped beside this script.
list="${XDG_CONFIG_HOME:-${HOME:-}/.config}/zaldora-csv-import/Konten.txt"
[ -f "$list" ] || list="$(dirname -- "$0")/Konten.txt"
[ -r "$list" ] || exit 1
cr=$(printf '\r')
separator=""
while IFS= read -r name || [ -n "$name" ]; do
    name=${name%"$cr"}
    [ -n "$name" ] || continue
    printf '%s%s' "$separator" "$name"
    separator=", "
done <"$list"
[ -z "$separator" ] || printf '\n'
