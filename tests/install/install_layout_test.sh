#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what a package would carry: the
# file list, the desktop entry, the AppStream data, the manual pages, the icons, the shell
# completion, and that the installed programs run and find their data.
# Arguments: build folder, application id, project version, source folder.
set -uo pipefail
build=$1 app_id=$2 version=$3 source=$4

failures=0
fail() {
    echo "FEHLER: $*" >&2
    failures=$((failures + 1))
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
if ! cmake --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1; then
    cat "$root/install.log" >&2
    echo "FEHLER: cmake --install schlug fehl" >&2
    exit 1
fi

# --- The file list: exactly these files, nothing else (no tests, no benchmarks).
expected=$(
    sort <<LIST
bin/zaldora-csv-import
bin/zaldora-vorlagen
share/applications/$app_id.desktop
share/bash-completion/completions/zaldora-vorlagen
share/icons/hicolor/16x16/apps/$app_id.png
share/icons/hicolor/32x32/apps/$app_id.png
share/icons/hicolor/48x48/apps/$app_id.png
share/icons/hicolor/64x64/apps/$app_id.png
share/icons/hicolor/128x128/apps/$app_id.png
share/icons/hicolor/256x256/apps/$app_id.png
share/icons/hicolor/512x512/apps/$app_id.png
share/icons/hicolor/scalable/apps/$app_id.svg
share/man/man1/zaldora-csv-import.1.gz
share/man/man1/zaldora-vorlagen.1.gz
share/metainfo/$app_id.metainfo.xml
share/zaldora-csv-import/Konten.txt
share/zaldora-csv-import/Kontennamen ermitteln.scpt
LIST
)
actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
if [ "$actual" != "$expected" ]; then
    fail "installierte Dateien weichen ab:"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2
fi
for program in bin/zaldora-csv-import bin/zaldora-vorlagen \
    "share/zaldora-csv-import/Kontennamen ermitteln.scpt"; do
    [ -x "$prefix/$program" ] || fail "$program ist nicht ausführbar"
done

# --- Desktop entry and AppStream data, by the freedesktop tools.
desktop=$prefix/share/applications/$app_id.desktop
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi
grep -qx 'MimeType=text/csv;' "$desktop" || fail "Desktop-Eintrag ohne MimeType=text/csv"
grep -qx 'Exec=zaldora-csv-import %f' "$desktop" || fail "Desktop-Eintrag gibt die Datei nicht weiter"
grep -qx "Icon=$app_id" "$desktop" || fail "Desktop-Eintrag nennt das Symbol nicht"
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    fail "appstreamcli validate: $out"
fi
grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "AppStream-Daten ohne Eintrag für Version $version"

# --- Manual pages: no groff warnings, the program's version, every option of --help.
for page in "$prefix"/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
    gunzip -c "$page" >"$root/$name.1" || fail "$page ist nicht mit gzip gepackt"
    if ! out=$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z "$root/$name.1" 2>&1) || [ -n "$out" ]; then
        fail "groff zu $name.1: $out"
    fi
    grep -q "^\.TH .* \"$name $version\"" "$root/$name.1" ||
        fail "$name.1 nennt nicht die Version $version"
done
help=$("$prefix/bin/zaldora-vorlagen" --help) || fail "zaldora-vorlagen --help schlug fehl"
options=$(printf '%s\n' "$help" | sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[a-z0-9-]*\).*/\2/p')
[ "$(printf '%s\n' "$options" | wc -l)" -ge 20 ] || fail "zu wenige Optionen in --help: $options"
for option in $options; do
    grep -qF -- "${option//-/\\-}" "$root/zaldora-vorlagen.1" ||
        fail "Handbuchseite ohne $option"
done

# --- Icons: each PNG has the size of its folder.
for png in "$prefix"/share/icons/hicolor/*x*/apps/*.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    [ "${width}x${height}" = "$size" ] || fail "$png ist ${width}x${height}, nicht $size"
done

# --- Completion: options and encoding names come from the installed program.
complete_line() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zaldora_vorlagen
             printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$prefix/share/bash-completion/completions/zaldora-vorlagen" "$@"
}
[ "$(complete_line "$prefix/bin/zaldora-vorlagen" --enc)" = "--encoding" ] ||
    fail "Vervollständigung von --enc: $(complete_line "$prefix/bin/zaldora-vorlagen" --enc)"
[ "$(complete_line "$prefix/bin/zaldora-vorlagen" --encoding U | tr '\n' ' ')" = "UTF-8 UTF-16 " ] ||
    fail "Vervollständigung von --encoding U: $(complete_line "$prefix/bin/zaldora-vorlagen" --encoding U)"
[ -z "$(complete_line "$prefix/bin/zaldora-vorlagen" --iban '')" ] ||
    fail "Vervollständigung nach --iban bietet etwas an"

# --- The installed programs run; the converter converts; the account script reads the user's
# list before the shipped one.
# The first line names the version; a second says which bank-code directory is used.
[ "$("$prefix/bin/zaldora-vorlagen" --version | head -n 1)" = "zaldora-vorlagen $version" ] ||
    fail "zaldora-vorlagen --version: $("$prefix/bin/zaldora-vorlagen" --version 2>&1)"
if ! "$prefix/bin/zaldora-vorlagen" "$source/docs/beispiel-zahlungen.csv" --konto Girokonto \
    --datenanfang IBAN --vorlagenname 1 --iban 3 -o "$root/Vorlagen.txt" 2>"$root/convert.log"; then
    fail "Umwandlung schlug fehl: $(cat "$root/convert.log")"
elif ! grep -q "^Girokonto	" "$root/Vorlagen.txt"; then
    fail "Vorlagendatei ohne Auftragskonto"
fi
script="$prefix/share/zaldora-csv-import/Kontennamen ermitteln.scpt"
names=$(HOME=$root/home XDG_CONFIG_HOME=$root/config "$script")
[ "$names" = "Girokonto, Tagesgeld" ] || fail "mitgelieferte Kontennamen: '$names'"
mkdir -p "$root/config/zaldora-csv-import"
printf 'Eigenes Konto\n' >"$root/config/zaldora-csv-import/Konten.txt"
names=$(HOME=$root/home XDG_CONFIG_HOME=$root/config "$script")
[ "$names" = "Eigenes Konto" ] || fail "Kontennamen des Benutzers: '$names'"

if [ "$failures" -ne 0 ]; then
    echo "$failures Prüfungen schlugen fehl" >&2
    exit 1
fi
echo "Installation geprüft: $(printf '%s\n' "$actual" | wc -l) Dateien"
