/*
 * Proposes how to read a source file from a sample of its head, plus its tail when the sample is
 * not the whole file. It proposes the encoding, the separator, whether CSV quotes apply, which
 * line is the heading or that there is none, and which lines at the end are not data, each with a
 * German reason. proposeReading runs the steps in a fixed order because each reads what the
 * earlier ones put into the proposal. The separator guess uses the proposed encoding, the quote
 * check uses both, and the row analysis loads the lines with all three. Every step keeps a value
 * given in ReadingChoices instead of guessing. Lines are told apart by the kinds of their field
 * values: dates, numbers, IBANs and words.
 */
#include "conversion/ReadingProposal.h"

#include "conversion/ReadingHints.h"
#include "csv_input/SourceLoader.h"
#include "text/TextRules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zaldora {

namespace {

// Converts by the view's size, so the bytes need not end in a null byte.
QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// ---- What a value looks like -------------------------------------------------------------

enum class ValueKind {
    Empty,
    Date,   // 31.12.2023, 31/12/23, 2023-12-31, also with a time after it
    Number, // an amount or a count: -1.234,56  12,50-  1'000.00 CHF  4711
    Code,   // an IBAN
    Word,   // text with a letter: a name, a heading, a purpose
    Other,  // signs and digits that are none of these (**2748, 12:30)
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiLetter(char c) { return isUpper(c) || (c >= 'a' && c <= 'z'); }

// Strips spaces and tabs first, then UTF-8 no-break spaces. A blank lying inside a no-break space
// at an end therefore stays: " \xC2\xA0 5" becomes " 5".
std::string_view trimmedValue(std::string_view value)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && blank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && blank(value.back()))
        value.remove_suffix(1);
    // A no-break space at either end, as some exports pad their amounts.
    while (value.starts_with("\xC2\xA0"))
        value.remove_prefix(2);
    while (value.ends_with("\xC2\xA0"))
        value.remove_suffix(2);
    return value;
}

// Counts the run of ASCII digits starting at `at`, giving 0 when `at` is at or past the end.
std::size_t digitsAt(std::string_view text, std::size_t at)
{
    std::size_t n = 0;
    while (at + n < text.size() && isDigit(text[at + n]))
        ++n;
    return n;
}

bool isDate(std::string_view v)
{
    // Day, month and year, or year, month and day, each divided by the same sign; a time
    // or anything after a blank or a "T" may follow.
    const std::size_t first = digitsAt(v, 0);
    // The first group must have 1, 2 or 4 digits and be followed by something. For example,
    // "2023-12-31" gives first 4, mark "-", second 2 and third 2.
    if (first == 0 || first == 3 || first > 4 || first >= v.size())
        return false;
    const char mark = v[first];
    if (mark != '.' && mark != '/' && mark != '-')
        return false;
    const std::size_t second = digitsAt(v, first + 1);
    if (second == 0 || second > 2 || first + 1 + second >= v.size() || v[first + 1 + second] != mark)
        return false;
    const std::size_t thirdAt = first + 2 + second;
    const std::size_t third = digitsAt(v, thirdAt);
    // Day first needs a two- or four-digit year, so "31.12.23" and "31.12.2023" pass while
    // "31.12.202" does not. Year first needs a one- or two-digit day.
    const bool dayFirst = first <= 2 && (third == 2 || third == 4);
    const bool yearFirst = first == 4 && third >= 1 && third <= 2;
    if (!dayFirst && !yearFirst)
        return false;
    const std::size_t end = thirdAt + third;
    return end == v.size() || v[end] == ' ' || v[end] == 'T';
}

// Keeps digits, decimal marks and signs, passes over blanks, apostrophes and currency marks, and
// rejects any other character. For example, "1'000.00 CHF" keeps "1000.00" and "12,50-" keeps
// "12,50-".
bool isNumber(std::string_view v)
{
    std::string kept;
    for (std::size_t at = 0; at < v.size(); ++at) {
        const char c = v[at];
        if (isDigit(c) || c == '.' || c == ',' || c == '-' || c == '+')
            kept += c;
        else if (c == ' ' || c == '\'')
            continue;
        else if (v.substr(at).starts_with("\xE2\x82\xAC")) // €
            at += 2;
        else if (v.substr(at).starts_with("\xC2\xA0") || v.substr(at).starts_with("\xE2\x80\x99"))
            at += v[at] == '\xC2' ? 1 : 2;
        else if (at + 3 <= v.size() && isUpper(v[at]) && isUpper(v[at + 1]) && isUpper(v[at + 2])
                 && (at + 3 == v.size() || !isAsciiLetter(v[at + 3]))
                 && (at == 0 || !isAsciiLetter(v[at - 1])))
            at += 2; // a currency code: EUR, CHF
        else
            return false;
    }
    // At least one digit is needed, so "-" or ",-" alone is not a number.
    if (kept.empty() || !std::any_of(kept.begin(), kept.end(), isDigit))
        return false;
    // Signs only at either end.
    for (std::size_t at = 1; at + 1 < kept.size(); ++at) {
        if (kept[at] == '-' || kept[at] == '+')
            return false;
    }
    return true;
}

