/*
 * Turns a stream's bytes into UTF-8 in one of three ways, chosen per call by the decoder's
 * encoding. The single-byte encodings look up each byte in a 256-entry table built at compile time
 * from the upper-half arrays. UTF-8 is checked and handed back as a view of the input, and is
 * copied into the scratch buffer only once a bad sequence needs a U+FFFD. UTF-16 learns its byte
 * order on the first call and keeps it in m_bigEndian; m_started makes the mark and byte-order
 * checks happen only once per stream. The scratch buffer is reused across calls, so each returned
 * view lasts only until the next call.
 */
#include "csv_input/TextDecoder.h"

#include "text/ByteBlocks.h"
#include "text/Utf8Sequence.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zaldora {

namespace {

// Code points of the upper halves (bytes 0x80 to 0xFF) of the single-byte code pages.
// Bytes that a code page leaves undefined read as U+FFFD.

// Mac OS Roman as Apple defines it since Mac OS 8.5 (0xDB the euro sign, 0xF0 the Apple logo).
constexpr std::array<char16_t, 128> macRomanUpper = {
    0x00c4, 0x00c5, 0x00c7, 0x00c9, 0x00d1, 0x00d6, 0x00dc, 0x00e1, //
    0x00e0, 0x00e2, 0x00e4, 0x00e3, 0x00e5, 0x00e7, 0x00e9, 0x00e8, //
    0x00ea, 0x00eb, 0x00ed, 0x00ec, 0x00ee, 0x00ef, 0x00f1, 0x00f3, //
    0x00f2, 0x00f4, 0x00f6, 0x00f5, 0x00fa, 0x00f9, 0x00fb, 0x00fc, //
    0x2020, 0x00b0, 0x00a2, 0x00a3, 0x00a7, 0x2022, 0x00b6, 0x00df, //
    0x00ae, 0x00a9, 0x2122, 0x00b4, 0x00a8, 0x2260, 0x00c6, 0x00d8, //
    0x221e, 0x00b1, 0x2264, 0x2265, 0x00a5, 0x00b5, 0x2202, 0x2211, //
    0x220f, 0x03c0, 0x222b, 0x00aa, 0x00ba, 0x03a9, 0x00e6, 0x00f8, //
    0x00bf, 0x00a1, 0x00ac, 0x221a, 0x0192, 0x2248, 0x2206, 0x00ab, //
    0x00bb, 0x2026, 0x00a0, 0x00c0, 0x00c3, 0x00d5, 0x0152, 0x0153, //
    0x2013, 0x2014, 0x201c, 0x201d, 0x2018, 0x2019, 0x00f7, 0x25ca, //
    0x00ff, 0x0178, 0x2044, 0x20ac, 0x2039, 0x203a, 0xfb01, 0xfb02, //
    0x2021, 0x00b7, 0x201a, 0x201e, 0x2030, 0x00c2, 0x00ca, 0x00c1, //
    0x00cb, 0x00c8, 0x00cd, 0x00ce, 0x00cf, 0x00cc, 0x00d3, 0x00d4, //
    0xf8ff, 0x00d2, 0x00da, 0x00db, 0x00d9, 0x0131, 0x02c6, 0x02dc, //
    0x00af, 0x02d8, 0x02d9, 0x02da, 0x00b8, 0x02dd, 0x02db, 0x02c7, //
};

// IBM code page 850 (DOS Latin 1).
constexpr std::array<char16_t, 128> cp850Upper = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, //
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5, //
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, //
    0x00ff, 0x00d6, 0x00dc, 0x00f8, 0x00a3, 0x00d8, 0x00d7, 0x0192, //
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba, //
    0x00bf, 0x00ae, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00c1, 0x00c2, 0x00c0, //
    0x00a9, 0x2563, 0x2551, 0x2557, 0x255d, 0x00a2, 0x00a5, 0x2510, //
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x00e3, 0x00c3, //
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x00a4, //
    0x00f0, 0x00d0, 0x00ca, 0x00cb, 0x00c8, 0x0131, 0x00cd, 0x00ce, //
    0x00cf, 0x2518, 0x250c, 0x2588, 0x2584, 0x00a6, 0x00cc, 0x2580, //
    0x00d3, 0x00df, 0x00d4, 0x00d2, 0x00f5, 0x00d5, 0x00b5, 0x00fe, //
    0x00de, 0x00da, 0x00db, 0x00d9, 0x00fd, 0x00dd, 0x00af, 0x00b4, //
    0x00ad, 0x00b1, 0x2017, 0x00be, 0x00b6, 0x00a7, 0x00f7, 0x00b8, //
    0x00b0, 0x00a8, 0x00b7, 0x00b9, 0x00b3, 0x00b2, 0x25a0, 0x00a0, //
};

