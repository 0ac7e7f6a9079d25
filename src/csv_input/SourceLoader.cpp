#include "csv_input/SourceLoader.h"

#include "csv_input/LineReader.h"

#include "text/ByteBlocks.h"
#include "text/TextRules.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace zaldora {

namespace {

// Enough of the stream's start to find a byte-order mark and to guess the UTF-16 byte order.
constexpr std::size_t headBytes = byteOrderSampleBytes;
// Pieces read from a file: large enough to be fast, small enough to stay in the cache.
constexpr std::size_t pieceBytes = 1U << 20U;
// Slices of a piece decoded at a time.
constexpr std::size_t sliceBytes = 32U << 10U;

bool isSpecial(char c) { return c == '\n' || c == '\r' || c == '"'; }

// The first line end or double quote at or after `p`, a block of bytes at a time; the bytes
// equal to `counted` before it are added to `count`.
template <class Blocks>
const char* findSpecial(const char* p, const char* const end, char counted, std::size_t& count)
{
    for (; end - p >= static_cast<std::ptrdiff_t>(Blocks::size); p += Blocks::size) {
        const auto block = Blocks::load(p);
        const auto special =
            Blocks::equal(block, '\n') | Blocks::equal(block, '\r') | Blocks::equal(block, '"');
        const auto marked = Blocks::equal(block, counted);
        if (special != 0) {
            const std::size_t at = text::firstMarked<Blocks>(special);
            count += text::markedCount<Blocks>(text::firstBytes<Blocks>(marked, at));
            return p + at;
        }
        count += text::markedCount<Blocks>(marked);
    }
    for (; p < end && !isSpecial(*p); ++p)
        count += *p == counted;
    return p;
}

// The first of the five `stops` bytes at or after `p`, a block of bytes at a time; `end` when
// there is none.
template <class Blocks>
const char* findStop(const char* p, const char* const end, const std::array<char, 5>& stops)
{
    for (; end - p >= static_cast<std::ptrdiff_t>(Blocks::size); p += Blocks::size) {
        const auto block = Blocks::load(p);
        const auto hit = Blocks::equal(block, stops[0]) | Blocks::equal(block, stops[1])
                         | Blocks::equal(block, stops[2]) | Blocks::equal(block, stops[3])
                         | Blocks::equal(block, stops[4]);
        if (hit != 0)
            return p + text::firstMarked<Blocks>(hit);
    }
    for (; p < end; ++p) {
        if (std::find(stops.begin(), stops.end(), *p) != stops.end())
            return p;
    }
    return end;
}

// Replaces every byte `from` of the `size` bytes at `p` by `to`; how many there were.
template <class Blocks> std::size_t replaceByte(char* p, std::size_t size, char from, char to)
{
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + Blocks::size <= size; at += Blocks::size) {
        for (auto mask = Blocks::equal(Blocks::load(p + at), from); mask != 0;
             mask = text::withoutFirst<Blocks>(mask)) {
            p[at + text::firstMarked<Blocks>(mask)] = to;
            ++count;
        }
    }
    for (; at < size; ++at) {
        if (p[at] == from) {
            p[at] = to;
            ++count;
        }
    }
    return count;
}

// Whether `*p` is the LF of a CR LF whose CR has been read (`afterCr`); it is then passed.
// The CR is forgotten either way.
inline bool skipsLfAfterCr(bool& afterCr, const char*& p)
{
    if (!afterCr)
        return false;
    afterCr = false;
    if (*p != '\n')
        return false;
    ++p;
    return true;
}

// How many UTF-8 bytes one byte of the file can become at most.
std::uint64_t growthOf(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Latin1:
    case SourceEncoding::Utf16:
        return 2;
    default:
        return 3;
    }
}

LoadError failure(const QString& path, const QString& reason, bool outOfMemory = false)
{
    // Each front end adds what the failure means for it.
    return LoadError{QStringLiteral("Datei ") + path
                         + QStringLiteral(" kann nicht gelesen werden. ") + reason,
                     false, outOfMemory};
}

