#!/usr/bin/env bash
# Compares zaldora-vorlagen with the tools one would otherwise reach for: a mawk pipeline and a
# Python 3 script that do the same job on the same file, and iconv alone as the floor.
#
# Run by hand (not in CI), with an optimised build:
#   cmake --preset dev && cmake --build build/dev --target zaldora-vorlagen
#   bench/compare_tools.sh [path/to/zaldora-vorlagen] [lines]
#
# It writes a file of 1,000,000 lines (ISO 8859-1, ten ";"-separated fields, umlauts, some
# quoted fields, about 150 MB) into a temporary folder, checks that every tool writes exactly
# the converter's bytes, then runs each a few times and prints the best wall time, the
# throughput and the peak memory (/usr/bin/time -v), with the ratios against the targets.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
converter="${1:-$repo/build/dev/bin/zaldora-vorlagen}"
lines="${2:-1000000}"
runs="${RUNS:-5}"

for tool in "$converter" /usr/bin/time iconv mawk python3 tr; do
    if ! command -v "$tool" >/dev/null; then
        echo "Nicht gefunden: $tool" >&2
        [[ "$tool" == /usr/bin/time ]] && echo "Installieren mit: apt-get install time" >&2
        exit 1
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
input="$work/zahlungen.csv"

# The source file: a heading line, then payments. Every 10th line quotes its subject and
# every 50th its client (with the separator inside, which the quotes do not protect), and
# every 100th line has the BIC "00000000", which yields no record.
python3 - "$input" "$lines" <<'PY'
import random, sys
path, count = sys.argv[1], int(sys.argv[2])
rnd = random.Random(20231201)
first = ["Jürgen", "Grete", "Björn", "Ülkü", "Renée", "Søren", "Anna", "Käthe", "Ömer", "Luis"]
last = ["Müller", "Schäfer", "Weiß", "Öztürk", "Groß", "Nußbaum", "Bäcker", "Schmidt", "Jäger"]
subjects = ["Miete Büro Straße", "Rechnung Nr. {} über Lieferung", "Beitrag Förderverein",
            "Gebühr für Überweisung", "Abschlag Strom und Gas", "Honorar Übersetzung"]
types = ["Überweisung", "Lastschrift", "Dauerauftrag"]
with open(path, "w", encoding="latin-1", newline="\n") as out:
    out.write("Vorlage;Name;IBAN;BIC;Betreff;Betrag;Typ;End2End-ID;Mandatsreferenz;Datum\n")
    for n in range(1, count):
        name = f"{rnd.choice(first)} {rnd.choice(last)}"
        if n % 50 == 25:
            name = f'"{rnd.choice(last)}; {rnd.choice(first)}"'
        subject = rnd.choice(subjects).format(rnd.randrange(100000, 999999))
        if n % 10 == 0:
            subject = f'"{subject}"'
        bic = "00000000" if n % 100 == 0 else f"{rnd.choice(['COBA', 'DEUT', 'GENO', 'BYLA'])}DE{rnd.randrange(10, 99)}XXX"
        fields = [
            f"Vorlage {n:07d}",
            name,
            f"DE{rnd.randrange(10, 99)}{rnd.randrange(10**17, 10**18)}",
            bic,
            subject,
            f"{rnd.randrange(1, 99)}.{rnd.randrange(100, 999)},{rnd.randrange(10, 99)}",
            rnd.choice(types),
            f"E2E-{n:09d}",
            f"MANDAT-{rnd.randrange(10**7, 10**8)}",
            f"{rnd.randrange(1, 28):02d}.{rnd.randrange(1, 12):02d}.2023",
        ]
        out.write(";".join(fields) + "\n")
PY

size=$(stat -c %s "$input")
mb=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1e6 }')
echo "Quelldatei: $lines Zeilen, $mb MB, ISO 8859-1"

