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

// In the order of the encoding menu's rows: the first of equals is offered.
constexpr std::array<SourceEncoding, 4> codePages = {SourceEncoding::Latin1,
                                                     SourceEncoding::MacRoman,
                                                     SourceEncoding::Cp850, SourceEncoding::Cp1252};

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

// The lines of a decoded sample that hold more than white space. A last line without a line
// end is left out, since the sample may have cut it, unless it is the only line.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            if (lines.empty())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    std::erase_if(lines, [](std::string_view line) { return text::isBlank(line); });
    return lines;
}

// Fields of a line divided by one byte, separators between double quotes not counted.
std::size_t quotedFieldCount(std::string_view line, char separator)
{
    std::size_t count = 1;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            ++count;
    }
    return count;
}

std::string withoutQuotes(std::string_view line)
{
    std::string out(line);
    std::erase(out, '"');
    return out;
}

} // namespace

std::string readSourceSample(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(static_cast<qint64>(sniffSampleBytes)).toStdString();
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
        if (chosen == SourceEncoding::Utf16)
            return SourceEncoding::Latin1;
        return std::nullopt;
    }
    if (std::find(choice.best.begin(), choice.best.end(), chosen) != choice.best.end())
        return std::nullopt;
    return choice.best.front();
}

SourceEncoding likelyEncoding(std::string_view sample)
{
    if (const auto suggested = suggestedEncoding(sample, SourceEncoding::Utf8))
        return *suggested;
    if (scanUtf8(sample).valid)
        return SourceEncoding::Utf8;
    return bestCodePages(sample).best.front();
}

namespace {

std::optional<std::string> likelySeparatorOf(const std::vector<std::string_view>& lines)
{
    struct Candidate {
        char separator;
        std::size_t lines = 0;  // lines with the commonest field count
        std::size_t fields = 0; // that count
    };
    std::optional<Candidate> best;
    for (const char candidate : {';', ',', '\t', '|'}) {
        std::map<std::size_t, std::size_t> linesWithCount;
        for (const std::string_view line : lines)
            ++linesWithCount[quotedFieldCount(line, candidate)];
        Candidate c{candidate};
        for (const auto& [fields, count] : linesWithCount) {
            if (fields > 1 && count >= c.lines) {
                c.lines = count;
                c.fields = fields;
            }
        }
        // Most lines alike; of two such candidates the one that fits more lines, then the
        // one that gives more fields.
        if (c.lines * 2 <= lines.size())
            continue;
        if (!best || c.lines > best->lines || (c.lines == best->lines && c.fields > best->fields))
            best = c;
    }
    if (!best)
        return std::nullopt;
    return std::string(1, best->separator);
}

} // namespace

std::optional<std::string> likelySeparator(std::string_view sample, SourceEncoding encoding)
{
    TextDecoder decoder(encoding);
    std::size_t consumed = 0;
    const std::string text(decoder.decode(sample, true, consumed));
    return likelySeparatorOf(linesOf(text));
}

std::optional<std::string> suggestedSeparator(std::string_view sample, SourceEncoding encoding,
                                              std::string_view separator)
{
    if (separator.empty())
        return std::nullopt;
    TextDecoder decoder(encoding);
    std::size_t consumed = 0;
    const std::string text(decoder.decode(sample, true, consumed));
    const std::vector<std::string_view> lines = linesOf(text);
    if (lines.empty())
        return std::nullopt;
    // As the loader splits: after the quotes are deleted.
    for (const std::string_view line : lines) {
        if (text::containsText(withoutQuotes(line), separator))
            return std::nullopt;
    }
    return likelySeparatorOf(lines);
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