LoadError memoryFailure(const QString& path)
{
    return failure(path, readFailureReason(ENOMEM), true);
}

// How a read that did not reach its end ends the load: its reason, or a cancel.
std::optional<LoadError> errorOf(const QString& path, const FileReadEnd& end)
{
    if (!end.reason.isEmpty())
        return failure(path, end.reason, end.outOfMemory);
    if (end.cancelled)
        return LoadError{QString(), true};
    return std::nullopt;
}

// Asks for large pages under the first `bytes` of a big text buffer's room where the system
// offers them: a file of a hundred megabytes otherwise costs tens of thousands of page
// faults. Room that may stay unwritten is left out, since a large page costs all its memory
// once any of it is written.
void adviseLargePages(std::string& buffer, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t large = 2U << 20U;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t end = begin + std::min(bytes, buffer.capacity());
    const std::uintptr_t first = (begin + large - 1) & ~(large - 1);
    if (end > first + large)
        ::madvise(reinterpret_cast<void*>(first), (end - first) & ~(large - 1), MADV_HUGEPAGE);
#else
    (void)buffer;
    (void)bytes;
#endif
}

} // namespace

SourceLoader::SourceLoader(const ReadingSpec& spec)
    : m_decoder(spec.encoding()), m_separator(spec.separator())
{
    const std::string& separator = spec.separator();
    m_result.separator = spec.storedSeparator();
    if (spec.readsCsvQuotes()) {
        // The separators are counted as they are replaced; a quote, a line end or a field
        // separator in the file stops a run of plain bytes, and so does the last byte of a
        // separator of several, where one may end.
        m_csvQuotes = true;
        m_countedSeparator = !separator.empty();
        const char last = separator.size() > 1 ? separator.back() : '"';
        m_plainStops = {'"', '\r', '\n', csvFieldSeparator, last};
        m_quotedStops = {'"', '\r', '\n', csvFieldSeparator, '"'};
        return;
    }
    // A separator of one ASCII byte that is neither a line end nor a quote is counted while
    // the line ends are sought: nothing the loader removes from a line (quotes, trailing
    // white space that is not the separator) can be one. A line end stands in for it
    // otherwise, which is never found before a line end.
    const char only = separator.size() == 1 ? separator.front() : '\n';
    m_countedSeparator = static_cast<unsigned char>(only) < 0x80U && !isSpecial(only);
    m_counted = m_countedSeparator ? only : '\n';
}

void SourceLoader::reserveFor(std::uint64_t fileBytes)
{
    // Room for the largest text the file can give; pages never written cost no memory, and
    // the buffer never has to move (a move would hold two copies at once).
    const std::uint64_t growth = growthOf(m_decoder.encoding());
    if (fileBytes > std::numeric_limits<std::size_t>::max() / 4)
        return;
    auto& lines = m_result.lines;
    try {
        lines.reserve(static_cast<std::size_t>(fileBytes * growth + 16),
                      static_cast<std::size_t>(fileBytes / 32 + 1));
    } catch (const std::bad_alloc&) {
        // Not that much address space: start smaller and let the buffer grow.
        lines.reserve(static_cast<std::size_t>(fileBytes + fileBytes / 8 + 16), 0);
    }
    adviseLargePages(lines.buffer(), lines.buffer().capacity());
}

void SourceLoader::feed(std::string_view bytes)
{
    if (m_headDone) {
        decodePiece(bytes, false);
        return;
    }
    if (m_head.empty() && bytes.size() >= headBytes) {
        m_headDone = true;
        decodePiece(bytes, false);
        return;
    }
    m_head.append(bytes);
    if (m_head.size() >= headBytes) {
        m_headDone = true;
        const std::string head = std::move(m_head);
        m_head.clear();
        decodePiece(head, false);
    }
}

