#include "csv_input/SourceSniffer.h"

#include "text/TextRules.h"
#include "text/Utf8Sequence.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace zaldora {

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

bool hasUtf16Mark(std::string_view sample)
{
    return sample.starts_with("\xFF\xFE") || sample.starts_with("\xFE\xFF");
}

// Text in Latin script written in UTF-16 has a zero byte in most units, on the same side
// of each; other text has none, or only a few.
bool hasUtf16Zeros(std::string_view sample)
{
    std::size_t zerosFirst = 0;
    std::size_t zerosSecond = 0;
    const std::size_t units = sample.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        zerosFirst += sample[2 * i] == '\0';
        zerosSecond += sample[2 * i + 1] == '\0';
    }
    const std::size_t more = std::max(zerosFirst, zerosSecond);
    const std::size_t fewer = std::min(zerosFirst, zerosSecond);
    return units > 0 && more * 3 >= units && fewer * 4 <= more;
}

struct Utf8Scan {
    bool valid = true;
    bool beyondAscii = false;
};

// Whether the sample is valid UTF-8; a sequence cut off by the sample's end counts as valid,
// since the file goes on there.
Utf8Scan scanUtf8(std::string_view sample)
{
    Utf8Scan scan;
    std::size_t at = 0;
    while (at < sample.size()) {
        const auto lead = static_cast<unsigned char>(sample[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        scan.beyondAscii = true;
        const text::Utf8Sequence sequence =
            text::utf8SequenceAt(sample.data() + at, sample.data() + sample.size());
        if (sequence.cutOff)
            break;
        if (!sequence.valid) {
            scan.valid = false;
            break;
        }
        at += sequence.length;
    }
    return scan;
}

// ---- The four single-byte code pages --------------------------------------------------

// The first of equals is offered: Windows ANSI reads every letter of ISO 8859-1 alike and
// gives the bytes 0x80 to 0x9F, control characters there, the "€" and the quotes that Windows
// programs write; a file whose sample reads the same in both is safer read as Windows ANSI.
constexpr std::array<SourceEncoding, 4> codePages = {SourceEncoding::Cp1252,
                                                     SourceEncoding::Latin1,
                                                     SourceEncoding::MacRoman,
                                                     SourceEncoding::Cp850};

bool isAsciiLower(char32_t cp) { return cp >= 'a' && cp <= 'z'; }

bool isGermanLetterOrEuro(char32_t cp)
{
    switch (cp) {
    case U'ä':
    case U'ö':
    case U'ü':
    case U'Ä':
    case U'Ö':
    case U'Ü':
    case U'ß':
    case U'€':
        return true;
    default:
        return false;
    }
}

// Letters of the Latin alphabets that the code pages hold (ƒ, a function sign in practice,
// and the dotless i are left out).
bool isLatinLetter(char32_t cp)
{
    return (cp >= 0xC0 && cp <= 0xFF && cp != 0xD7 && cp != 0xF7) || cp == 0x152 || cp == 0x153
           || cp == 0x160 || cp == 0x161 || cp == 0x178 || cp == 0x17D || cp == 0x17E;
}

bool isUpperLetter(char32_t cp)
{
    return (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || cp == 0x152 || cp == 0x160 || cp == 0x178
           || cp == 0x17D;
}

// Punctuation and signs that ordinary text holds.
bool isCommonSign(char32_t cp)
{
    switch (cp) {
    case 0xA0:   // no-break space
    case 0xA7:   // §
    case 0xB0:   // °
    case 0xB4:   // ´
    case 0xAB:   // «
    case 0xBB:   // »
    case 0xB7:   // ·
    case 0xB2:   // ²
    case 0xB3:   // ³
    case 0xB5:   // µ
    case 0xBD:   // ½
    case 0xA9:   // ©
    case 0xAE:   // ®
    case 0xA3:   // £
    case 0xD7:   // ×
    case 0xAD:   // soft hyphen
    case 0x2013: // –
    case 0x2014: // —
    case 0x201E: // „
    case 0x201C: // “
    case 0x201D: // ”
    case 0x201A: // ‚
    case 0x2018: // ‘
    case 0x2019: // ’
    case 0x2026: // …
    case 0x2022: // •
    case 0x2122: // ™
        return true;
    default:
        return false;
    }
}

// How well a character read from a byte beyond ASCII fits German text, after `previous`:
// German letters and "€" count most, other letters a little, control characters and
// undefined bytes count heavily against, rare signs (box drawing, mathematics) against.
// Inside a word, a small letter fits and a capital does not.
int fitOf(char32_t cp, char32_t previous)
{
    int fit = 0;
    if (isGermanLetterOrEuro(cp))
        fit = 3;
    else if (isLatinLetter(cp))
        fit = 1;
    else if ((cp >= 0x80 && cp <= 0x9F) || cp == 0xFFFD)
        return -5;
    else if (!isCommonSign(cp))
        return -2;
    if (isLatinLetter(cp) && isAsciiLower(previous))
        fit += isUpperLetter(cp) ? -3 : 1;
    return fit;
}

struct CodePageReading {
    SourceEncoding encoding;
    std::string text; // the sample decoded
    int fit = 0;
};

CodePageReading readAs(std::string_view sample, SourceEncoding encoding)
{
    CodePageReading reading{encoding, {}, 0};
    TextDecoder decoder(encoding);
    std::size_t consumed = 0;
    reading.text = std::string(decoder.decode(sample, true, consumed));
    const std::string_view text = reading.text;
    char32_t previous = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        while (at + length < text.size()
               && (static_cast<unsigned char>(text[at + length]) & 0xC0U) == 0x80U)
            ++length;
        const char32_t cp = text::codePointOf(text.substr(at, length));
        if (cp >= 0x80)
            reading.fit += fitOf(cp, previous);
        previous = cp;
        at += length;
    }
    return reading;
}

struct CodePageChoice {
    std::vector<SourceEncoding> best; // those that read the sample as the best does
    bool clear = false;
};

// The code pages that read the sample best, and whether they lead plainly: by a margin
// worth two German letters over every other reading.
CodePageChoice bestCodePages(std::string_view sample)
{
    std::vector<CodePageReading> readings;
    for (const SourceEncoding encoding : codePages)
        readings.push_back(readAs(sample, encoding));
    const auto top = std::max_element(readings.begin(), readings.end(),
                                      [](const auto& a, const auto& b) { return a.fit < b.fit; });
    CodePageChoice choice;
    int runnerUp = -1'000'000;
    for (const CodePageReading& reading : readings) {
        if (reading.text == top->text)
            choice.best.push_back(reading.encoding);
        else
            runnerUp = std::max(runnerUp, reading.fit);
    }
    constexpr int margin = 6;
    choice.clear = top->fit >= margin && top->fit >= runnerUp + margin;
    return choice;
}

// ---- Lines and fields -------------------------------------------------------------------

// The lines of a decoded sample that hold more than white space and separators. A line end
// between double quotes belongs to the quoted field, as CSV reads it, unless a quote left
// open takes many lines, as a stray one would. A last line without a line end is left out,
// since the sample may have cut it, unless it is the only line.
std::vector<std::string_view> linesOf(std::string_view text, bool quotesHoldLineEnds = true)
{
    constexpr std::size_t mostLineEndsInQuotes = 8;
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    bool quoted = false;
    std::size_t lineEndsInQuotes = 0;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"' && quotesHoldLineEnds) {
            quoted = !quoted;
            continue;
        }
        if (c != '\r' && c != '\n')
            continue;
        if (quoted) {
            ++lineEndsInQuotes;
            continue;
        }
        lineEndsInQuotes = 0;
        lines.push_back(text.substr(start, at - start));
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            ++at;
        start = at + 1;
    }
    if (quoted && lineEndsInQuotes > mostLineEndsInQuotes)
        return linesOf(text, false);
    if (start < text.size() && lines.empty())
        lines.push_back(text.substr(start));
    std::erase_if(lines, [](std::string_view line) {
        return line.find_first_not_of(" \t;,|\"\r\n") == std::string_view::npos
               || text::isBlank(line);
    });
    return lines;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the comma at `at` is the decimal comma of an amount ("-6,19", "1.234,56 €",
// "12,50-"): a number before it that begins a field (at the line's start or after a sign
// other than a comma), one or two digits after it, and then no further digit, point or
// comma. A comma between the numbers of a comma-separated line ("2012,10000.00",
// "1,2,3") is not one.
bool isDecimalComma(std::string_view line, std::size_t at)
{
    if (at == 0 || !isDigit(line[at - 1]))
        return false;
    std::size_t start = at;
    while (start > 0
           && (isDigit(line[start - 1]) || line[start - 1] == '.' || line[start - 1] == '\''))
        --start;
    if (start > 0 && (line[start - 1] == '-' || line[start - 1] == '+'))
        --start;
    if (start > 0 && line[start - 1] == ',')
        return false;
    std::size_t digits = 0;
    while (at + 1 + digits < line.size() && isDigit(line[at + 1 + digits]))
        ++digits;
    if (digits == 0 || digits > 2)
        return false;
    const std::size_t next = at + 1 + digits;
    return next == line.size() || (line[next] != '.' && line[next] != ',');
}

// Fields of a line divided by `separator`, separators between double quotes not counted, nor
// a decimal comma where the separator is a comma.
std::size_t quotedFieldCount(std::string_view line, std::string_view separator)
{
    if (separator.empty())
        return 1;
    std::size_t count = 1;
    bool quoted = false;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] == '"') {
            quoted = !quoted;
            ++at;
        } else if (!quoted && line.compare(at, separator.size(), separator) == 0) {
            if (!(separator == "," && isDecimalComma(line, at)))
                ++count;
            at += separator.size();
        } else {
            ++at;
        }
    }
    return count;
}

