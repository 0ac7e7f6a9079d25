#include "csv_input/LineReader.h"

#include "csv_input/SourceLoader.h"
#include "text/ByteBlocks.h"
#include "text/TextRules.h"
#include "text/Utf8Sequence.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zaldora {

namespace {

// Room kept behind the line's text: a block stored whole, a character of up to four bytes,
// and a reader's copy of a fixed size all fit in it.
constexpr std::size_t slackBytes = 64;
constexpr std::size_t firstCapacity = std::size_t{64} << 10U;
// Places in a line are kept in 32 bits.
constexpr std::size_t largestLimit = std::size_t{3} << 30U;
// The places of the separator kept for a line; a line with more is split again by the one
// who takes it, so that a long line of separators costs no more memory than its text.
constexpr std::size_t keptSeparators = 4096;

bool endsLineOrQuote(char c) { return c == '\n' || c == '\r' || c == '"'; }

} // namespace

void LineReader::FreeBuffer::operator()(char* p) const noexcept { std::free(p); }

LineReader::LineReader(const ReadingSpec& spec, TakeLine take, std::size_t lineLimit)
    : m_take(std::move(take)), m_separator(spec.separator()),
      m_lineLimit(std::min(lineLimit, largestLimit))
{
    const std::string& separator = spec.separator();
    const SourceEncoding encoding = spec.encoding();
    const bool oneAsciiByte = separator.size() == 1
                              && static_cast<unsigned char>(separator.front()) < 0x80U
                              && !endsLineOrQuote(separator.front());
    if (oneAsciiByte && encoding != SourceEncoding::Utf16
        && spec.quotes() == QuoteRule::DeleteAll) {
        m_table = singleByteTable(encoding);
        m_utf8 = encoding == SourceEncoding::Utf8;
        m_separatorByte = separator.front();
        m_line.reset(static_cast<char*>(std::malloc(firstCapacity)));
        if (!m_line)
            throw std::bad_alloc();
        m_capacity = firstCapacity;
        m_separators = std::make_unique_for_overwrite<std::uint32_t[]>(keptSeparators);
    } else {
        m_loader = std::make_unique<SourceLoader>(spec);
    }
}

LineReader::~LineReader() = default;

bool LineReader::take(std::string_view text, const char* readableEnd, bool separatorsFound)
{
    ++m_lineCount;
    const CleanLine line{text, readableEnd, m_columnCount,
                         separatorsFound
                             ? std::span<const std::uint32_t>(m_separators.get(), m_separatorCount)
                             : std::span<const std::uint32_t>(),
                         separatorsFound};
    if (!m_take(line)) {
        m_stopped = true;
        return false;
    }
    return true;
}

// Called for most bytes of a line that are not stored whole: kept out of line it costs more
// than the rest of the scan together.
__attribute__((always_inline)) inline void LineReader::noteSeparator(std::uint32_t at)
{
    if (m_separatorCount < keptSeparators)
        m_separators[m_separatorCount] = at;
    ++m_separatorCount;
}

bool LineReader::grow(char*& out)
{
    const std::size_t size = static_cast<std::size_t>(out - m_line.get());
    if (size > m_lineLimit) {
        m_tooLong = true;
        m_stopped = true;
        return false;
    }
    // Through realloc, which moves a large block by remapping its pages rather than copying
    // them: a long line then costs its own size, not twice.
    const std::size_t capacity = std::min(m_capacity * 2, m_lineLimit + 2 * slackBytes);
    char* const moved = static_cast<char*>(std::realloc(m_line.get(), capacity));
    if (moved == nullptr)
        throw std::bad_alloc();
    static_cast<void>(m_line.release());
    m_line.reset(moved);
    m_capacity = capacity;
    out = moved + size;
    return true;
}

bool LineReader::endLine(char*& out)
{
    char* const begin = m_line.get();
    const auto size = static_cast<std::size_t>(out - begin);
    out = begin;
    m_lineSize = 0;
    if (size > m_lineLimit) {
        m_tooLong = true;
        m_stopped = true;
        return false;
    }
    // Trailing white space is removed before the quotes are deleted, so white space that
    // stood before a closing quote stays.
    const std::size_t floor = m_lineHasQuote ? m_lastQuote : 0;
    m_lineHasQuote = false;
    const std::string_view text(begin, trimmedLineEnd({begin, size}, floor, m_separator));
    // Trimming never removes a separator: white space that is part of it stays.
    const auto count = static_cast<std::int64_t>(m_separatorCount + 1);
    if (count > m_columnCount && (count > 1 || !text.empty()))
        m_columnCount = count;
    const bool goOn = take(text, begin + m_capacity, m_separatorCount <= keptSeparators);
    m_separatorCount = 0;
    return goOn;
}

