// Loading a source file into SourceLines: decoding, splitting into lines, cleaning each line
// and counting its fields. Used by the main window, the export and the command-line converter.
#pragma once

#include "csv_input/LineReader.h"
#include "csv_input/ReadingSpec.h"
#include "csv_input/SourceFile.h"
#include "csv_input/SourceLines.h"
#include "csv_input/TextDecoder.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zaldora {

// Where a line's text ends once its trailing white space is removed: white space before
// `floor` (where a closing quote stood) and white space that is part of the separator stay.
std::size_t trimmedLineEnd(std::string_view line, std::size_t floor, std::string_view separator);

// A whole file, read and cleaned.
struct LoadedSource {
    // One entry per line of the file, in UTF-8, without its line end, trailing white space
    // removed and every double quote deleted; an empty file gives one empty line. With CSV
    // quotes, one entry per record instead, its quotes read by that rule.
    SourceLines lines;
    // The largest field count of a line; 0 when every line is empty. A line without the
    // separator is one field, so a file whose separator is in no line has one column.
    std::int64_t columnCount = 0;
    // The separator that divides the lines into fields (storedSeparator()).
    std::string separator;
    // With CSV quotes: a quote was still open at the end of the file, and the line of the
    // file (from 1, counting every line end, also those inside quotes) where it opened.
    bool unclosedQuote = false;
    std::uint64_t unclosedQuoteLine = 0;
};

// Why a file could not be loaded; nothing of it has been kept.
struct LoadError {
    QString message; // German, with the path and the reason
    bool cancelled = false;
    bool outOfMemory = false; // memory ran out: no fault of the file
};

using LoadResult = std::variant<LoadedSource, LoadError>;

// Told after each piece read: the bytes read so far and the file's size when the load began.
// Returning false stops the load, which then ends as cancelled.
using LoadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Reads the file at `path` whole, in pieces; either the complete result or an error.
LoadResult loadSourceFile(const QString& path, const ReadingSpec& spec,
                          const LoadProgress& progress = {});

// A file read through without keeping its lines.
struct StreamedSource {
    std::uint64_t lineCount = 0;
    // As in LoadedSource.
    std::int64_t columnCount = 0;
    std::string separator;
    bool unclosedQuote = false;
    std::uint64_t unclosedQuoteLine = 0;
    FileStamp stamp; // the file as it was read
};

using StreamResult = std::variant<StreamedSource, LoadError>;

// Told the lines completed after each piece, in file order, then forgotten. Returning false
// stops the read, which then ends as cancelled.
using LineChunks = std::function<bool(const SourceLines& lines)>;

// Reads a regular file at `path` as loadSourceFile does, but hands the lines to `take` piece
// by piece instead of keeping them, so that memory stays small whatever the file's size.
// With `expected`, a file that is no longer the one read then is refused as changed, like a
// file that changes while it is read.
StreamResult streamSourceFile(const QString& path, const ReadingSpec& spec, const LineChunks& take,
                              const std::optional<FileStamp>& expected = {},
                              const LoadProgress& progress = {});

// How a load in pieces ended well: the counts that only the whole file gives.
struct PiecedLoadEnd {
    // As in LoadedSource.
    std::int64_t columnCount = 0;
    std::string separator;
    bool unclosedQuote = false;
    std::uint64_t unclosedQuoteLine = 0;
    FileStamp stamp; // the file as it was read
};

using PiecedLoadResult = std::variant<PiecedLoadEnd, LoadError>;

// Told each piece of lines as it is completed, in file order, with the largest field count
// so far. The first piece comes as soon as the file's first stretch is read.
using TakePiece = std::function<void(SourceLines&& piece, std::int64_t columnCount)>;

// Reads the file at `path` as loadSourceFile does, but hands its lines over in pieces of a
// few megabytes, each in a buffer of its own: the lines of a whole file never stand in one
// fresh buffer, and whoever takes them can show the first lines while the rest is read.
// On an error or a cancel the pieces handed over are no file's complete lines.
PiecedLoadResult loadSourceFileInPieces(const QString& path, const ReadingSpec& spec,
                                        const TakePiece& take, const LoadProgress& progress = {});

// The same for a kept file, read from its start; `path` names it in messages.
PiecedLoadResult loadSourceFileInPieces(const KeptFile& file, const QString& path,
                                        const ReadingSpec& spec, const TakePiece& take,
                                        const LoadProgress& progress = {});