# The same job three ways: delete the quotes, split at ";", leave out the heading line and
# the lines whose BIC is "00000000", write the account and the first ten columns as the
# record's fields 2 to 11 (fields 12 and 13 unmapped), UTF-8 with LF.
run_converter() {
    "$converter" "$input" --konto Giro --encoding ISOLatin1 -o "$1" \
        --vorlagenname 1 --klientenname 2 --iban 3 --bic 4 --betreff 5 --betrag 6 --typ 7 \
        --end2end-id 8 --mandats-referenz 9 --mandats-datum 10
}
# The same through standard output, into a file the shell opens: no flush to the disk at the
# end, like the other tools, where the converter's own file is synced before it replaces an
# older one.
run_stdout() {
    "$converter" "$input" --konto Giro --encoding ISOLatin1 -o - \
        --vorlagenname 1 --klientenname 2 --iban 3 --bic 4 --betreff 5 --betrag 6 --typ 7 \
        --end2end-id 8 --mandats-referenz 9 --mandats-datum 10 >"$1"
}
run_mawk() {
    iconv -f ISO-8859-1 -t UTF-8 "$input" | tr -d '"' \
        | mawk -F';' -v OFS='\t' 'NR > 1 && $4 != "00000000" {
              print "Giro", $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "", "" }' >"$1"
}
cat >"$work/convert.py" <<'PY'
import sys
source, target = sys.argv[1], sys.argv[2]
with open(source, encoding="latin-1", newline="") as lines, \
        open(target, "w", encoding="utf-8", newline="\n") as out:
    next(lines)
    write = out.write
    for line in lines:
        fields = line.rstrip("\r\n").replace('"', "").split(";")
        fields += [""] * (10 - len(fields))
        if fields[3] == "00000000":
            continue
        write("Giro\t" + "\t".join(fields[:10]) + "\t\t\n")
PY
run_python() { python3 "$work/convert.py" "$input" "$1"; }
run_iconv() { iconv -f ISO-8859-1 -t UTF-8 "$input" >"$1"; }
export -f run_converter run_stdout run_mawk run_python run_iconv
export converter input work

# Correctness first: every tool must write the converter's bytes.
run_converter "$work/converter.txt"
for tool in stdout mawk python; do
    "run_$tool" "$work/$tool.txt"
    if ! cmp -s "$work/converter.txt" "$work/$tool.txt"; then
        echo "Die Ausgabe von $tool weicht von der des Konverters ab:" >&2
        cmp "$work/converter.txt" "$work/$tool.txt" >&2 || true
        exit 1
    fi
done
echo "Ausgaben byte-gleich: Konverter (Datei und Standardausgabe), mawk, Python ($(wc -l <"$work/converter.txt") Vorlagen)"

# Best wall time of $runs runs (nanoseconds), and the peak resident memory (kB) of the largest
# process of that run, as /usr/bin/time -v reports it.
declare -A wall peak cpu
measure() {
    local tool=$1 best="" best_rss="" best_cpu="" i start end rss used
    for ((i = 0; i < runs; i++)); do
        # Written pages of the previous run go to the disk first, not during this one.
        sync
        start=$(date +%s%N)
        /usr/bin/time -v -o "$work/time.txt" bash -c "run_$tool '$work/out-$tool.txt'"
        end=$(date +%s%N)
        rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        used=$(awk -F': ' '/(User|System) time/ { s += $2 } END { print s }' "$work/time.txt")
        if [[ -z "$best" || $((end - start)) -lt $best ]]; then
            best=$((end - start))
            best_rss=$rss
            best_cpu=$used
        fi
    done
    wall[$tool]=$best
    peak[$tool]=$best_rss
    cpu[$tool]=$best_cpu
}
for tool in converter stdout mawk python iconv; do
    measure "$tool"
done

# CPU time (user and system, all processes of a pipeline together) tells more than the wall
# time when other work shares the machine.
printf '\n%-32s %8s %8s %8s %12s %8s\n' "Werkzeug" "Zeit s" "CPU s" "MB/s" "Speicher MB" "× Datei"
row() {
    awk -v name="$1" -v ns="${wall[$2]}" -v c="${cpu[$2]}" -v kb="${peak[$2]}" -v size="$size" 'BEGIN {
        s = ns / 1e9
        printf "%-32s %8.3f %8.2f %8.1f %12.1f %8.2f\n", name, s, c, size / 1e6 / s, kb / 1024, kb * 1024 / size
    }'
}
row "zaldora-vorlagen -o Datei" converter
row "zaldora-vorlagen -o - > Datei" stdout
row "iconv | tr -d '\"' | mawk" mawk
row "python3 convert.py" python
row "iconv allein" iconv

awk -v c="${wall[converter]}" -v o="${wall[stdout]}" -v m="${wall[mawk]}" -v p="${wall[python]}" -v i="${wall[iconv]}" \
    -v kb="${peak[converter]}" -v size="$size" 'BEGIN {
    printf "\nmawk / Konverter:       %5.2f  (Ziel >= 4)\n", m / c
    printf "Python / Konverter:     %5.2f\n", p / c
    printf "Konverter / iconv:      %5.2f  (Ziel <= 1.2)\n", c / i
    printf "  mit -o - > Datei:     %5.2f\n", o / i
    printf "mawk / Konverter -o -:  %5.2f\n", m / o
    printf "Speicher / Dateigröße:  %5.2f  (Ziel < 2)\n", kb * 1024 / size
}'
echo "(Bestwert aus $runs Läufen; Speicher des größten einzelnen Prozesses einer Pipeline)"
