#!/bin/sh
# Stand-in for the compiled AppleScript that asks Zaldora for the accounts of its open
# account book: prints the names listed one per line in Konten.txt beside this script,
# joined by ", ". Blank lines are skipped; no names print nothing.
list="$(dirname -- "$0")/Konten.txt"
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