LoadedSource SourceLoader::finish()
{
    if (!m_headDone) {
        m_headDone = true;
        const std::string head = std::move(m_head);
        m_head.clear();
        decodePiece(head, true);
    } else {
        decodePiece({}, true);
    }
    if (m_field == FieldState::Quoted) {
        m_result.unclosedQuote = true; // the field took the rest of the file
        m_result.unclosedQuoteLine = m_quoteLine;
    } else if (m_field == FieldState::QuoteInQuoted)
        m_lastQuote = m_result.lines.buffer().size(); // the file ended with the closing quote
    // A last line without a line end, or the one empty line of an empty file.
    if (m_lineOpen || (m_result.lines.empty() && m_forgottenLines == 0))
        endLine();
    return std::move(m_result);
}

void SourceLoader::forgetCompletedLines()
{
    m_forgottenLines += m_result.lines.size();
    const std::size_t dropped = m_result.lines.dropLines();
    m_lineStart -= dropped;
    if (m_lineHasQuote)
        m_lastQuote -= dropped;
    if (m_csvQuotes)
        m_matchFrom -= dropped;
}

SourceLines SourceLoader::takeCompletedLines(std::size_t reserveBytes)
{
    SourceLines piece;
    const std::size_t moved = m_result.lines.moveLinesTo(piece, reserveBytes);
    m_forgottenLines += piece.size();
    m_lineStart -= moved;
    if (m_lineHasQuote)
        m_lastQuote -= moved;
    if (m_csvQuotes)
        m_matchFrom -= moved;
    return piece;
}

void SourceLoader::decodePiece(std::string_view bytes, bool atEnd)
{
    std::size_t used = 0;
    // Complete a cut-off sequence byte by byte; it needs at most three more.
    while (!m_carry.empty() && !bytes.empty()) {
        m_carry.push_back(bytes.front());
        bytes.remove_prefix(1);
        takeText(m_decoder.decode(m_carry, false, used));
        m_carry.erase(0, used);
    }
    if (!m_carry.empty()) {
        if (atEnd) {
            takeText(m_decoder.decode(m_carry, true, used));
            m_carry.clear();
        }
        return;
    }
    // Decoded in slices, so that the decoded text is still in the cache when it is split.
    std::size_t at = 0;
    for (;;) {
        const std::string_view slice = bytes.substr(at, sliceBytes);
        const bool last = at + slice.size() >= bytes.size();
        takeText(m_decoder.decode(slice, atEnd && last, used));
        at += used;
        if (last || used == 0)
            break;
    }
    m_carry.assign(bytes.substr(at));
}

void SourceLoader::takeText(std::string_view utf8)
{
    if (m_csvQuotes) {
        takeCsvText(utf8);
        return;
    }
    std::string& buffer = m_result.lines.buffer();
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        if (skipsLfAfterCr(m_afterCr, p))
            continue;
        const char* const stop =
            findSpecial<text::NativeBlocks>(p, end, m_counted, m_lineSeparators);
        if (stop != p) {
            buffer.append(p, static_cast<std::size_t>(stop - p));
            m_lineOpen = true;
        }
        if (stop == end)
            break;
        p = stop + 1;
        if (*stop == '"') {
            // Quotes are deleted; where the last one stood, trimming stops.
            m_lineOpen = true;
            m_lineHasQuote = true;
            m_lastQuote = buffer.size();
            continue;
        }
        endLine();
        m_afterCr = *stop == '\r';
    }
}