bool isIban(std::string_view v)
{
    std::string compact;
    for (const char c : v) {
        if (c != ' ')
            compact += c;
    }
    // After blanks are removed, the value needs 15 to 34 characters, all digits or capitals,
    // starting with two capitals and two digits. No check digits are computed.
    if (compact.size() < 15 || compact.size() > 34 || !isUpper(compact[0]) || !isUpper(compact[1])
        || !isDigit(compact[2]) || !isDigit(compact[3]))
        return false;
    return std::all_of(compact.begin(), compact.end(),
                       [](char c) { return isDigit(c) || isUpper(c); });
}

// Gives the first kind that fits, testing empty, date, number and IBAN in that order. Otherwise a
// value is a word when it holds an ASCII letter or any byte from 0xC0 up, which includes the lead
// byte of every multibyte UTF-8 character such as an umlaut; anything left is other.
ValueKind kindOf(std::string_view raw)
{
    std::string_view v = trimmedValue(raw);
    // Some exports write values as spreadsheet formulas: ="01.07.2023".
    if (v.starts_with('='))
        v = trimmedValue(v.substr(1));
    if (v.empty())
        return ValueKind::Empty;
    if (isDate(v))
        return ValueKind::Date;
    if (isNumber(v))
        return ValueKind::Number;
    if (isIban(v))
        return ValueKind::Code;
    const bool letter = std::any_of(v.begin(), v.end(), [](char c) {
        return isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0xC0U;
    });
    return letter ? ValueKind::Word : ValueKind::Other;
}

// ---- Lines -------------------------------------------------------------------------------

struct Line {
    std::size_t row = 0; // in the stored lines of the head; in the tail, counted from its start
    std::string_view text;
    std::vector<std::string_view> fields;
    std::size_t filled = 0;  // fields with more than white space
    std::size_t trimmed = 0; // fields up to the last filled one
    bool blank() const { return filled == 0; }
    bool hasValue() const;
    bool looksLikeHeading() const;
    // Data needs two filled fields and at least one date, number or IBAN among its fields.
    bool looksLikeData() const { return filled >= 2 && hasValue(); }
};

bool Line::hasValue() const
{
    return std::any_of(fields.begin(), fields.end(), [](std::string_view f) {
        const ValueKind kind = kindOf(f);
        return kind == ValueKind::Date || kind == ValueKind::Number || kind == ValueKind::Code;
    });
}

// Names of columns: at least two, each a short text with a letter, none a value.
bool Line::looksLikeHeading() const
{
    // Empty fields may stand among the names, but a single value, or a word over 80 bytes, rules
    // the line out.
    if (filled < 2)
        return false;
    return std::all_of(fields.begin(), fields.end(), [](std::string_view f) {
        const ValueKind kind = kindOf(f);
        return kind == ValueKind::Empty || (kind == ValueKind::Word && trimmedValue(f).size() <= 80);
    });
}

// Two lines of the same columns: the filled fields of each fit into the other's, so that
// empty fields at the end do not count.
bool sameShape(const Line& a, const Line& b)
{
    // For example, a heading of 5 fields whose last two are empty has trimmed 3. It fits a data
    // line of 3 fields whose trimmed is at most 3, since max ≤ min(5, 3).
    return std::max(a.trimmed, b.trimmed) <= std::min(a.fields.size(), b.fields.size());
}

struct Lines {
    SourceLines stored;
    std::vector<Line> lines;
};

