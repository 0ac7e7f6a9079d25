/*
 * Implements the shared text rules: integer reading with clamping, splitting a line into fields,
 * searching, counting UTF-8 characters, white space, and finding control characters. A one-byte
 * separator goes through memchr, or through the block scanner of ByteBlocks (NativeBlocks) when
 * many fields are split or counted; a longer separator goes through string_view::find. The
 * control-character functions share two steps: firstControlCandidate skips a block at a time to a
 * byte where a control character may start, and controlLengthAt then decides whether one really
 * does. No function keeps state between calls.
 */
#include "text/TextRules.h"

#include "text/ByteBlocks.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zaldora::text {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Position of the next separator at or after `from`, or npos. A one-character separator,
// by far the common case, goes through memchr.
std::size_t nextSeparator(std::string_view text, std::string_view separator, std::size_t from)
{
    if (separator.size() == 1) {
        // Returns before memchr so that the pointer never passes the end when `from` is at or past
        // it, as it is after a separator that ends the text.
        if (from >= text.size())
            return std::string_view::npos;
        const void* hit = std::memchr(text.data() + from, separator.front(), text.size() - from);
        return hit == nullptr
                   ? std::string_view::npos
                   : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    }
    // Callers resume after the whole separator, so occurrences never overlap: "aaa" split by "aa"
    // holds one occurrence.
    return text.find(separator, from);
}

// Calls `take` with each field of a text divided by the one byte `separator`, in order, until
// it returns false; the text is looked at a block of bytes at a time.
template <class Blocks, class Take>
void eachFieldOfByte(std::string_view text, char separator, Take take)
{
    const char* const begin = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    // For each separator that the mask marks in the block at `at`, hands over the field from
    // `start` up to it and moves `start` past it; returns false as soon as `take` does. In "a;b",
    // the mark at 1 gives "a" and sets start to 2.
    const auto fieldsOf = [&](std::size_t at, typename Blocks::Mask mask) {
        for (; mask != 0; mask = withoutFirst<Blocks>(mask)) {
            const std::size_t end = at + firstMarked<Blocks>(mask);
            if (!take(std::string_view(begin + start, end - start)))
                return false;
            start = end + 1;
        }
        return true;
    };
    std::size_t at = 0;
    // Only whole blocks here, since load reads Blocks::size bytes.
    for (; at + Blocks::size <= size; at += Blocks::size) {
        if (!fieldsOf(at, Blocks::equal(Blocks::load(begin + at), separator)))
            return;
    }
    if (at < size) {
        // The last bytes, in a block padded with bytes that are not the separator.
        char last[Blocks::size];
        // The padding holds the separator's complement, so it never matches; firstBytes also drops
        // any mark past the tail. With 20 bytes and 16-byte blocks, one block is read in place and
        // 4 bytes are copied.
        std::memset(last, ~separator, sizeof last);
        std::memcpy(last, begin + at, size - at);
        const auto mask =
            firstBytes<Blocks>(Blocks::equal(Blocks::load(last), separator), size - at);
        if (!fieldsOf(at, mask))
            return;
    }
    // The field after the last separator; an empty text gives one empty field. This is skipped
    // once `take` has returned false.
    take(std::string_view(begin + start, size - start));
}

// How often the byte `c` occurs in `text`: the field count of a line with a one-character
// separator.
template <class Blocks> std::size_t countByte(std::string_view text, char c)
{
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + Blocks::size <= text.size(); i += Blocks::size)
        count += markedCount<Blocks>(Blocks::equal(Blocks::load(text.data() + i), c));
    for (; i < text.size(); ++i)
        count += text[i] == c;
    return count;
}

} // namespace

