#include "template_export/TemplateExport.h"

#include "file_output/FileOutput.h"
#include "template_export/TemplateRecord.h"
#include "text/TextRules.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zaldora {

namespace {

// Large enough that a million records leave the program in about a hundred writes, small
// enough to stay a fixed, modest cost whatever the size of the file.
constexpr std::size_t writeBufferBytes = std::size_t{1} << 20;

} // namespace

// Collects bytes in one fixed buffer and hands it to the device whenever it is full. After
// the first refused write it drops everything, and ok() tells the caller.
class BufferedSink {
public:
    explicit BufferedSink(QIODevice& out) : m_out(out), m_buffer(new char[writeBufferBytes]) {}

    // Room for `size` bytes in one piece, handing the buffer on first if needed; nullptr
    // when a piece that large cannot fit the buffer at all. Fill it, then call advance().
    char* room(std::size_t size)
    {
        if (size > writeBufferBytes)
            return nullptr;
        if (m_used + size > writeBufferBytes)
            flush();
        return m_buffer.get() + m_used;
    }
    void advance(std::size_t size) { m_used += size; }

    void put(char c)
    {
        if (m_used == writeBufferBytes)
            flush();
        m_buffer[m_used++] = c;
    }

    void append(std::string_view bytes)
    {
        while (!bytes.empty()) {
            if (m_used == writeBufferBytes)
                flush();
            const std::size_t n = std::min(bytes.size(), writeBufferBytes - m_used);
            std::memcpy(m_buffer.get() + m_used, bytes.data(), n);
            m_used += n;
            bytes.remove_prefix(n);
        }
    }

    void flush()
    {
        if (m_ok && m_used > 0) {
            const auto size = static_cast<qint64>(m_used);
            m_ok = m_out.write(m_buffer.get(), size) == size;
            m_handedOn = true;
        }
        m_used = 0;
    }

    // Forgets the bytes not yet handed on; true when bytes had been handed on since the
    // last drop.
    bool drop()
    {
        m_used = 0;
        return std::exchange(m_handedOn, false);
    }

    bool ok() const { return m_ok; }

private:
    QIODevice& m_out;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    bool m_ok = true;
    bool m_handedOn = false;
};

namespace {

// Room left behind a record for a field copied 16 bytes at a time.
constexpr std::size_t copySlack = 16;

// Fields up to this long are copied in fixed 16-byte moves.
constexpr std::size_t shortField = 4 * copySlack;

// A field of the source line: one that is short and has its length rounded up to 16 bytes of
// the lines' text from its start (`text` runs to the end of what may be read) goes in fixed
// 16-byte moves, which cost less than a call to memcpy for the typical field of ten to thirty
// bytes. The bytes beyond it (fewer than 16) are overwritten by what follows.
__attribute__((always_inline)) inline char* copyField(char* to, std::string_view bytes,
                                                      std::string_view text)
{
    const std::size_t size = bytes.size();
    const std::size_t rounded = (size + copySlack - 1) & ~(copySlack - 1);
    // Only a field within the lines' text has that text's bytes after it; a converted amount
    // lives elsewhere.
    const char* const readable = text.data() + text.size();
    if (size <= shortField && std::less_equal<>()(text.data(), bytes.data())
        && std::less<>()(bytes.data(), readable)
        && readable - bytes.data() >= static_cast<std::ptrdiff_t>(rounded)) {
        for (std::size_t at = 0; at < size; at += copySlack)
            std::memcpy(to + at, bytes.data() + at, copySlack);
    } else if (size > 0) {
        std::memcpy(to, bytes.data(), size);
    }
    return to + size;
}

// One record: the account, the twelve fields, tabs between them and a line feed. A tab inside
// a field would add a field to the record, and a control character would end its line for
// some readers: each goes out as one blank. `mayHoldControls`: the fields may hold either.
// The values are mostly views of the lines' `text`; `paddedAccount` is the account followed
// by blanks that may be read.
void writeRecord(BufferedSink& sink, std::string_view account, std::string_view paddedAccount,
                 const std::array<std::string_view, fieldCount>& values, bool mayHoldControls,
                 std::string_view text)
{
    std::size_t size = account.size() + fieldCount + 1;
    for (const std::string_view value : values)
        size += value.size();
    if (char* const begin = sink.room(size + copySlack)) {
        char* at = copyField(begin, account, paddedAccount);
        for (const std::string_view value : values) {
            *at++ = '\t';
            char* const field = at;
            at = copyField(at, value, text);
            if (mayHoldControls)
                at = field + text::blankControlCharacters(field, static_cast<std::size_t>(at - field));
        }
        *at = '\n';
        sink.advance(static_cast<std::size_t>(at + 1 - begin));
        return;
    }
    // A record larger than the whole buffer goes out in pieces.
    sink.append(account);
    std::string blanked;
    for (std::string_view value : values) {
        sink.put('\t');
        if (mayHoldControls && value.data() != nullptr
            && text::firstControlCandidate(value.data(), value.data() + value.size())
                   < value.data() + value.size()) {
            blanked.assign(value);
            blanked.resize(text::blankControlCharacters(blanked.data(), blanked.size()));
            value = blanked;
        }
        sink.append(value);
    }
    sink.put('\n');
}

} // namespace