// Windows code page 1252: 0x80 to 0x9F differ from ISO 8859-1; five of them are undefined.
constexpr std::array<char16_t, 32> cp1252Upper = {
    0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, //
    0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd, //
    0xfffd, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, //
    0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178, //
};

// Covers code points below 0x10000 only, which is all a char16_t table entry can hold; for example
// 0xE4 gives 0xC0|3 = 0xC3 and 0x80|0x24 = 0xA4, length 2. Unused trailing bytes stay zero from
// the brace initializer, which matters because decodeSingleByte copies all four.
constexpr Utf8Char utf8Of(char32_t cp)
{
    Utf8Char c;
    if (cp < 0x80) {
        c.bytes[0] = static_cast<char>(cp);
        c.length = 1;
    } else if (cp < 0x800) {
        c.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        c.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        c.length = 2;
    } else {
        c.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        c.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        c.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        c.length = 3;
    }
    return c;
}

using ByteTable = std::array<Utf8Char, 256>;

// Bytes below 0x80 keep their own value. For Latin1, and any encoding the switch does not name,
// every byte maps to the code point of the same number. Cp1252 replaces only 0x80 to 0x9F and
// keeps 0xA0 to 0xFF as in Latin1.
constexpr ByteTable makeTable(SourceEncoding encoding)
{
    ByteTable table{};
    // The counter is char32_t rather than a byte type, so that b < 256 can become false and the
    // loop ends.
    for (char32_t b = 0; b < 256; ++b) {
        char32_t cp = b;
        if (b >= 0x80) {
            switch (encoding) {
            case SourceEncoding::MacRoman:
                cp = macRomanUpper[b - 0x80];
                break;
            case SourceEncoding::Cp850:
                cp = cp850Upper[b - 0x80];
                break;
            case SourceEncoding::Cp1252:
                if (b < 0xA0)
                    cp = cp1252Upper[b - 0x80];
                break;
            default:
                break;
            }
        }
        table[b] = utf8Of(cp);
    }
    return table;
}

// Built as constants, so the tables exist before any decoder runs and no initialization order
// matters.
constexpr ByteTable latin1Table = makeTable(SourceEncoding::Latin1);
constexpr ByteTable macRomanTable = makeTable(SourceEncoding::MacRoman);
constexpr ByteTable cp850Table = makeTable(SourceEncoding::Cp850);
constexpr ByteTable cp1252Table = makeTable(SourceEncoding::Cp1252);

// The top bit of each of eight bytes; a loaded word ANDed with it is zero exactly when all eight
// bytes are ASCII.
constexpr std::uint64_t highBits = 0x8080808080808080ULL;
constexpr char replacement[] = "\xEF\xBF\xBD"; // U+FFFD