// Decodes, splits and cleans in one scan: a block of bytes without a line end, a quote or a
// byte from 0x80 up is stored as it stands; the others are handled one by one. Returns the
// bytes used: all, except a UTF-8 sequence that `end` cuts off before the source's end.
std::size_t LineReader::scan(const char* const begin, const char* const end, bool atEnd)
{
    const char* p = begin;
    if (m_utf8 && !m_started) {
        constexpr std::string_view mark = "\xEF\xBB\xBF";
        const std::string_view input(p, static_cast<std::size_t>(end - p));
        if (!atEnd && input.size() < mark.size() && mark.starts_with(input))
            return 0;
        if (input.starts_with(mark))
            p += mark.size();
        m_started = true;
    }
    // A line ended by CR: an LF right after it belongs to it.
    if (m_afterCr && p < end) {
        m_afterCr = false;
        if (*p == '\n')
            ++p;
    }
    const auto* const table = static_cast<const Utf8Char*>(m_table);
    char* out = m_line.get() + m_lineSize;
    const char* full = m_line.get() + m_capacity - slackBytes;
    const auto used = [&] {
        m_lineSize = static_cast<std::size_t>(out - m_line.get());
        return static_cast<std::size_t>(p - begin);
    };
    enum class Next { Go, Wait, Stop };
    // One line end, quote or byte from 0x80 up at `p`.
    const auto special = [&]() __attribute__((always_inline))->Next
    {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80U) {
            if (table != nullptr) {
                std::memcpy(out, table[c].bytes.data(), 4);
                out += table[c].length;
                ++p;
                return Next::Go;
            }
            const text::Utf8Sequence sequence = text::utf8SequenceAt(p, end);
            if (sequence.valid) {
                std::memcpy(out, p, sequence.length);
                out += sequence.length;
            } else {
                if (sequence.cutOff && !atEnd)
                    return Next::Wait; // the rest comes with the next piece
                // The longest start of a valid sequence, or the one bad byte, is one U+FFFD.
                std::memcpy(out, "\xEF\xBF\xBD", 3);
                out += 3;
            }
            p += sequence.length;
            return Next::Go;
        }
        ++p;
        if (c == '"') {
            // Quotes are deleted; where the last one stood, trimming stops.
            m_lineHasQuote = true;
            m_lastQuote = static_cast<std::size_t>(out - m_line.get());
            return Next::Go;
        }
        if (!endLine(out))
            return Next::Stop;
        if (c == '\r') {
            if (p == end)
                m_afterCr = true;
            else if (*p == '\n')
                ++p;
        }
        return Next::Go;
    };

    using Blocks = text::NativeBlocks;
    for (;;) {
        if (out > full) {
            if (!grow(out))
                return used();
            full = m_line.get() + m_capacity - slackBytes;
        }
        if (end - p < static_cast<std::ptrdiff_t>(Blocks::size))
            break;
        const auto block = Blocks::load(p);
        const auto marked = Blocks::equal(block, '\n') | Blocks::equal(block, '\r')
                            | Blocks::equal(block, '"') | Blocks::nonAscii(block);
        auto separators = Blocks::equal(block, m_separatorByte);
        std::memcpy(out, p, Blocks::size);
        const std::size_t at = marked == 0 ? Blocks::size : text::firstMarked<Blocks>(marked);
        // The separators before the first byte handled one by one stand where they are.
        if (at < Blocks::size)
            separators = text::firstBytes<Blocks>(separators, at);
        const auto offset = static_cast<std::uint32_t>(out - m_line.get());
        for (; separators != 0; separators = text::withoutFirst<Blocks>(separators))
            noteSeparator(offset
                          + static_cast<std::uint32_t>(text::firstMarked<Blocks>(separators)));
        out += at;
        p += at;
        if (marked == 0)
            continue;
        const Next next = special();
        if (next != Next::Go)
            return used();
    }
    while (p < end) {
        if (out > full) {
            if (!grow(out))
                return used();
            full = m_line.get() + m_capacity - slackBytes;
        }
        if (static_cast<unsigned char>(*p) < 0x80U && !endsLineOrQuote(*p)) {
            if (*p == m_separatorByte)
                noteSeparator(static_cast<std::uint32_t>(out - m_line.get()));
            *out++ = *p++;
            continue;
        }
        if (special() != Next::Go)
            break;
    }
    return used();
}

bool LineReader::feedFused(std::string_view bytes)
{
    // Complete a cut-off sequence byte by byte; it needs at most three more.
    while (!m_carry.empty() && !bytes.empty()) {
        m_carry.push_back(bytes.front());
        bytes.remove_prefix(1);
        const std::size_t used = scan(m_carry.data(), m_carry.data() + m_carry.size(), false);
        if (m_stopped)
            return false;
        m_carry.erase(0, used);
    }
    if (!m_carry.empty())
        return true;
    const std::size_t used = scan(bytes.data(), bytes.data() + bytes.size(), false);
    if (m_stopped)
        return false;
    m_carry.assign(bytes.substr(used));
    return true;
}

bool LineReader::feedLoader(std::string_view bytes, bool atEnd)
{
    LoadedSource rest;
    if (atEnd)
        rest = m_loader->finish();
    else
        m_loader->feed(bytes);
    const SourceLines& lines = atEnd ? rest.lines : m_loader->completedLines();
    m_columnCount = atEnd ? rest.columnCount : m_loader->columnCount();
    m_unclosedQuote = rest.unclosedQuote;
    m_unclosedQuoteLine = rest.unclosedQuoteLine;
    const char* const readableEnd = lines.empty() ? nullptr : lines[0].data() + lines.textBytes();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!take(lines[i], readableEnd, false))
            return false;
    }
    if (atEnd)
        return true;
    m_loader->forgetCompletedLines();
    // What is left is the line still being read.
    if (m_loader->completedLines().textBytes() > m_lineLimit) {
        m_tooLong = true;
        m_stopped = true;
        return false;
    }
    return true;
}

bool LineReader::feed(std::string_view bytes)
{
    if (m_stopped)
        return false;
    return m_loader ? feedLoader(bytes, false) : feedFused(bytes);
}

bool LineReader::finish()
{
    if (m_stopped)
        return false;
    if (m_loader)
        return feedLoader({}, true);
    if (!m_carry.empty()) {
        scan(m_carry.data(), m_carry.data() + m_carry.size(), true);
        m_carry.clear();
        if (m_stopped)
            return false;
    }
    // A last line without a line end, or the one empty line of an empty source.
    if (m_lineSize > 0 || m_lineHasQuote || m_lineCount == 0) {
        char* out = m_line.get() + m_lineSize;
        return endLine(out);
    }
    return true;
}

} // namespace zaldora