void splitInto(Lines& out, std::string_view separator, std::size_t skipFirst, bool dropLast)
{
    const std::size_t count = out.stored.size();
    // With dropLast the last stored line is skipped. min keeps a skipFirst past the end from
    // producing any rows.
    const std::size_t end = dropLast && count > 0 ? count - 1 : count;
    for (std::size_t row = std::min(skipFirst, end); row < end; ++row) {
        Line line;
        line.row = row;
        line.text = out.stored[row];
        text::splitFields(line.text, separator, line.fields);
        for (std::size_t i = 0; i < line.fields.size(); ++i) {
            if (!text::isBlank(line.fields[i])) {
                ++line.filled;
                line.trimmed = i + 1;
            }
        }
        out.lines.push_back(std::move(line));
    }
}

void loadLines(Lines& out, std::string_view bytes, const ReadingSpec& spec, std::size_t skipFirst,
               bool dropLast)
{
    LoadedSource loaded = loadSourceText(bytes, spec);
    out.stored = std::move(loaded.lines);
    splitInto(out, loaded.separator, skipFirst, dropLast);
}

// Moves the caller's index past blank lines and returns the line there, or null at the end.
// Repeated calls therefore walk forward.
const Line* nextFilled(const std::vector<Line>& lines, std::size_t& at)
{
    while (at < lines.size() && lines[at].blank())
        ++at;
    return at < lines.size() ? &lines[at] : nullptr;
}

// The heading: the first line of names followed by lines of the same columns with values.
std::optional<std::size_t> findHeading(const std::vector<Line>& lines)
{
    // Each candidate is judged by up to three filled lines after it. The first must fit, and at
    // least two thirds of those looked at must fit. For example, 2 of 3 passes, 1 of 2 fails (3 <
    // 4), and a single fitting line after the candidate passes.
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const Line& candidate = lines[at];
        if (!candidate.looksLikeHeading())
            continue;
        std::size_t next = at + 1;
        std::size_t looked = 0;
        std::size_t fitting = 0;
        bool firstFits = false;
        while (looked < 3) {
            const Line* line = nextFilled(lines, next);
            if (line == nullptr)
                break;
            const bool fits = line->looksLikeData() && sameShape(*line, candidate);
            if (looked == 0)
                firstFits = fits;
            fitting += fits ? 1 : 0;
            ++looked;
            // The index steps past the line just looked at, so nextFilled finds the following one.
            ++next;
        }
        if (firstFits && fitting * 3 >= looked * 2)
            return at;
    }
    return std::nullopt;
}

// ---- The lines after the data ------------------------------------------------------------

// Words that begin the sums and balances banks put under their lists.
constexpr std::array<std::string_view, 12> closingWords = {
    "saldo", "kontostand", "summe", "total", "endsaldo", "schlusssaldo", "anfangssaldo",
    "umsatzsumme", "gesamt", "solde", "totale", "balance"};

// Only ASCII capitals are lowered, and a word matches only as a whole word at the start. "Saldo:"
// and "Summe 12" match, "Totalbetrag" does not.
bool beginsWithClosingWord(std::string_view value)
{
    std::string lower;
    for (const char c : trimmedValue(value))
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return std::any_of(closingWords.begin(), closingWords.end(), [&](std::string_view word) {
        return lower.starts_with(word)
               && (lower.size() == word.size() || !isAsciiLetter(lower[word.size()]));
    });
}

struct DataShape {
    // Points at a line inside the vector it was made from, so the shape must not outlive those
    // lines.
    const Line* reference = nullptr;
    std::vector<std::size_t> dateColumns; // columns with a date in (almost) every data line
};

// Date columns are learnt only from at least three data lines from the data start on that have the
// reference's shape. A column counts when at least 9 in 10 of those lines hold a date there: 9 of
// 10 lines, or all 3 of 3.
DataShape shapeOf(const std::vector<Line>& lines, std::size_t firstDataRow, const Line& reference)
{
    DataShape shape;
    shape.reference = &reference;
    std::vector<const Line*> data;
    for (const Line& line : lines) {
        if (line.row >= firstDataRow && line.looksLikeData() && sameShape(line, reference))
            data.push_back(&line);
    }
    if (data.size() < 3)
        return shape;
    for (std::size_t column = 0; column < reference.fields.size(); ++column) {
        const auto dated = std::count_if(data.begin(), data.end(), [&](const Line* line) {
            return column < line->fields.size() && kindOf(line->fields[column]) == ValueKind::Date;
        });
        if (static_cast<std::size_t>(dated) * 10 >= data.size() * 9)
            shape.dateColumns.push_back(column);
    }
    return shape;
}

