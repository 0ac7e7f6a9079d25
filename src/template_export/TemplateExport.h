// The export: turns the stored source lines into template records for Zaldora's template
// import and writes them as the templates file (UTF-8, 13 tab-separated fields per line, LF).
#pragma once

#include "conversion/ExportPlan.h"
#include "csv_input/PiecedLines.h"
#include "csv_input/SourceLines.h"
#include "file_output/FileOutput.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace zaldora {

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
    // Writes the record of one line, which follows the lines of the earlier calls; the
    // memory behind the line's text can be read up to `readableEnd` (its contents do not
    // matter). `separators`: where the separator stands in the line, when known; else it is
    // sought. False once `out` has refused a write.
    bool writeLine(std::string_view line, const char* readableEnd,
                   const std::optional<std::span<const std::uint32_t>>& separators = {});
    // Makes line `row` (the line about to be handed over) the start row: the records not yet
    // handed to `out` are dropped, and only the lines from it on yield records (from the line
    // after it where it is the heading). True when records had reached `out` already, which
    // the caller must then empty.
    bool restartAt(std::size_t row);
    // Hands on the records still buffered; false when `out` refused a write.
    bool finish();
    // The number of records written so far.
    std::size_t recordCount() const { return m_records; }

private:
    std::string_view account() const;

    ExportPlan m_plan; // a copy: a later heading line moves its start row
    std::unique_ptr<BufferedSink> m_sink;
    std::vector<std::string_view> m_fields;
    std::string m_amount;        // a converted amount of the record being written
    std::string m_paddedAccount; // the account name as written and blanks after it
    std::size_t m_accountSize = 0;
    std::size_t m_nextRow = 0;   // the source line index of the next line handed over
    std::size_t m_records = 0;
};

// Writes one record per line after the start row, except the lines whose BIC field is
// exactly "00000000", those that contain the (non-empty) ignore text, and those whose
// mapped fields are all empty or blank. The records go out
// through one bounded buffer; nothing else of the lines is copied. False when `out` refused
// a write. The number of records written goes to `recordCount` where one is given.
bool writeTemplateRecords(const ExportPlan& plan, const SourceLines& lines, QIODevice& out,
                          std::size_t* recordCount = nullptr);

// Writes the templates file at `path`: a regular file appears complete or not at all, and a
// file already at that place stays as it was on any failure; a device, a pipe or the name of
// an open descriptor (/dev/stdout) is written in place. Returns the empty text
// when the file was written, otherwise a German message naming the path and the reason.
// The number of records written goes to `recordCount` where one is given.
// `others`: what becomes of a name that is not a regular file's (FileOutput.h).
QString saveTemplatesFile(const ExportPlan& plan, const SourceLines& lines, const QString& path,
                          std::size_t* recordCount = nullptr,
                          OtherTargets others = OtherTargets::WriteInPlace);

// The same for lines kept in pieces.
QString saveTemplatesFile(const ExportPlan& plan, const PiecedLines& lines, const QString& path,
                          std::size_t* recordCount = nullptr,
                          OtherTargets others = OtherTargets::WriteInPlace);

// The same with the records written into the opened file by `write`; when it returns false,
// the file is dropped and the message tells of a failed write.
QString saveTemplatesFile(const QString& path, const std::function<bool(QIODevice& out)>& write,
                          OtherTargets others = OtherTargets::WriteInPlace);

// The German message when `output` is the very file `source` (also through a link or under
// another name), which writing would destroy; the empty text otherwise.
QString checkOutputIsNotSource(const QString& output, const QString& source);

} // namespace zaldora
