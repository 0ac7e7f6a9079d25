// The export of a source read once: records are written while the lines arrive, before the
// heading line and the column count are known; a later heading drops what was written, and
// the column checks run at the end.
#pragma once

#include "conversion/ConversionSettings.h"
#include "csv_input/LineReader.h"
#include "template_export/HeldOutput.h"
#include "template_export/TemplateExport.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QIODevice;

namespace zaldora {

class SinglePassExport {
public:
    // `separator`: the one that divides the lines as read (loadedSeparator()).
    // Into an output that can be rewound: `rewind` empties it when a later heading line
    // drops the records written so far (false when it could not).
    SinglePassExport(const ConversionSettings& settings, std::string_view separator, QIODevice& out,
                     std::function<bool()> rewind);
    // Into an output that cannot be rewound (standard output, a pipe, a device): the records
    // are held back until they are sure to stay, which without a Datenanfang text and
    // without CSV quotes is as soon as the column checks pass, else at the end: a quote
    // left open at the end would have swallowed the records after it.
    SinglePassExport(const ConversionSettings& settings, std::string_view separator,
                     QIODevice& out);
    ~SinglePassExport();
    SinglePassExport(const SinglePassExport&) = delete;
    SinglePassExport& operator=(const SinglePassExport&) = delete;

    // Holds every record back until finish(), which then may drop them: for a run that
    // refuses to write when a template has an error.
    void holdToTheEnd() noexcept { m_holdToEnd = true; }
    // False when the place to hold the records back could not be made.
    bool open();
    // The next line of the source; false once the output has refused a write.
    bool take(const CleanLine& line);
    // After the last line: the column checks with the source's column count. When they pass,
    // the records still buffered or held back are handed on and the message is empty; else it
    // is the message of the first failed check, and nothing more reaches the output (a
    // rewindable one is to be dropped).
    // With `handOn` false the checks run, but nothing more reaches the output.
    QString finish(std::int64_t columnCount, bool handOn = true);
    // Whether the output refused a write (or could not be emptied).
    bool outputFailed() const noexcept { return m_outputFailed; }
    // When the records held back could not be kept in the folder for temporary files: the
    // message naming it and the reason (HeldOutput::heldFailure()); else empty.
    QString heldFailure() const { return m_held ? m_held->heldFailure() : QString(); }

private:
    bool settled(std::int64_t columnCount);

    ExportPlan m_plan;
    SoughtText m_marker;
    bool m_holdToEnd = false;
    std::optional<HeldOutput> m_held;
    RecordWriter m_writer;
    std::function<bool()> m_rewind;
    // A negative column number fails the checks whatever follows: nothing is written then.
    bool m_writes = true;
    bool m_outputFailed = false;
    std::size_t m_row = 0;
    std::int64_t m_checkedCount = -1; // the count the checks last ran with
    bool m_passed = false;
};

} // namespace zaldora