void SourceLoader::takeCsvText(std::string_view utf8)
{
    std::string& buffer = m_result.lines.buffer();
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        if (skipsLfAfterCr(m_afterCr, p))
            continue;
        if (m_field == FieldState::QuoteInQuoted) {
            if (*p == '"') {
                buffer += '"';
                m_field = FieldState::Quoted;
                ++p;
                continue;
            }
            // The closing quote: trimming stops there, and a separator can stand after it.
            m_field = FieldState::Plain;
            m_lastQuote = buffer.size();
            m_matchFrom = buffer.size();
        }
        if (m_field == FieldState::Quoted) {
            if (skipsLfAfterCr(m_quotedCr, p))
                continue;
            const char* const stop = findStop<text::NativeBlocks>(p, end, m_quotedStops);
            buffer.append(p, static_cast<std::size_t>(stop - p));
            if (stop == end)
                break;
            p = stop + 1;
            if (*stop == '"') {
                m_field = FieldState::QuoteInQuoted;
            } else {
                // A line end inside quotes is written as a blank, like a tab.
                buffer += ' ';
                m_quotedCr = *stop == '\r';
                ++m_lineEnds;
            }
            continue;
        }
        const char* const stop = findStop<text::NativeBlocks>(p, end, m_plainStops);
        if (stop != p) {
            const std::size_t from = buffer.size();
            buffer.append(p, static_cast<std::size_t>(stop - p));
            m_lineOpen = true;
            // A separator of one byte is replaced throughout the run; a longer one is sought
            // where its last byte stops the run.
            if (m_separator.size() == 1)
                m_lineSeparators +=
                    replaceByte<text::NativeBlocks>(buffer.data() + from, buffer.size() - from,
                                                    m_separator.front(), csvFieldSeparator);
        }
        if (stop == end)
            break;
        p = stop + 1;
        switch (*stop) {
        case '"':
            m_lineOpen = true;
            m_lineHasQuote = true;
            m_lastQuote = buffer.size();
            // A quote where nothing of the field has been read opens it; any other is deleted.
            // (No field holds the field separator, and a closed quote is never followed by
            // another one, which would have been a doubled quote inside.)
            if (buffer.size() == m_lineStart || buffer.back() == csvFieldSeparator) {
                m_field = FieldState::Quoted;
                m_quoteLine = m_lineEnds + 1;
            }
            break;
        case csvFieldSeparator:
            buffer += ' ';
            m_lineOpen = true;
            break;
        case '\r':
        case '\n':
            endLine();
            ++m_lineEnds;
            m_matchFrom = buffer.size();
            m_afterCr = *stop == '\r';
            break;
        default:
            buffer += *stop;
            m_lineOpen = true;
            endCsvSeparator();
            break;
        }
    }
}

void SourceLoader::endCsvSeparator()
{
    // The separator's last byte was just written: where the whole separator stands before it,
    // since the field's start or its closing quote, it becomes the one field separator.
    std::string& buffer = m_result.lines.buffer();
    const std::size_t length = m_separator.size();
    if (buffer.size() - m_matchFrom < length
        || std::string_view(buffer).substr(buffer.size() - length) != m_separator)
        return;
    buffer.resize(buffer.size() - length);
    buffer += csvFieldSeparator;
    ++m_lineSeparators;
    m_matchFrom = buffer.size();
}

std::size_t trimmedLineEnd(std::string_view line, std::size_t floor, std::string_view separator)
{
    std::size_t end = line.size();
    while (end > floor) {
        // Most lines end in a visible ASCII character.
        if (static_cast<unsigned char>(line[end - 1]) > 0x20U
            && static_cast<unsigned char>(line[end - 1]) < 0x80U)
            break;
        std::size_t start = end - 1;
        while (start > floor && (static_cast<unsigned char>(line[start]) & 0xC0U) == 0x80U)
            --start;
        const std::string_view last = line.substr(start, end - start);
        // White space that is part of the separator divides fields and stays.
        if (!text::isWhiteSpace(text::codePointOf(last)) || text::containsText(separator, last))
            break;
        end = start;
    }
    return end;
}

void SourceLoader::endLine()
{
    std::string& buffer = m_result.lines.buffer();
    // Trailing white space is removed before the quotes are deleted, so white space that
    // stood before a closing quote stays.
    const std::size_t floor = m_lineHasQuote ? m_lastQuote : m_lineStart;
    buffer.resize(trimmedLineEnd(buffer, floor, m_separator));
    const std::string_view line = std::string_view(buffer).substr(m_lineStart);
    std::int64_t& columns = m_result.columnCount;
    if (m_result.separator.empty()) {
        columns = std::max<std::int64_t>(columns, 1);
    } else {
        const auto count = static_cast<std::int64_t>(
            m_countedSeparator ? m_lineSeparators + 1 : text::fieldCount(line, m_result.separator));
        // A line that holds no separator is one column, shown and mapped as column 1.
        if (count > columns && (count > 1 || !line.empty()))
            columns = count;
    }
    m_lineSeparators = 0;
    m_result.lines.endLine();
    m_lineStart = buffer.size();
    m_lineHasQuote = false;
    m_lineOpen = false;
}