// How alike a separator divides lines: the commonest field count of more than one, and the
// lines that have it.
struct SeparatorFit {
    std::size_t lines = 0;
    std::size_t fields = 0;
    std::size_t divided = 0; // lines of more than one field
};

SeparatorFit fitOf(const std::vector<std::string_view>& lines, std::string_view separator)
{
    std::map<std::size_t, std::size_t> linesWithCount;
    for (const std::string_view line : lines)
        ++linesWithCount[quotedFieldCount(line, separator)];
    SeparatorFit fit;
    for (const auto& [fields, count] : linesWithCount) {
        if (fields > 1 && count >= fit.lines) {
            fit.lines = count;
            fit.fields = fields;
        }
        if (fields > 1)
            fit.divided += count;
    }
    return fit;
}

constexpr std::array<std::string_view, 4> separatorCandidates = {";", ",", "\t", "|"};

// The candidate that gives the same field count on the most lines, of two such the one with
// more fields; only where that is most of the lines it divides at all (a preamble of other
// lines does not count against it), and more than one line unless the sample has one.
std::optional<std::string> bestSeparatorOf(const std::vector<std::string_view>& lines,
                                           SeparatorFit* bestFit = nullptr)
{
    std::optional<std::string> best;
    SeparatorFit top;
    for (const std::string_view candidate : separatorCandidates) {
        const SeparatorFit fit = fitOf(lines, candidate);
        if (fit.lines * 2 <= fit.divided || (fit.lines < 2 && lines.size() > 1))
            continue;
        if (!best || fit.lines > top.lines || (fit.lines == top.lines && fit.fields > top.fields)) {
            best = std::string(candidate);
            top = fit;
        }
    }
    if (bestFit != nullptr)
        *bestFit = top;
    return best;
}

} // namespace