std::int64_t textToInteger(std::string_view text)
{
    std::size_t i = 0;
    // Only blanks and tabs are skipped. A text without digits leaves value 0 and gives 0.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number, whose range is one larger, and clamp on overflow.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool clamped = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // value * 10 - digit stays at or above lowest exactly when value is not below (lowest +
        // digit) / 10, because the division rounds towards zero. Once clamped, the rest of the
        // digits are still read but ignored.
        if (clamped || value < (lowest + digit) / 10) {
            clamped = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (clamped)
        return negative ? lowest : std::numeric_limits<std::int64_t>::max();
    if (negative)
        return value;
    // "9223372036854775808" reaches lowest without clamping; negating it would overflow, so the
    // maximum is returned.
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::string integerToText(std::int64_t value) { return std::to_string(value); }

std::size_t fieldCount(std::string_view text, std::string_view separator)
{
    if (separator.empty())
        return 1;
    if (separator.size() == 1)
        return countByte<NativeBlocks>(text, separator.front()) + 1;
    // m occurrences make m + 1 fields, so the count starts at one.
    std::size_t count = 1;
    for (std::size_t at = nextSeparator(text, separator, 0); at != std::string_view::npos;
         at = nextSeparator(text, separator, at + separator.size()))
        ++count;
    return count;
}

std::string_view field(std::string_view text, std::string_view separator, std::int64_t k)
{
    if (k < 1)
        return {};
    if (separator.empty())
        return k == 1 ? text : std::string_view{};
    std::size_t start = 0;
    // Skips k - 1 separators: field("a;b;c", ";", 2) starts at 2, ends at 3 and gives "b"; k = 4
    // finds no third separator and gives the empty text.
    for (std::int64_t n = 1; n < k; ++n) {
        const std::size_t at = nextSeparator(text, separator, start);
        if (at == std::string_view::npos)
            return {};
        start = at + separator.size();
    }
    const std::size_t end = nextSeparator(text, separator, start);
    // The last field runs to the end of the text.
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

void splitFields(std::string_view text, std::string_view separator,
                 std::vector<std::string_view>& fields)
{
    fields.clear();
    if (separator.empty()) {
        fields.push_back(text);
        return;
    }
    if (separator.size() == 1) {
        eachFieldOfByte<NativeBlocks>(text, separator.front(), [&](std::string_view f) {
            fields.push_back(f);
            return true;
        });
        return;
    }
    std::size_t start = 0;
    for (std::size_t at = nextSeparator(text, separator, 0); at != std::string_view::npos;
         at = nextSeparator(text, separator, start)) {
        fields.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    fields.push_back(text.substr(start));
}

std::size_t leadingFields(std::string_view text, std::string_view separator,
                          std::span<std::string_view> fields)
{
    if (fields.empty())
        return 0;
    std::size_t n = 0;
    if (separator.size() == 1) {
        // Returning false once the span is full stops the scan at that separator. With two slots,
        // "a;b" fills both, the second through the final take, whose result is not looked at.
        eachFieldOfByte<NativeBlocks>(text, separator.front(), [&](std::string_view f) {
            fields[n++] = f;
            return n < fields.size();
        });
        return n;
    }
    // Checked after the one-byte case, since only separators of size zero or above one reach here.
    if (separator.empty()) {
        fields[0] = text;
        return 1;
    }
    std::size_t start = 0;
    while (n < fields.size()) {
        const std::size_t at = nextSeparator(text, separator, start);
        if (at == std::string_view::npos) {
            fields[n++] = text.substr(start);
            break;
        }
        fields[n++] = text.substr(start, at - start);
        start = at + separator.size();
    }
    return n;
}

bool containsText(std::string_view text, std::string_view needle)
{
    return !needle.empty() && nextSeparator(text, needle, 0) != std::string_view::npos;
}

std::size_t findText(std::string_view text, std::string_view needle)
{
    if (needle.empty())
        return 0;
    const std::size_t at = nextSeparator(text, needle, 0);
    if (at == std::string_view::npos)
        return 0;
    // Turns the byte offset into a 1-based character position: "€5" searched for "5" finds byte 3,
    // one character before it, and gives 2.
    return characterCount(text.substr(0, at)) + 1;
}

std::size_t characterCount(std::string_view utf8)
{
    // Eight bytes at a time: a continuation byte (10xxxxxx) has its top bit set and the next
    // one clear; the marks are summed by a multiplication (at most 8, so it cannot carry).
    constexpr std::uint64_t tops = 0x8080808080808080ULL;
    std::size_t continuations = 0;
    std::size_t at = 0;
    for (; at + 8 <= utf8.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, utf8.data() + at, sizeof word);
        // Shifting left by one moves each byte's bit 6 onto its bit 7, and the carry out of bit 7
        // reaches only bit 0 of the next byte, so the mask keeps bytes 10xxxxxx. The byte order of
        // the load does not matter for a count.
        const std::uint64_t marks = word & ~(word << 1U) & tops;
        continuations += static_cast<std::size_t>(((marks >> 7U) * 0x0101010101010101ULL) >> 56U);
    }
    for (; at < utf8.size(); ++at)
        continuations += (static_cast<unsigned char>(utf8[at]) & 0xC0U) == 0x80U ? 1 : 0;
    return utf8.size() - continuations;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    const auto qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    return qa.compare(qb, Qt::CaseInsensitive) == 0;
}

bool isWhiteSpace(char32_t codePoint)
{
    switch (codePoint) {
    case 0x09:
    case 0x0B:
    case 0x0C:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return codePoint >= 0x2000 && codePoint <= 0x200A;
    }
}

char32_t codePointOf(std::string_view utf8)
{
    // The text must not be empty. The length comes from the view's size, not from the lead byte:
    // for "€" (E2 82 AC) the lead gives 2, then (2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C =
    // 0x20AC.
    const auto lead = static_cast<unsigned char>(utf8.front());
    if (lead < 0x80)
        return lead;
    const int length = static_cast<int>(utf8.size());
    char32_t cp = lead & (length == 2 ? 0x1FU : length == 3 ? 0x0FU : 0x07U);
    for (int i = 1; i < length; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]) & 0x3FU);
    return cp;
}

bool isBlank(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            // An empty text passes the loop and counts as blank.
            if (!isWhiteSpace(lead))
                return false;
            ++at;
            continue;
        }
        std::size_t length = 1;
        // A non-ASCII character is its lead byte with the continuation bytes after it.
        while (at + length < text.size()
               && (static_cast<unsigned char>(text[at + length]) & 0xC0U) == 0x80U)
            ++length;
        if (!isWhiteSpace(codePointOf(text.substr(at, length))))
            return false;
        at += length;
    }
    return true;
}