LoadedSource loadSourceText(std::string_view bytes, const ReadingSpec& spec, std::size_t pieceBytes)
{
    SourceLoader loader(spec);
    loader.reserveFor(bytes.size());
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    for (std::size_t at = 0; at < bytes.size(); at += pieceBytes)
        loader.feed(bytes.substr(at, pieceBytes));
    return loader.finish();
}

namespace {

// Pieces read when the lines are handed on: small enough that the decoded text of one is
// still in the cache when the lines are handed on.
constexpr std::size_t streamPieceBytes = 256U << 10U;

} // namespace

LoadResult loadSourceFile(const QString& path, const ReadingSpec& spec,
                          const LoadProgress& progress)
{
    std::optional<SourceLoader> loader;
    const FileReadEnd end = readFileInPieces(
        path, pieceBytes,
        [&](const OpenedFile& file) -> std::optional<QString> {
            loader.emplace(spec);
            loader->reserveFor(file.size);
            return std::nullopt;
        },
        [&](std::string_view piece) {
            loader->feed(piece);
            return true;
        },
        progress);
    if (std::optional<LoadError> error = errorOf(path, end))
        return std::move(*error);
    try {
        return loader->finish();
    } catch (const std::bad_alloc&) {
        return memoryFailure(path);
    }
}

namespace {

// Pieces of lines handed over by a load in pieces: large enough that there are few of them,
// small enough that a piece's spare room is little beside the file.
constexpr std::size_t linesPieceBytes = 8U << 20U;

} // namespace

namespace {

// The load in pieces, from whatever `read` reads as readFileInPieces does.
template <typename Read>
PiecedLoadResult loadInPieces(const QString& path, const ReadingSpec& spec, const TakePiece& take,
                              const LoadProgress& progress, const Read& read)
{
    SourceLoader loader(spec);
    // A read piece grows by at most this much when decoded; a buffer keeps room for one more
    // so that it never moves.
    const std::size_t pieceGrowth = streamPieceBytes * growthOf(spec.encoding());
    bool first = true;
    FileStamp stamp;
    const FileReadEnd end = read(
        [&](const OpenedFile& file) -> std::optional<QString> {
            stamp = file.stamp;
            return std::nullopt;
        },
        [&](std::string_view piece) {
            loader.feed(piece);
            // The first lines go at once, for the first screenful; then a piece is handed
            // over when its buffer is nearly full. A line still being read is copied to the
            // next buffer, so a piece is only taken once some line is complete: a long line
            // grows in place.
            if (!loader.completedLines().empty()
                && (first || loader.pendingBytes() + pieceGrowth > linesPieceBytes)) {
                first = false;
                take(loader.takeCompletedLines(linesPieceBytes), loader.columnCount());
                // The next piece is handed over before the growth of one more read piece
                // reaches its end.
                adviseLargePages(loader.pendingBuffer(), linesPieceBytes - pieceGrowth);
            }
            return true;
        },
        progress);
    if (std::optional<LoadError> error = errorOf(path, end))
        return std::move(*error);
    try {
        LoadedSource rest = loader.finish();
        take(std::move(rest.lines), rest.columnCount);
        return PiecedLoadEnd{rest.columnCount, std::move(rest.separator), rest.unclosedQuote,
                             rest.unclosedQuoteLine, stamp};
    } catch (const std::bad_alloc&) {
        return failure(path, readFailureReason(ENOMEM));
    }
}

} // namespace

PiecedLoadResult loadSourceFileInPieces(const QString& path, const ReadingSpec& spec,
                                        const TakePiece& take, const LoadProgress& progress)
{
    return loadInPieces(path, spec, take, progress,
                        [&](const auto& prepare, const auto& piece, const auto& told) {
                            return readFileInPieces(path, streamPieceBytes, prepare, piece, told);
                        });
}