std::string readSourceSample(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(static_cast<qint64>(sniffSampleBytes)).toStdString();
}

SourceSample readSourceStartAndEnd(const QString& path)
{
    SourceSample sample;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sample;
    sample.head = file.read(static_cast<qint64>(sniffSampleBytes)).toStdString();
    if (file.isSequential()) {
        sample.whole = false;
        return sample;
    }
    const qint64 size = file.size();
    if (size <= static_cast<qint64>(sample.head.size()))
        return sample;
    sample.whole = false;
    // An even start keeps the units of UTF-16 whole.
    const qint64 tailStart = std::max<qint64>(static_cast<qint64>(sample.head.size()),
                                              (size - static_cast<qint64>(sniffTailBytes)) & ~qint64{1});
    if (file.seek(tailStart))
        sample.tail = file.read(size - tailStart).toStdString();
    return sample;
}

bool isPlainlyNotText(std::string_view sample)
{
    if (sample.empty() || sample.starts_with(utf8Mark) || hasUtf16Mark(sample)
        || hasUtf16Zeros(sample))
        return false;
    // ELF programs, gzip, PNG, ZIP (also .xlsx, .docx), PDF.
    constexpr std::string_view signatures[] = {"\x7F" "ELF", "\x1F\x8B", "\x89PNG",
                                               "PK\x03\x04", "%PDF-"};
    for (const std::string_view signature : signatures) {
        if (sample.starts_with(signature))
            return true;
    }
    // Line ends, tabs, form feeds and the end mark of old DOS files occur in texts; other
    // control bytes only by mistake, never one in twenty.
    const auto controls = std::count_if(sample.begin(), sample.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20U && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1AU;
    });
    return static_cast<std::size_t>(controls) * 20 > sample.size();
}