namespace {

// The length of the control character at `p` (tabs not counted), 0 when none begins there.
std::size_t controlLengthAt(const char* p, const char* end)
{
    const auto b = static_cast<unsigned char>(*p);
    // The C0 controls but tab, and DEL.
    if ((b < 0x20U && b != '\t') || b == 0x7FU)
        return 1;
    // C2 80 to C2 9F encode U+0080 to U+009F, the C1 controls.
    if (b == 0xC2U && end - p >= 2 && static_cast<unsigned char>(p[1]) >= 0x80U
        && static_cast<unsigned char>(p[1]) <= 0x9FU)
        return 2;
    // E2 80 A8 and E2 80 A9 encode U+2028 and U+2029.
    if (b == 0xE2U && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80U
        && (static_cast<unsigned char>(p[2]) == 0xA8U
            || static_cast<unsigned char>(p[2]) == 0xA9U))
        return 3;
    return 0;
}

} // namespace

const char* firstControlCandidate(const char* p, const char* end)
{
    using Blocks = NativeBlocks;
    while (end - p >= static_cast<std::ptrdiff_t>(Blocks::size)) {
        const auto block = Blocks::load(p);
        // The marks include the tab and the lead bytes of harmless characters (the no-break space
        // C2 A0, or "€" E2 82 AC), so a candidate is only a place to look; callers check it with
        // controlLengthAt.
        const auto marked = Blocks::below(block, 0x20) | Blocks::equal(block, '\x7F')
                            | Blocks::equal(block, '\xC2') | Blocks::equal(block, '\xE2');
        if (marked != 0)
            return p + firstMarked<Blocks>(marked);
        p += Blocks::size;
    }
    for (; p < end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x20U || b == 0x7FU || b == 0xC2U || b == 0xE2U)
            return p;
    }
    return end;
}

bool holdsControlCharacter(std::string_view text)
{
    const char* const end = text.data() + text.size();
    for (const char* p = firstControlCandidate(text.data(), end); p < end;
         p = firstControlCandidate(p + 1, end)) {
        // A tab is a candidate but has length 0 here, so it does not count.
        if (controlLengthAt(p, end) > 0)
            return true;
    }
    return false;
}

std::size_t blankControlCharacters(char* text, std::size_t size)
{
    const char* const end = text + size;
    const char* from = firstControlCandidate(text, end);
    // The bytes before the first candidate stay where they are. `to` never passes `from`, as each
    // replacement writes one byte for one to three read.
    char* to = text + (from - text);
    while (from < end) {
        const std::size_t length = *from == '\t' ? 1 : controlLengthAt(from, end);
        if (length > 0) {
            *to++ = ' ';
            from += length;
            continue;
        }
        const char* const next = firstControlCandidate(from + 1, end);
        // A candidate that starts no control character is copied along with everything up to the
        // next candidate; the ranges can overlap, hence memmove.
        std::memmove(to, from, static_cast<std::size_t>(next - from));
        to += next - from;
        from = next;
    }
    return static_cast<std::size_t>(to - text);
}

std::string escapedControlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        if (*p == '\t') {
            out += ' ';
            ++p;
            continue;
        }
        const std::size_t length = controlLengthAt(p, end);
        if (length == 0) {
            out += *p++;
            continue;
        }
        const char32_t cp = codePointOf(std::string_view(p, length));
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(cp));
        out += escape;
        p += length;
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    // A text made only of these blanks, or an empty one, gives the empty view.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace zaldora::text