// Reads the file at `path` once, as loadSourceFile would read it, handing its lines to `take`
// one at a time: only the line being read is held. A line longer than lineLimitBytes ends
// the read with an error.
StreamResult readSourceLines(const QString& path, const ReadingSpec& spec, const TakeLine& take,
                             const LoadProgress& progress = {});

// The same for bytes in memory, fed in pieces of `pieceBytes` as a file would be read; the
// stamp stays empty.
StreamedSource streamSourceText(std::string_view bytes, const ReadingSpec& spec,
                                const LineChunks& take, std::size_t pieceBytes = 1U << 20U);

// Loads bytes in memory, fed in pieces of `pieceBytes` as a file would be read.
LoadedSource loadSourceText(std::string_view bytes, const ReadingSpec& spec,
                            std::size_t pieceBytes = 1U << 20U);

// The streaming loader behind both: feed the file's bytes in pieces of any size, then finish.
class SourceLoader {
public:
    explicit SourceLoader(const ReadingSpec& spec);

    // Room for the text of a file of this many bytes, so the buffer never moves while loading.
    void reserveFor(std::uint64_t fileBytes);
    void feed(std::string_view bytes);
    // The remaining lines (a last line without a line end, or the one line of an empty file)
    // and the counts; after forgetCompletedLines() only the lines not yet forgotten.
    LoadedSource finish();

    // The lines completed so far and not yet forgotten, and the largest field count so far.
    const SourceLines& completedLines() const noexcept { return m_result.lines; }
    std::int64_t columnCount() const noexcept { return m_result.columnCount; }
    // Forgets the completed lines, keeping a line that is still being read; the lines
    // completed later continue the file.
    void forgetCompletedLines();
    // Hands over the completed lines as a piece of their own, without copying their text,
    // and goes on in a fresh buffer with room for `reserveBytes`, which holds a line that is
    // still being read; the lines completed later continue the file.
    SourceLines takeCompletedLines(std::size_t reserveBytes);
    // Bytes of text written since the last piece was taken, a line still being read included.
    std::size_t pendingBytes() const noexcept { return m_result.lines.textBytes(); }
    // The buffer those bytes are written to, for advice on its memory; its text is not to
    // be changed.
    std::string& pendingBuffer() noexcept { return m_result.lines.buffer(); }

private:
    void decodePiece(std::string_view bytes, bool atEnd);
    void takeText(std::string_view utf8);
    void takeCsvText(std::string_view utf8);
    void endCsvSeparator();
    void endLine();

    TextDecoder m_decoder;
    LoadedSource m_result;
    // Bytes of the stream's start, gathered until there are enough to find a byte-order
    // mark and guess the UTF-16 byte order.
    std::string m_head;
    bool m_headDone = false;
    // A sequence that the end of the previous piece cut off.
    std::string m_carry;
    std::size_t m_lineStart = 0;
    std::size_t m_lastQuote = 0; // buffer offset where the line's last quote stood
    bool m_lineHasQuote = false;
    bool m_lineOpen = false; // bytes of the current line seen, quotes and blanks included
    bool m_afterCr = false;  // the last line ended with CR: an LF right after it belongs to it
    bool m_countedSeparator = false;  // the separator is counted while the lines are split
    char m_counted = '\n';            // the byte counted
    std::size_t m_lineSeparators = 0; // separators in the current line so far
    std::uint64_t m_forgottenLines = 0;
    std::string m_separator; // as given: white space in it is never trimmed

    // Reading CSV quotes.
    enum class FieldState : std::uint8_t {
        Plain,         // outside quotes
        Quoted,        // inside the quotes
        QuoteInQuoted, // a quote inside the quotes: the closing one, or the first of two
    };
    bool m_csvQuotes = false;
    FieldState m_field = FieldState::Plain;
    bool m_quotedCr = false;       // a CR inside quotes: an LF right after it is the same line end
    std::uint64_t m_lineEnds = 0;  // line ends of the file so far, those inside quotes included
    std::uint64_t m_quoteLine = 0; // the file's line where the quote open now was opened
    std::size_t m_matchFrom = 0;   // buffer offset from which a separator can stand
    std::array<char, 5> m_plainStops{};
    std::array<char, 5> m_quotedStops{};
};

} // namespace zaldora