// memcpy reads eight bytes from any address without an alignment or aliasing requirement.
std::uint64_t load64(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Like utf8Of but with the four-byte form for code points from 0x10000 up, which UTF-16 surrogate
// pairs produce; returns the position after the last byte written.
char* put(char* out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace

// The tables are static, so the pointer stays valid for the whole program; UTF-8 and UTF-16 fall
// to the default and get nullptr.
const Utf8Char* singleByteTable(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Latin1:
        return latin1Table.data();
    case SourceEncoding::MacRoman:
        return macRomanTable.data();
    case SourceEncoding::Cp850:
        return cp850Table.data();
    case SourceEncoding::Cp1252:
        return cp1252Table.data();
    default:
        return nullptr;
    }
}

TextDecoder::TextDecoder(SourceEncoding encoding) : m_encoding(encoding) {}

// Only grows, never shrinks. A resize may move the data, which is why an earlier returned view
// must not be used after the next call.
char* TextDecoder::scratch(std::size_t bytes)
{
    if (m_buffer.size() < bytes)
        m_buffer.resize(bytes);
    return m_buffer.data();
}

// Single-byte encodings have no sequences a piece can cut in half, so they always consume the
// whole input and ignore atEnd.
std::string_view TextDecoder::decode(std::string_view input, bool atEnd, std::size_t& consumed)
{
    switch (m_encoding) {
    case SourceEncoding::Utf8:
        return decodeUtf8(input, atEnd, consumed);
    case SourceEncoding::Utf16:
        return decodeUtf16(input, atEnd, consumed);
    default:
        consumed = input.size();
        return decodeSingleByte(input);
    }
}

std::string_view TextDecoder::decodeSingleByte(std::string_view input)
{
    const Utf8Char* const table = singleByteTable(m_encoding);
    // Every byte becomes at most three; one more for the padded copy of the last one.
    char* const begin = scratch(input.size() * 3 + 4);
    char* out = begin;
    const char* p = input.data();
    const char* const end = p + input.size();
    const auto one = [&](unsigned char b) {
        const Utf8Char& c = table[b];
        // All four padded bytes are copied even when length is shorter; the excess is overwritten
        // by the next character or lies beyond the returned length.
        std::memcpy(out, c.bytes.data(), 4);
        out += c.length;
    };
    // ASCII bytes stay as they are: a block at a time is copied whole, and the bytes of a
    // block before its first byte from 0x80 up are copied whole too. The copy of a block may
    // run ahead of what is kept; the room for three bytes per input byte covers it.
    using Blocks = text::NativeBlocks;
    // A block with several high bytes takes one pass per high byte, since each pass handles only
    // the first one and reloads from just after it. The block copy needs at most Blocks::size
    // bytes of room, and the at least Blocks::size input bytes still left have three bytes each
    // reserved.
    while (end - p >= static_cast<std::ptrdiff_t>(Blocks::size)) {
        const auto high = Blocks::nonAscii(Blocks::load(p));
        std::memcpy(out, p, Blocks::size);
        if (high == 0) {
            out += Blocks::size;
            p += Blocks::size;
            continue;
        }
        const std::size_t ascii = text::firstMarked<Blocks>(high);
        out += ascii;
        p += ascii;
        one(static_cast<unsigned char>(*p++));
    }
    // Fewer than a block's worth of bytes remain; they go one by one.
    while (p < end)
        one(static_cast<unsigned char>(*p++));
    return {begin, static_cast<std::size_t>(out - begin)};
}

std::string_view TextDecoder::decodeUtf8(std::string_view input, bool atEnd, std::size_t& consumed)
{
    const char* const data = input.data();
    const char* p = data;
    const char* const end = data + input.size();
    if (!m_started) {
        constexpr std::string_view mark = "\xEF\xBB\xBF";
        // A first piece that is a strict start of the mark, with more to come, is left unconsumed.
        // The mark is then judged on the longer piece: "\xEF\xBB" not at the end gives consumed 0.
        if (!atEnd && input.size() < mark.size() && mark.starts_with(input)) {
            consumed = 0;
            return {};
        }
        if (input.starts_with(mark))
            p += mark.size();
        m_started = true;
    }
    // The returned view starts here, so a mark at the front is dropped from the output but counted
    // in consumed.
    const char* const start = p;
    // Valid text is handed on as it stands; only after the first invalid byte is it copied.
    char* outBegin = nullptr;
    char* out = nullptr;
    // The start of the valid run not yet copied to the output.
    const char* copyFrom = p;
    while (p < end) {
        // Skips eight ASCII bytes at a time while that many remain.
        while (end - p >= 8 && (load64(p) & highBits) == 0)
            p += 8;
        if (p >= end)
            break;
        const auto lead = static_cast<unsigned char>(*p);
        if (lead < 0x80) {
            ++p;
            continue;
        }
        const text::Utf8Sequence sequence = text::utf8SequenceAt(p, end);
        const std::size_t length = sequence.length;
        const bool valid = sequence.valid;
        const bool cutOff = sequence.cutOff;
        if (valid) {
            p += length;
            continue;
        }
        // Stops before the cut-off sequence; the valid bytes before it are still returned, and
        // consumed leaves the rest for the caller to pass again.
        if (cutOff && !atEnd)
            break; // the rest of the sequence comes with the next piece
        // The longest start of a valid sequence, or the one bad byte, becomes one U+FFFD.
        if (outBegin == nullptr)
            outBegin = out = scratch(static_cast<std::size_t>(end - start) * 3 + 4);
        std::memcpy(out, copyFrom, static_cast<std::size_t>(p - copyFrom));
        out += p - copyFrom;
        std::memcpy(out, replacement, 3);
        out += 3;
        p += length;
        copyFrom = p;
    }
    // Measured from data, so it includes the mark bytes skipped on the first call.
    consumed = static_cast<std::size_t>(p - data);
    if (outBegin == nullptr)
        return {start, static_cast<std::size_t>(p - start)};
    // Flushes the valid run after the last replacement.
    std::memcpy(out, copyFrom, static_cast<std::size_t>(p - copyFrom));
    out += p - copyFrom;
    return {outBegin, static_cast<std::size_t>(out - outBegin)};
}

std::string_view TextDecoder::decodeUtf16(std::string_view input, bool atEnd, std::size_t& consumed)
{
    const auto* const data = reinterpret_cast<const unsigned char*>(input.data());
    const unsigned char* p = data;
    const unsigned char* const end = data + input.size();
    if (!m_started) {
        // A single byte cannot hold a mark or a unit, so the first call waits for more unless the
        // stream ends here.
        if (!atEnd && input.size() < 2) {
            consumed = 0;
            return {};
        }
        if (input.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
            m_bigEndian = false;
            p += 2;
        } else if (input.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
            m_bigEndian = true;
            p += 2;
        } else {
            // Text in Latin script has a zero high byte in most units: the side where the
            // zeros stand tells the byte order.
            std::size_t zerosFirst = 0;
            std::size_t zerosSecond = 0;
            // Rounded down to an even count so that data[i + 1] stays inside the input. For
            // "A\0B\0", zerosSecond is 2 and zerosFirst is 0, which gives little-endian. A tie,
            // such as no zeros at all, also gives little-endian.
            const std::size_t sample =
                std::min(input.size(), byteOrderSampleBytes) & ~std::size_t{1};
            for (std::size_t i = 0; i < sample; i += 2) {
                zerosFirst += data[i] == 0;
                zerosSecond += data[i + 1] == 0;
            }
            m_bigEndian = zerosFirst > zerosSecond;
        }
        m_started = true;
    }
    // A unit becomes at most three bytes, a pair four, a lone last byte three.
    char* const begin = scratch(static_cast<std::size_t>(end - p) / 2 * 3 + 8);
    char* out = begin;
    // Offsets of the high and low byte within a unit: big-endian puts the high byte first.
    const int hi = m_bigEndian ? 0 : 1;
    const int lo = 1 - hi;
    const auto unit = [&](const unsigned char* at) {
        return static_cast<char32_t>((at[hi] << 8) | at[lo]);
    };
    while (end - p >= 2) {
        const char32_t u = unit(p);
        if (u < 0xD800 || u > 0xDFFF) {
            out = put(out, u);
            p += 2;
        } else if (u <= 0xDBFF) {
            // A high half at the piece's end waits for the next piece, or becomes U+FFFD when the
            // stream ends there.
            if (end - p < 4) {
                if (!atEnd)
                    break; // the low half comes with the next piece
                out = put(out, 0xFFFD);
                p += 2;
                continue;
            }
            const char32_t u2 = unit(p + 2);
            // 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                out = put(out, 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
                p += 4;
            } else {
                // Only the high half is replaced; the unit after it is read again as a unit of its
                // own on the next pass.
                out = put(out, 0xFFFD);
                p += 2;
            }
        } else {
            out = put(out, 0xFFFD); // a low half without its high half
            p += 2;
        }
    }
    // An odd trailing byte is left unconsumed while more may follow, and becomes U+FFFD only at
    // the end.
    if (atEnd && end - p == 1) {
        out = put(out, 0xFFFD);
        ++p;
    }
    consumed = static_cast<std::size_t>(p - data);
    return {begin, static_cast<std::size_t>(out - begin)};
}

} // namespace zaldora