PiecedLoadResult loadSourceFileInPieces(const KeptFile& file, const QString& path,
                                        const ReadingSpec& spec, const TakePiece& take,
                                        const LoadProgress& progress)
{
    return loadInPieces(path, spec, take, progress,
                        [&](const auto& prepare, const auto& piece, const auto& told) {
                            return readFileInPieces(file, streamPieceBytes, prepare, piece, told);
                        });
}

namespace {

// Hands the lines completed so far to `take` and forgets them; false when `take` says stop.
bool handOn(SourceLoader& loader, StreamedSource& result, const LineChunks& take)
{
    const SourceLines& lines = loader.completedLines();
    if (lines.empty())
        return true;
    result.lineCount += lines.size();
    const bool goOn = take(lines);
    loader.forgetCompletedLines();
    return goOn;
}

// Ends the read: the last lines go to `take` too.
bool handOnRest(SourceLoader& loader, StreamedSource& result, const LineChunks& take)
{
    LoadedSource rest = loader.finish();
    result.columnCount = rest.columnCount;
    result.separator = std::move(rest.separator);
    result.unclosedQuote = rest.unclosedQuote;
    result.unclosedQuoteLine = rest.unclosedQuoteLine;
    if (rest.lines.empty())
        return true;
    result.lineCount += rest.lines.size();
    return take(rest.lines);
}

} // namespace

StreamResult streamSourceFile(const QString& path, const ReadingSpec& spec, const LineChunks& take,
                              const std::optional<FileStamp>& expected,
                              const LoadProgress& progress)
{
    SourceLoader loader(spec);
    StreamedSource result;
    const FileReadEnd end = readFileInPieces(
        path, streamPieceBytes,
        [&](const OpenedFile& file) -> std::optional<QString> {
            result.stamp = file.stamp;
            if (expected && !(*expected == result.stamp))
                return changedWhileReadReason();
            return std::nullopt;
        },
        [&](std::string_view piece) {
            loader.feed(piece);
            return handOn(loader, result, take);
        },
        progress);
    if (std::optional<LoadError> error = errorOf(path, end))
        return std::move(*error);
    try {
        if (!handOnRest(loader, result, take))
            return LoadError{QString(), true};
    } catch (const std::bad_alloc&) {
        return memoryFailure(path);
    }
    return result;
}

StreamResult readSourceLines(const QString& path, const ReadingSpec& spec, const TakeLine& take,
                             const LoadProgress& progress)
{
    std::optional<LineReader> reader;
    StreamedSource result;
    FileReadEnd end = readFileInPieces(
        path, streamPieceBytes,
        [&](const OpenedFile& file) -> std::optional<QString> {
            result.stamp = file.stamp;
            reader.emplace(spec, take);
            return std::nullopt;
        },
        [&](std::string_view piece) { return reader->feed(piece); }, progress);
    try {
        if (!end.cancelled && end.reason.isEmpty() && !reader->finish())
            end.cancelled = true;
    } catch (const std::bad_alloc&) {
        end.reason = readFailureReason(ENOMEM);
        end.outOfMemory = true;
    }
    if (reader && reader->lineTooLong())
        return failure(path, QStringLiteral("Sie enthält eine Zeile von mehr als %1 MiB.")
                                 .arg(lineLimitBytes >> 20U));
    if (std::optional<LoadError> error = errorOf(path, end))
        return std::move(*error);
    result.lineCount = reader->lineCount();
    result.columnCount = reader->columnCount();
    result.separator = spec.storedSeparator();
    result.unclosedQuote = reader->unclosedQuote();
    result.unclosedQuoteLine = reader->unclosedQuoteLine();
    return result;
}

StreamedSource streamSourceText(std::string_view bytes, const ReadingSpec& spec,
                                const LineChunks& take, std::size_t pieceBytes)
{
    SourceLoader loader(spec);
    StreamedSource result;
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) {
        loader.feed(bytes.substr(at, pieceBytes));
        if (!handOn(loader, result, take))
            return result;
    }
    handOnRest(loader, result, take);
    return result;
}

} // namespace zaldora