// Beyond shape and values, a line fails when a date column lacks a date or when its first filled
// field begins with a closing word such as "Saldo".
bool fitsData(const Line& line, const DataShape& shape)
{
    if (!line.looksLikeData() || !sameShape(line, *shape.reference))
        return false;
    for (const std::size_t column : shape.dateColumns) {
        if (column >= line.fields.size() || kindOf(line.fields[column]) != ValueKind::Date)
            return false;
    }
    const auto first = std::find_if(line.fields.begin(), line.fields.end(),
                                     [](std::string_view f) { return !text::isBlank(f); });
    return first == line.fields.end() || !beginsWithClosingWord(*first);
}

struct Trailing {
    std::vector<const Line*> lines; // last first
    bool decided = true;
};

// The filled lines at the end that do not fit the data, up to the last one that does.
Trailing trailingLines(const std::vector<const Line*>& endLines, const DataShape& shape)
{
    // Walks back from the end, skips blank lines and stops at the first line that fits the data,
    // returning the lines after it. Reaching the start without such a line, or collecting more
    // than 20 lines (21), leaves the result undecided and empty.
    constexpr std::size_t mostTrailing = 20;
    Trailing trailing;
    for (auto at = endLines.rbegin(); at != endLines.rend(); ++at) {
        const Line* line = *at;
        if (line->blank())
            continue;
        if (fitsData(*line, shape))
            return trailing;
        trailing.lines.push_back(line);
        if (trailing.lines.size() > mostTrailing)
            break;
    }
    // No data line among them: what follows the data cannot be told from here.
    trailing.lines.clear();
    trailing.decided = false;
    return trailing;
}

// ---- Texts that find lines ---------------------------------------------------------------

bool anyLineHolds(const std::vector<Line>& lines, std::string_view text,
                  const std::vector<const Line*>& except = {})
{
    // `except` is compared by address, so it leaves out those very Line objects, not other lines
    // with the same text.
    return std::any_of(lines.begin(), lines.end(), [&](const Line& line) {
        return std::find(except.begin(), except.end(), &line) == except.end()
               && text::containsText(line.text, text);
    });
}

// The text typed for a stored text: with CSV quotes the fields are joined by the typed
// separator, which Datenanfang and Ignorieren stand for the joining byte.
std::string typedFor(std::string_view stored, std::string_view loaded, std::string_view separator)
{
    // Text is replaced only when the stored separator is the single joining byte. For example,
    // with ";" typed, "Datum", joining byte, "Betrag" becomes "Datum;Betrag".
    if (loaded != std::string_view(&csvFieldSeparator, 1))
        return std::string(stored);
    std::string typed;
    for (const char c : stored) {
        if (c == csvFieldSeparator)
            typed += separator;
        else
            typed += c;
    }
    return typed;
}

// Takes 0-based rows and names them from 1, so (0, 2) gives "Zeilen 1 bis 3".
QString lineNumbers(std::size_t first, std::size_t last)
{
    if (first == last)
        return QStringLiteral("Zeile %1").arg(first + 1);
    return QStringLiteral("Zeilen %1 bis %2").arg(first + 1).arg(last + 1);
}

// ---- The choices ---------------------------------------------------------------------------

QString encodingReasonFor(const EncodingGuess& guess)
{
    switch (guess.evidence) {
    case EncodingEvidence::Nothing:
        return QStringLiteral("Die Datei ist leer.");
    case EncodingEvidence::Utf8Mark:
        return QStringLiteral("Die Datei beginnt mit der Kennung von UTF-8.");
    case EncodingEvidence::Utf16:
        return QStringLiteral("Die Datei hat die Kennung oder die Nullbytes von UTF-16.");
    case EncodingEvidence::ValidUtf8:
        return QStringLiteral("Die Datei ist gültiges UTF-8 mit Umlauten oder anderen "
                              "Zeichen außerhalb von ASCII.");
    case EncodingEvidence::PureAscii:
        return QStringLiteral("Die Datei enthält nur ASCII-Zeichen; UTF-8 liest sie richtig.");
    case EncodingEvidence::ClearCodePage:
        return QStringLiteral("Die Datei ist kein UTF-8; Umlaute und „€“ ergeben sich in %1 "
                              "am besten.")
            .arg(encodingName(guess.encoding));
    case EncodingEvidence::UnclearCodePage:
        return QStringLiteral("Die Datei ist kein UTF-8, und welcher Zeichensatz es ist, lässt "
                              "sich nicht sicher sagen; %1 hat für fast jedes Byte ein Zeichen.")
            .arg(encodingName(guess.encoding));
    }
    // Reached only for a value outside the listed evidences.
    return {};
}

