/*
 * Feeds the source lines one at a time into a RecordWriter, so records are written before the
 * heading and the column count are known. A line holding the Datenanfang text restarts the writer
 * at that row and, when records had already left its buffer, calls the rewind to empty the output.
 * Into a HeldOutput, records stay held until the column checks pass for the count seen so far, or
 * until finish() when holding to the end. finish() runs the checks once more and only then hands
 * on what is buffered or held.
 */
#include "template_export/SinglePassExport.h"

#include "text/TextRules.h"

#include <algorithm>

namespace zaldora {

namespace {

bool anyNegative(const ExportPlan& plan)
{
    return std::any_of(plan.columns.begin(), plan.columns.end(),
                       [](std::int64_t column) { return column < 0; });
}

} // namespace

SinglePassExport::SinglePassExport(const ConversionSettings& settings, std::string_view separator,
                                   QIODevice& out, std::function<bool()> rewind)
    : m_plan(uncheckedPlan(settings, 0, separator)),
      m_marker(textInStoredLines(settings.startMarker, settings, separator)), m_writer(m_plan, out),
      m_rewind(std::move(rewind)), m_writes(!anyNegative(m_plan))
{
}

// m_held is declared before m_writer, so it exists when the writer binds to it; the rewind drops
// what it holds.
SinglePassExport::SinglePassExport(const ConversionSettings& settings, std::string_view separator,
                                   QIODevice& out)
    : m_plan(uncheckedPlan(settings, 0, separator)),
      m_marker(textInStoredLines(settings.startMarker, settings, separator)),
      m_holdToEnd(!m_marker.empty() || settings.csvQuotes), m_held(std::in_place, out), m_writer(m_plan, *m_held),
      m_rewind([this] { return m_held->drop(); }), m_writes(!anyNegative(m_plan))
{
}

SinglePassExport::~SinglePassExport() = default;

bool SinglePassExport::open() { return !m_held || m_held->openHeld(); }

bool SinglePassExport::take(const CleanLine& line)
{
    const std::size_t row = m_row++;
    // The last line that holds the Datenanfang text is the heading (or, without a heading
    // line, the first record): what came before it yields no record.
    if (!m_marker.empty() && m_marker.foundIn(line.text)) {
        // Rewinding is needed only when bytes had left the writer's buffer; a failed rewind stops
        // everything.
        if (m_writer.restartAt(row) && !m_rewind())
            m_outputFailed = true;
        if (m_outputFailed)
            return false;
    }
    if (m_writes
        && !m_writer.writeLine(line.text, line.readableEnd,
                               line.separatorsFound ? std::optional(line.separators)
                                                    : std::nullopt))
        m_outputFailed = true;
    if (m_held && !m_held->released() && settled(line.columnCount) && !m_held->release())
        m_outputFailed = true;
    return !m_outputFailed;
}

bool SinglePassExport::settled(std::int64_t columnCount)
{
    if (m_holdToEnd)
        return false;
    // The checks run again only when the count has grown.
    if (columnCount != m_checkedCount) {
        m_checkedCount = columnCount;
        m_passed = checkColumns(m_plan, columnCount).isEmpty();
    }
    return m_passed;
}

QString SinglePassExport::finish(std::int64_t columnCount, bool handOn)
{
    QString failed = checkColumns(m_plan, columnCount);
    if (!failed.isEmpty() || !handOn)
        return failed;
    // The writer flushes first, so its last records are in the held file before release copies
    // them.
    if (!m_writer.finish() || (m_held && !m_held->release()))
        m_outputFailed = true;
    return failed;
}

} // namespace zaldora
