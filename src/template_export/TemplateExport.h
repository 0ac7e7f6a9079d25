// The export: turns the stored source lines into template records for Zaldora's template
// import and writes them as the templates file (UTF-8, 13 tab-separated fields per line, LF).
#pragma once

#include "csv_input/SourceLines.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QIODevice;

namespace zaldora {

// Fields 2 to 13 of a record are taken from the source line by a column number each.
inline constexpr std::size_t mappedFieldCount = 12;

// Index of the BIC or bank code among the mapped fields (record field 5).
inline constexpr std::size_t bicField = 3;

// The names of the mapped fields in check order, as the messages name them.
inline constexpr std::array<std::string_view, mappedFieldCount> mappedFieldNames = {
    "Vorlage",       "Klient",           "IBAN",
    "BIC",           "Betreff",          "Betrag",
    "Typ",           "End2End-ID",       "Mandats-Referenz",
    "Mandats-Datum", "Lastschriftfolge", "Creditor-ID"};

// What the form gives the export, as typed; all texts UTF-8.
struct ExportForm {
    // The texts of the twelve mapping fields, in record order (Vorlage first).
    std::array<std::string, mappedFieldCount> columnTexts;
    std::string startMarker; // "Datenanfang:"
    std::string ignoreText;  // "Ignorieren:"
    std::string accountName; // the order account, record field 1
};

// An export whose column numbers passed their checks: everything the writer needs.
struct ExportPlan {
    std::array<std::int64_t, mappedFieldCount> columns{}; // 0: not mapped
    std::size_t startRow = 0; // the heading line; only the lines after it yield records
    std::string separator;
    std::string ignoreText;
    std::string accountName; // as written: a tab or a line end in it is a blank
};

struct PreparedExport {
    ExportPlan plan;
    QString error; // the message of the first failed column check; empty when all passed
};

// The start row: the last line that contains the marker, 0 when none does. An empty marker
// is found in no line. Letter case counts, as in the loader's search for the separator.
std::size_t findStartRow(const SourceLines& lines, std::string_view marker);

// The index of the last of these lines that contains the marker; none for an empty marker.
std::optional<std::size_t> lastLineContaining(const SourceLines& lines, std::string_view marker);

// The column checks in record order; the message of the first column number that is larger
// than `columnCount` or negative, the empty text when every number passes.
QString checkColumns(const std::array<std::int64_t, mappedFieldCount>& columns,
                     std::int64_t columnCount);

// Reads the column numbers from the form, checks them and finds the start row.
PreparedExport prepareExport(const SourceLines& lines, std::string_view separator,
                             std::int64_t columnCount, const ExportForm& form);

// The same for lines that are not kept, with the start row found while they were read.
PreparedExport prepareExport(std::size_t startRow, std::string_view separator,
                             std::int64_t columnCount, const ExportForm& form);

// Finds the start row in source lines handed over in chunks, in file order.
class StartRowSearch {
public:
    explicit StartRowSearch(std::string marker) : m_marker(std::move(marker)) {}
    void look(const SourceLines& lines)
    {
        if (const auto at = lastLineContaining(lines, m_marker))
            m_startRow = m_seen + *at;
        m_seen += lines.size();
    }
    std::size_t startRow() const noexcept { return m_startRow; }

private:
    std::string m_marker;
    std::size_t m_seen = 0;
    std::size_t m_startRow = 0;
};

class BufferedSink;

// Writes the records of source lines handed over in chunks, in file order, as
// writeTemplateRecords does for the lines all at once.
class RecordWriter {
public:
    RecordWriter(const ExportPlan& plan, QIODevice& out);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Writes the records of these lines, which follow those of the earlier calls in the
    // source. False once `out` has refused a write.
    bool write(const SourceLines& lines);
    // Hands on the records still buffered; false when `out` refused a write.
    bool finish();

private:
    const ExportPlan& m_plan;
    std::unique_ptr<BufferedSink> m_sink;
    std::vector<std::string_view> m_fields;
    std::size_t m_nextRow = 0; // the source line index of the next line handed over
};

// Writes one record per line after the start row, except the lines whose BIC field is
// exactly "00000000", those that contain the (non-empty) ignore text, and those whose
// mapped fields are all empty or blank. The records go out
// through one bounded buffer; nothing else of the lines is copied. False when `out` refused
// a write.
bool writeTemplateRecords(const ExportPlan& plan, const SourceLines& lines, QIODevice& out);

// Writes the templates file at `path` atomically: the file appears complete or not at all,
// and a file already at that place stays as it was on any failure. Returns the empty text
// when the file was written, otherwise a German message naming the path and the reason.
QString saveTemplatesFile(const ExportPlan& plan, const SourceLines& lines, const QString& path);

// The same with the records written into the opened file by `write`; when it returns false,
// the file is dropped and the message tells of a failed write.
QString saveTemplatesFile(const QString& path, const std::function<bool(QIODevice& out)>& write);

} // namespace zaldora