RecordWriter::RecordWriter(const ExportPlan& plan, QIODevice& out)
    : m_plan(plan), m_sink(std::make_unique<BufferedSink>(out))
{
    // Each line is split only as far as the highest mapped column.
    m_fields.resize(fieldsNeeded(plan));
    // The account is copied into every record: padded, it goes in fixed moves too. A tab or
    // a control character in it is written as in a field.
    m_paddedAccount = plan.accountName;
    m_accountSize = text::blankControlCharacters(m_paddedAccount.data(), m_paddedAccount.size());
    m_paddedAccount.resize(m_accountSize);
    m_paddedAccount += std::string(shortField, ' ');
}

std::string_view RecordWriter::account() const
{
    return std::string_view(m_paddedAccount).substr(0, m_accountSize);
}

RecordWriter::~RecordWriter() = default;

bool RecordWriter::write(const SourceLines& lines)
{
    const ExportPlan& plan = m_plan;
    BufferedSink& sink = *m_sink;
    RecordValues values;

    // Tabs and control characters are rare, so they are sought ahead through the lines'
    // common buffer instead of line by line: `nextControl` is the first byte at or after the
    // current line (or the buffer's end) where one may begin.
    const char* const textEnd = lines.empty() ? nullptr : lines[0].data() + lines.textBytes();
    const std::string_view allText =
        lines.empty() ? std::string_view() : std::string_view(lines[0].data(), lines.textBytes());
    const char* nextControl = nullptr;

    // The start row is the heading line: its own record is never written.
    const std::size_t first = m_nextRow;
    m_nextRow += lines.size();
    const std::size_t from = firstRecordRow(plan) > first ? firstRecordRow(plan) - first : 0;
    for (std::size_t r = from; r < lines.size() && sink.ok(); ++r) {
        const std::string_view line = lines[r];
        if (roleOfLine(plan, first + r, line, m_fields, values) != LineRole::Record)
            continue;
        toWrittenValues(plan, values, m_amount);
        if (nextControl == nullptr || nextControl < line.data())
            nextControl = text::firstControlCandidate(line.data(), textEnd);
        const bool mayHoldControls = nextControl < line.data() + line.size();
        writeRecord(sink, account(), m_paddedAccount, values, mayHoldControls, allText);
        ++m_records;
    }
    return sink.ok();
}

bool RecordWriter::writeLine(std::string_view line, const char* readableEnd,
                             const std::optional<std::span<const std::uint32_t>>& separators)
{
    const std::size_t row = m_nextRow++;
    if (!m_sink->ok() || row < firstRecordRow(m_plan))
        return m_sink->ok();
    RecordValues values;
    if (roleOfLine(m_plan, row, line, m_fields, values, separators) != LineRole::Record)
        return true;
    toWrittenValues(m_plan, values, m_amount);
    const bool mayHoldControls =
        text::firstControlCandidate(line.data(), line.data() + line.size())
        < line.data() + line.size();
    writeRecord(*m_sink, account(), m_paddedAccount, values, mayHoldControls,
                std::string_view(line.data(), static_cast<std::size_t>(readableEnd - line.data())));
    ++m_records;
    return m_sink->ok();
}

bool RecordWriter::restartAt(std::size_t row)
{
    m_plan.startRow = row;
    m_nextRow = row;
    m_records = 0;
    return m_sink->drop();
}

bool RecordWriter::finish()
{
    m_sink->flush();
    return m_sink->ok();
}

bool writeTemplateRecords(const ExportPlan& plan, const SourceLines& lines, QIODevice& out,
                          std::size_t* recordCount)
{
    RecordWriter writer(plan, out);
    writer.write(lines);
    const bool written = writer.finish();
    if (recordCount != nullptr)
        *recordCount = writer.recordCount();
    return written;
}

QString saveTemplatesFile(const QString& path, const std::function<bool(QIODevice& out)>& write,
                          OtherTargets others)
{
    const OutputOutcome outcome = writeOutputFile(path, others, write);
    if (outcome.error == 0)
        return {};
    QString message = QStringLiteral("Die Vorlagendatei konnte nicht gespeichert werden:\n%1\n\n%2")
                          .arg(QDir::toNativeSeparators(path), writeFailureReason(outcome.error));
    // A device or a pipe is written in place; only a file can have been kept.
    if (!outcome.inPlace)
        message += QStringLiteral("\n\nEine dort schon vorhandene Datei ist unverändert.");
    return message;
}

QString checkOutputIsNotSource(const QString& output, const QString& source)
{
    // A device or a pipe read and written is not lost; a file written over is.
    if (!QFileInfo(source).isFile() || !isSameFile(output, source))
        return {};
    return QStringLiteral("Die Vorlagendatei würde die Quelldatei überschreiben:\n%1\n\n"
                          "Bitte für die Vorlagendatei einen anderen Namen oder Ort wählen. "
                          "Es wurde nichts geschrieben.")
        .arg(QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath()));
}

QString saveTemplatesFile(const ExportPlan& plan, const SourceLines& lines, const QString& path,
                          std::size_t* recordCount, OtherTargets others)
{
    return saveTemplatesFile(
        path, [&](QIODevice& out) { return writeTemplateRecords(plan, lines, out, recordCount); },
        others);
}

QString saveTemplatesFile(const ExportPlan& plan, const PiecedLines& lines, const QString& path,
                          std::size_t* recordCount, OtherTargets others)
{
    return saveTemplatesFile(
        path,
        [&](QIODevice& out) {
            RecordWriter writer(plan, out);
            for (const SourceLines& piece : lines.pieces()) {
                if (!writer.write(piece))
                    break;
            }
            const bool written = writer.finish();
            if (recordCount != nullptr)
                *recordCount = writer.recordCount();
            return written;
        },
        others);
}

} // namespace zaldora
