// A source's lines one at a time, cleaned as the loader cleans them, for a conversion that
// reads its source once and keeps no lines: only the line being read is held.
#pragma once

#include "csv_input/ReadingSpec.h"
#include "csv_input/TextDecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zaldora {

class SourceLoader;

// The longest line a single pass reads; a longer one ends the read, so that a source without
// line ends (a device, an endless pipe) cannot take all memory.
inline constexpr std::size_t lineLimitBytes = std::size_t{256} << 20U;

// One line as the loader would keep it (UTF-8, without its line end, trailing white space
// removed, double quotes deleted), valid until the next line is handed on.
struct CleanLine {
    std::string_view text;
    // At least this far the memory after the line's text can be read (not its contents),
    // so that a copy may move a fixed number of bytes at once.
    const char* readableEnd = nullptr;
    // The loader's column count of the lines so far, this one included.
    std::int64_t columnCount = 0;
    // Where the separator stands in the text, in order, when the scan found it already (a
    // separator of one byte); else none, and the reader splits the line itself.
    std::span<const std::uint32_t> separators;
    bool separatorsFound = false;
};

// Told each line in file order; returning false stops the read.
using TakeLine = std::function<bool(const CleanLine& line)>;

class LineReader {
public:
    // For an encoding of one byte per character or UTF-8 with a separator of one ASCII byte,
    // and quotes that are all deleted, decoding, splitting and cleaning run fused in one scan
    // into a buffer of one line; any other case goes through the loader.
    LineReader(const ReadingSpec& spec, TakeLine take, std::size_t lineLimit = lineLimitBytes);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Feeds the source's next bytes; false once the read has stopped (the taker said so,
    // or a line is longer than the limit).
    bool feed(std::string_view bytes);
    // Ends the source: the last line (without a line end, or the one empty line of an empty
    // source) is handed on too. False as for feed().
    bool finish();

    bool lineTooLong() const noexcept { return m_tooLong; }
    // With CSV quotes: a quote was still open at the end.
    bool unclosedQuote() const noexcept { return m_unclosedQuote; }
    // The line of the source, from 1, where that quote opened.
    std::uint64_t unclosedQuoteLine() const noexcept { return m_unclosedQuoteLine; }
    std::uint64_t lineCount() const noexcept { return m_lineCount; }
    std::int64_t columnCount() const noexcept { return m_columnCount; }
    // Whether the fused scan reads this source.
    bool fused() const noexcept { return m_table != nullptr || m_utf8; }

private:
    std::size_t scan(const char* p, const char* end, bool atEnd);
    bool feedFused(std::string_view bytes);
    bool feedLoader(std::string_view bytes, bool atEnd);
    bool endLine(char*& out);
    bool grow(char*& out);
    void noteSeparator(std::uint32_t at);
    bool take(std::string_view text, const char* readableEnd, bool separatorsFound);

    TakeLine m_take;
    std::string m_separator;
    std::size_t m_lineLimit;
    bool m_stopped = false;
    bool m_tooLong = false;
    bool m_unclosedQuote = false;
    std::uint64_t m_unclosedQuoteLine = 0;
    std::uint64_t m_lineCount = 0;
    std::int64_t m_columnCount = 0;

    // The fused scan.
    const void* m_table = nullptr; // the byte table of a single-byte encoding
    bool m_utf8 = false;
    bool m_started = false; // UTF-8: past a byte-order mark at the start
    char m_separatorByte = 0;
    struct FreeBuffer {
        void operator()(char* p) const noexcept;
    };
    std::unique_ptr<char, FreeBuffer> m_line; // the current line's text so far
    std::size_t m_lineSize = 0;
    std::size_t m_capacity = 0;
    std::size_t m_lastQuote = 0;                   // where the line's last quote stood
    std::unique_ptr<std::uint32_t[]> m_separators; // where the separator stands in the line
    std::size_t m_separatorCount = 0;              // how often, the places not kept included
    bool m_lineHasQuote = false;
    bool m_lineOpen = false;
    bool m_afterCr = false;
    std::string m_carry; // a sequence that the end of the previous piece cut off

    // The loader, for the other cases.
    std::unique_ptr<SourceLoader> m_loader;
};

} // namespace zaldora
