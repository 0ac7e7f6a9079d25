#include "record_checks/RecordFindings.h"

#include <algorithm>

namespace zaldora::checks {

void RecordTally::add(LineRole role, std::span<const Finding> findingsOfARecord) noexcept
{
    switch (role) {
    case LineRole::Record:
        records.add(findingsOfARecord);
        break;
    case LineRole::Ignored:
    case LineRole::NoBic:
    case LineRole::Empty:
        ++skippedLines;
        break;
    case LineRole::BeforeHeading:
    case LineRole::Heading:
        break;
    }
}

QString summarySentence(const RecordTally& tally)
{
    return QStringLiteral("%1 Vorlagen, davon %2 mit Fehlern, %3 mit Hinweisen; "
                          "%4 Zeilen übersprungen")
        .arg(tally.records.records)
        .arg(tally.records.withErrors)
        .arg(tally.records.withHints)
        .arg(tally.skippedLines);
}

RecordFindings::RecordFindings(ExportPlan plan)
    : m_plan(std::move(plan)), m_mapped(mappedFields(m_plan.columns))
{
    m_scratch.resize(fieldsNeeded(m_plan));
}

LineRole RecordFindings::look(std::size_t row, std::string_view line)
{
    m_findings.clear();
    const LineRole role = roleOfLine(m_plan, row, line, m_scratch, m_values);
    if (role != LineRole::Record)
        return role;
    toWrittenValues(m_plan, m_values, m_amount);
    // The writer turns a tab inside a field into a blank, so that a record keeps 13 fields.
    for (std::size_t i = 0; i < fieldCount; ++i) {
        std::string_view& value = m_values[i];
        if (value.find('\t') == std::string_view::npos)
            continue;
        m_blanked[i].assign(value);
        std::replace(m_blanked[i].begin(), m_blanked[i].end(), '\t', ' ');
        value = m_blanked[i];
    }
    checkRecord(m_values, m_mapped, m_findings);
    return role;
}

void RecordFindings::walk(const SourceLines& lines,
                          const std::function<void(std::size_t row)>& onFindings)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t row = m_nextRow + i;
        const LineRole role = look(row, lines[i]);
        m_tally.add(role, m_findings);
        if (!m_findings.empty() && onFindings)
            onFindings(row);
    }
    m_nextRow += lines.size();
}

} // namespace zaldora::checks