void proposeEncoding(const SourceSample& sample, const ReadingChoices& given,
                     ReadingProposal& proposal)
{
    // A given encoding is taken as it is, without looking at the sample.
    if (given.encoding) {
        proposal.encoding = *given.encoding;
        proposal.encodingReason = QStringLiteral("wie angegeben");
        return;
    }
    const EncodingGuess guess = guessEncoding(sample.head);
    proposal.encoding = guess.encoding;
    proposal.encodingReason = encodingReasonFor(guess);
}

void proposeSeparator(const SourceSample& sample, const ReadingChoices& given,
                      ReadingProposal& proposal)
{
    if (given.separator) {
        proposal.separator = *given.separator;
        proposal.separatorDecided = true;
        proposal.separatorReason = QStringLiteral("wie angegeben");
        return;
    }
    // The separator is guessed in the encoding just proposed, so proposeEncoding must have run.
    const SeparatorGuess guess = guessSeparator(sample.head, proposal.encoding);
    // Without a guess, separatorDecided stays false and the separator keeps ReadingProposal's
    // initial value.
    if (!guess.separator) {
        // The separator stays the program's default.
        proposal.separatorReason =
            QStringLiteral("Kein Trennzeichen teilt die meisten Zeilen in gleich viele Felder; "
                           "jede Zeile, in der „;“ nicht vorkommt, ist eine Spalte.");
        return;
    }
    proposal.separator = *guess.separator;
    proposal.separatorDecided = true;
    // With all divided lines alike, the reason reads, for example, "Es teilt 40 von 42 Zeilen in
    // je 6 Felder.". Otherwise both the divided and the alike counts are named.
    proposal.separatorReason =
        guess.alikeLines == guess.dividedLines
            ? QStringLiteral("Es teilt %1 von %2 Zeilen in je %3 Felder.")
                  .arg(guess.alikeLines)
                  .arg(guess.lines)
                  .arg(guess.fields)
            : QStringLiteral("Es teilt %1 von %2 Zeilen, %3 davon in je %4 Felder.")
                  .arg(guess.dividedLines)
                  .arg(guess.lines)
                  .arg(guess.alikeLines)
                  .arg(guess.fields);
}

void proposeQuotes(const SourceSample& sample, const ReadingChoices& given,
                   ReadingProposal& proposal)
{
    if (given.csvQuotes) {
        proposal.csvQuotes = *given.csvQuotes;
        proposal.quotesReason = QStringLiteral("wie angegeben");
        return;
    }
    // The quoted fields are counted with the encoding and separator already proposed. The reason
    // names line ends only when no quoted field holds the separator.
    const QuotedFields quoted =
        quotedFieldsHolding(sample.head, proposal.encoding, proposal.separator);
    proposal.csvQuotes = quoted.any();
    if (quoted.separatorInside > 0)
        proposal.quotesReason =
            QStringLiteral("%1 Felder in Anführungszeichen enthalten das Trennzeichen.")
                .arg(quoted.separatorInside);
    else if (quoted.lineEndInside > 0)
        proposal.quotesReason =
            QStringLiteral("%1 Felder in Anführungszeichen enthalten Zeilenumbrüche.")
                .arg(quoted.lineEndInside);
    else
        proposal.quotesReason = QStringLiteral(
            "Kein Feld in Anführungszeichen enthält das Trennzeichen oder einen Zeilenumbruch.");
}

// The Datenanfang text for the heading: with the whole file at hand, its first field found in
// no other line; else, or where there is none, the whole heading line, which a later line
// beyond the sample holds only where the heading repeats.
QString markerFor(const Line& heading, const Lines& head, const Lines& tail, bool whole,
                  std::string_view loaded, std::string_view separator)
{
    const std::vector<const Line*> self = {&heading};
    // With the whole file the tail is empty, so only the head's other lines need checking. Fields
    // under 3 bytes, or holding the joining byte, are skipped.
    if (whole) {
        for (const std::string_view field : heading.fields) {
            const std::string_view text = trimmedValue(field);
            if (text.size() < 3 || text.find(csvFieldSeparator) != std::string_view::npos)
                continue;
            if (!anyLineHolds(head.lines, text, self) && !anyLineHolds(tail.lines, text))
                return fromView(text);
        }
    }
    // Trailing blanks, joining bytes and a one-byte separator are cut off, so the marker ends with
    // the heading's last filled field.
    std::string_view line = heading.text;
    while (!line.empty() && (line.back() == ' ' || line.back() == csvFieldSeparator
                             || (separator.size() == 1 && line.back() == separator.front())))
        line.remove_suffix(1);
    return fromView(typedFor(line, loaded, separator));
}

