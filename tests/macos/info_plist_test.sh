#!/usr/bin/env bash
# The macOS bundle's Info.plist as the build fills it in, checked here where no Mac is: well-formed,
# every key once and with a value, and the values the bundle needs (the Apple-events reason
# without which macOS refuses the account query). The entitlements file must be well-formed too.
# Arguments: the filled-in Info.plist, the entitlements file, application id, version, bundle
# name, minimum macOS version.
set -uo pipefail
plist=$1 entitlements=$2 app_id=$3 version=$4 name=$5 minimum=$6

failures=0
fail() {
    echo "FEHLER: $*" >&2
    failures=$((failures + 1))
}

for file in "$plist" "$entitlements"; do
    xmllint --noout --nonet "$file" || fail "$file ist kein wohlgeformtes XML"
done
grep -q '@' "$plist" && fail "nicht ersetzte Variable in $plist: $(grep '@' "$plist")"

value() {
    xmllint --nonet --xpath "string(/plist/dict/key[.='$1']/following-sibling::*[1])" "$plist"
}
keys=$(xmllint --nonet --xpath '/plist/dict/key/text()' "$plist")
duplicates=$(printf '%s\n' "$keys" | sort | uniq -d)
[ -z "$duplicates" ] || fail "doppelte Schlüssel: $duplicates"
[ "$(xmllint --nonet --xpath 'count(/plist/dict/key)' "$plist")" = \
    "$(xmllint --nonet --xpath 'count(/plist/dict/key/following-sibling::*[1][not(self::key)])' "$plist")" ] ||
    fail "ein Schlüssel ohne Wert"

while IFS='|' read -r key expected; do
    [ "$(value "$key")" = "$expected" ] || fail "$key ist '$(value "$key")', erwartet '$expected'"
done <<CASES
CFBundleIdentifier|$app_id
CFBundleExecutable|$name
CFBundleDisplayName|$name
CFBundleShortVersionString|$version
CFBundleVersion|$version
CFBundlePackageType|APPL
LSMinimumSystemVersion|$minimum
CFBundleIconFile|zaldora-csv-import.icns
CASES
reason=$(value NSAppleEventsUsageDescription)
[ "${#reason}" -ge 40 ] || fail "NSAppleEventsUsageDescription fehlt oder ist zu kurz: '$reason'"
[ "$(xmllint --nonet --xpath "name(/plist/dict/key[.='com.apple.security.automation.apple-events']/following-sibling::*[1])" "$entitlements")" = true ] ||
    fail "Berechtigung für Apple Events fehlt in $entitlements"

if [ "$failures" -ne 0 ]; then
    echo "$failures Prüfungen schlugen fehl" >&2
    exit 1
fi
echo "Info.plist geprüft"