std::optional<SourceEncoding> suggestedEncoding(std::string_view sample, SourceEncoding chosen)
{
    const auto unlessChosen = [&](SourceEncoding fits) -> std::optional<SourceEncoding> {
        if (fits == chosen)
            return std::nullopt;
        return fits;
    };
    if (sample.starts_with(utf8Mark))
        return unlessChosen(SourceEncoding::Utf8);
    if (hasUtf16Mark(sample) || hasUtf16Zeros(sample))
        return unlessChosen(SourceEncoding::Utf16);
    if (sample.empty())
        return std::nullopt;
    const Utf8Scan scan = scanUtf8(sample);
    if (scan.valid) {
        if (scan.beyondAscii || chosen == SourceEncoding::Utf16)
            return unlessChosen(SourceEncoding::Utf8);
        return std::nullopt;
    }
    const CodePageChoice choice = bestCodePages(sample);
    if (!choice.clear) {
        // Bytes that are no UTF-8 are wrong under UTF-8 whatever they are; Windows ANSI is
        // the code page most such files are in, and it has a character for almost every byte.
        if (chosen == SourceEncoding::Utf16 || chosen == SourceEncoding::Utf8)
            return SourceEncoding::Cp1252;
        return std::nullopt;
    }
    if (std::find(choice.best.begin(), choice.best.end(), chosen) != choice.best.end())
        return std::nullopt;
    return choice.best.front();
}

SourceEncoding likelyEncoding(std::string_view sample)
{
    // Under UTF-8 every sample that is no valid UTF-8 gets a suggestion.
    return suggestedEncoding(sample, SourceEncoding::Utf8).value_or(SourceEncoding::Utf8);
}

EncodingGuess guessEncoding(std::string_view sample)
{
    const SourceEncoding encoding = likelyEncoding(sample);
    if (sample.empty())
        return {encoding, EncodingEvidence::Nothing};
    if (sample.starts_with(utf8Mark))
        return {encoding, EncodingEvidence::Utf8Mark};
    if (encoding == SourceEncoding::Utf16)
        return {encoding, EncodingEvidence::Utf16};
    const Utf8Scan scan = scanUtf8(sample);
    if (scan.valid)
        return {encoding, scan.beyondAscii ? EncodingEvidence::ValidUtf8 : EncodingEvidence::PureAscii};
    return {encoding, bestCodePages(sample).clear ? EncodingEvidence::ClearCodePage
                                                  : EncodingEvidence::UnclearCodePage};
}