QString shortened(std::string_view text)
{
    // Joining bytes show as " | ". Text over 80 characters is cut to 79 plus an ellipsis, so the
    // result is at most 80.
    QString shown = fromView(text);
    shown.replace(QChar(csvFieldSeparator), QStringLiteral(" | "));
    constexpr qsizetype longest = 80;
    if (shown.size() > longest)
        shown = shown.left(longest - 1) + QStringLiteral("…");
    return shown;
}

void proposeRows(const SourceSample& sample, const ReadingChoices& given,
                 ReadingProposal& proposal)
{
    const ReadingSpec spec(proposal.encoding, proposal.separator,
                           proposal.csvQuotes ? QuoteRule::Csv : QuoteRule::DeleteAll);
    const std::string& loaded = spec.storedSeparator();
    Lines head;
    // For a partial sample, the head's last line is dropped and the tail's first is skipped, as
    // the sample's edges can fall inside those lines.
    loadLines(head, sample.head, spec, 0, !sample.whole);
    Lines tail;
    if (!sample.whole && !sample.tail.empty())
        loadLines(tail, sample.tail, spec, 1, false);

    std::size_t at = 0;
    const Line* firstFilled = nextFilled(head.lines, at);
    const Line* reference = nullptr;
    // A given "no heading" takes precedence over any search. reference is then the first filled
    // line, which is null for a sample without one.
    if (given.noHeading && *given.noHeading) {
        proposal.noHeading = true;
        proposal.headingDecided = true;
        proposal.firstDataRow = 0;
        proposal.headingReason = QStringLiteral("wie angegeben: keine Überschriftszeile");
        reference = firstFilled;
    } else if (const auto heading = findHeading(head.lines)) {
        const Line& line = head.lines[*heading];
        proposal.headingRow = line.row;
        proposal.firstDataRow = line.row + 1;
        proposal.headingDecided = true;
        reference = &line;
        if (line.row > 0)
            proposal.startMarker =
                markerFor(line, head, tail, sample.whole, loaded, proposal.separator);
        proposal.headingReason =
            QStringLiteral("Die Überschrift steht in Zeile %1: „%2“.")
                .arg(line.row + 1)
                .arg(shortened(line.text));
        if (line.row > 0)
            proposal.headingReason += QStringLiteral(" Davor steht Vorspann (%1).")
                                          .arg(lineNumbers(0, line.row - 1));
    } else if (firstFilled != nullptr && firstFilled->looksLikeData() && !given.noHeading) {
        // No line of names, and the first line holds values like the others: data from line 1.
        std::size_t alike = 0;
        std::size_t filled = 0;
        // More than half the filled lines must be data of the first filled line's shape, so 5 of 9
        // passes and 5 of 10 fails. A given noHeading of false skips this case.
        for (const Line& line : head.lines) {
            if (line.blank())
                continue;
            ++filled;
            alike += line.looksLikeData() && sameShape(line, *firstFilled) ? 1 : 0;
        }
        if (alike * 2 > filled) {
            proposal.noHeading = true;
            proposal.headingDecided = true;
            proposal.firstDataRow = firstFilled->row;
            reference = firstFilled;
            proposal.headingReason =
                QStringLiteral("Keine Überschriftszeile: schon Zeile %1 enthält Werte wie die "
                               "übrigen Zeilen.")
                    .arg(firstFilled->row + 1);
        }
    }
    if (!proposal.headingDecided) {
        proposal.headingRow = 0;
        proposal.firstDataRow = 1;
        proposal.headingReason = QStringLiteral(
            "Keine Zeile sieht wie eine Überschrift über Zeilen mit Werten aus; Zeile 1 gilt "
            "als Überschrift.");
    }

    if (reference == nullptr) {
        proposal.trailingReason =
            QStringLiteral("Ohne erkennbare Daten bleibt offen, was nach ihnen kommt.");
        return;
    }
    // Date columns are learnt from the head even when the lines at the end come from the tail.
    const DataShape shape = shapeOf(head.lines, proposal.firstDataRow, *reference);
    // Only what follows the data start can trail the data.
    std::vector<const Line*> endLines;
    // With the whole file, the lines at the end are the head's lines from the data start on.
    // Otherwise they are the tail's lines, numbered from the tail's start.
    if (sample.whole) {
        for (const Line& line : head.lines) {
            if (line.row >= proposal.firstDataRow)
                endLines.push_back(&line);
        }
    } else {
        for (const Line& line : tail.lines)
            endLines.push_back(&line);
    }
    const Trailing trailing = trailingLines(endLines, shape);
    // When undecided this is 0, since trailingLines clears the lines it collected.
    proposal.trailingLines = trailing.lines.size();
    if (!trailing.decided) {
        proposal.trailingReason =
            QStringLiteral("Am Ende der Datei steht keine Zeile, die wie die Daten aussieht; "
                           "was danach kommt, bleibt offen.");
        return;
    }
    if (trailing.lines.empty()) {
        proposal.trailingReason = QStringLiteral("Nach den Daten folgt nichts weiter.");
        return;
    }
    // One text that all the trailing lines of several fields hold, and no data line.
    std::vector<const Line*> withFields;
    // Only trailing lines of several fields are searched for an Ignorieren text. A one-field
    // trailing line still counts among the trailing lines.
    for (const Line* line : trailing.lines) {
        if (line->fields.size() > 1)
            withFields.push_back(line);
    }
    std::vector<const Line*> exceptTrailing(trailing.lines.begin(), trailing.lines.end());
    for (const Line* line : withFields) {
        for (const std::string_view field : line->fields) {
            const std::string_view text = trimmedValue(field);
            // Candidates are words of at least 3 bytes. The first that every such line holds
            // becomes Ignorieren, provided no non-trailing line from the data start on, in the
            // head or the tail, holds it. Preamble before the data start is not checked.
            if (text.size() < 3 || kindOf(text) != ValueKind::Word)
                continue;
            const bool inAll = std::all_of(withFields.begin(), withFields.end(), [&](const Line* l) {
                return text::containsText(l->text, text);
            });
            const auto isTrailing = [&](const Line& l) {
                return std::find(exceptTrailing.begin(), exceptTrailing.end(), &l)
                       != exceptTrailing.end();
            };
            const bool inData =
                std::any_of(head.lines.begin(), head.lines.end(),
                            [&](const Line& l) {
                                return l.row >= proposal.firstDataRow && !isTrailing(l)
                                       && text::containsText(l.text, text);
                            })
                || std::any_of(tail.lines.begin(), tail.lines.end(), [&](const Line& l) {
                       return !isTrailing(l) && text::containsText(l.text, text);
                   });
            // Only the first matching word is taken, and the outer loop stops once one is found.
            if (inAll && !inData) {
                proposal.ignoreText = fromView(text);
                break;
            }
        }
        if (!proposal.ignoreText.isEmpty())
            break;
    }
    // The trailing lines run last first, so front() is the file's last filled line.
    const Line& last = *trailing.lines.front();
    proposal.trailingReason =
        trailing.lines.size() == 1
            ? QStringLiteral("Die letzte Zeile ist keine Buchung: „%1“.").arg(shortened(last.text))
            : QStringLiteral("Die letzten %1 Zeilen sind keine Buchungen, zuletzt „%2“.")
                  .arg(trailing.lines.size())
                  .arg(shortened(last.text));
    // When no shared word is found and some trailing line has several fields, the reason says so.
    // For one-field lines alone, nothing is added.
    if (!proposal.ignoreText.isEmpty())
        proposal.trailingReason +=
            QStringLiteral(" Ignorieren: „%1“.").arg(proposal.ignoreText);
    else if (!withFields.empty())
        proposal.trailingReason +=
            QStringLiteral(" Kein Text steht in allen, aber in keiner Buchung.");
}

} // namespace

ReadingProposal proposeReading(const SourceSample& sample, const ReadingChoices& given)
{
    // The steps share the proposal and must run in this order.
    ReadingProposal proposal;
    proposeEncoding(sample, given, proposal);
    proposeSeparator(sample, given, proposal);
    proposeQuotes(sample, given, proposal);
    proposeRows(sample, given, proposal);
    return proposal;
}

} // namespace zaldora