namespace {

std::vector<std::string_view> decodedLines(std::string_view sample, SourceEncoding encoding,
                                           std::string& text)
{
    TextDecoder decoder(encoding);
    std::size_t consumed = 0;
    text = std::string(decoder.decode(sample, true, consumed));
    return linesOf(text);
}

// Where quoted fields hold the separator or a line end, read as CSV reads them: a field that
// begins with a quote runs to the quote that closes it ("" inside stands for one). A quote
// that never closes tells nothing, since the sample may have cut it.
QuotedFields scanQuotedFields(std::string_view text, std::string_view separator)
{
    QuotedFields found;
    if (separator.empty() || separator.find_first_of("\"\r\n") != std::string_view::npos)
        return found;
    bool fieldStart = true;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (fieldStart && c == '"') {
            bool holdsSeparator = false;
            bool holdsLineEnd = false;
            std::size_t inside = at + 1;
            bool closed = false;
            while (inside < text.size()) {
                if (text[inside] == '"') {
                    if (inside + 1 < text.size() && text[inside + 1] == '"') {
                        inside += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (text.compare(inside, separator.size(), separator) == 0)
                    holdsSeparator = true;
                if (text[inside] == '\n' || text[inside] == '\r')
                    holdsLineEnd = true;
                ++inside;
            }
            if (!closed)
                break;
            found.separatorInside += holdsSeparator ? 1 : 0;
            found.lineEndInside += holdsLineEnd ? 1 : 0;
            at = inside + 1;
            fieldStart = false;
            continue;
        }
        if (text.compare(at, separator.size(), separator) == 0) {
            fieldStart = true;
            at += separator.size();
            continue;
        }
        fieldStart = c == '\n' || c == '\r';
        ++at;
    }
    return found;
}

} // namespace

std::optional<std::string> likelySeparator(std::string_view sample, SourceEncoding encoding)
{
    return guessSeparator(sample, encoding).separator;
}

SeparatorGuess guessSeparator(std::string_view sample, SourceEncoding encoding)
{
    std::string text;
    const std::vector<std::string_view> lines = decodedLines(sample, encoding, text);
    SeparatorFit fit;
    SeparatorGuess guess;
    guess.separator = bestSeparatorOf(lines, &fit);
    guess.alikeLines = fit.lines;
    guess.dividedLines = fit.divided;
    guess.fields = fit.fields;
    guess.lines = lines.size();
    return guess;
}

std::optional<std::string> suggestedSeparator(std::string_view sample, SourceEncoding encoding,
                                              std::string_view separator)
{
    if (separator.empty())
        return std::nullopt;
    std::string text;
    const std::vector<std::string_view> lines = decodedLines(sample, encoding, text);
    if (lines.empty())
        return std::nullopt;
    SeparatorFit bestFit;
    const std::optional<std::string> best = bestSeparatorOf(lines, &bestFit);
    if (!best || *best == separator)
        return std::nullopt;
    // As the loader splits without CSV quotes: after the quotes are deleted. A separator in
    // no line is plainly not the file's.
    const bool inSomeLine = std::any_of(lines.begin(), lines.end(), [&](std::string_view line) {
        std::string plain(line);
        std::erase(plain, '"');
        return text::containsText(plain, separator);
    });
    if (!inSomeLine)
        return best;
    // One that divides a few lines alike, where another divides many more: it stands inside
    // some fields, as a separator kept from the file before may.
    const SeparatorFit chosenFit = fitOf(lines, separator);
    if (chosenFit.lines * 4 <= bestFit.lines)
        return best;
    return std::nullopt;
}

QuotedFields quotedFieldsHolding(std::string_view sample, SourceEncoding encoding,
                                 std::string_view separator)
{
    TextDecoder decoder(encoding);
    std::size_t consumed = 0;
    const std::string text(decoder.decode(sample, true, consumed));
    return scanQuotedFields(text, separator);
}

SourceHints checkSource(std::string_view sample, SourceEncoding encoding,
                        std::string_view separator)
{
    SourceHints hints;
    hints.encoding = suggestedEncoding(sample, encoding);
    hints.separator = suggestedSeparator(sample, hints.encoding.value_or(encoding), separator);
    return hints;
}

} // namespace zaldora
