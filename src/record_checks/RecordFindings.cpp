#include "record_checks/RecordFindings.h"

#include "text/TextRules.h"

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

void checkAsWritten(const RecordValues& read, MappedFields mapped, RecordValues& written,
                    std::array<std::string, fieldCount>& storage, std::vector<Finding>& findings)
{
    MappedFields withControls;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::string_view value = read[i];
        written[i] = value;
        const char* const end = value.data() + value.size();
        if (value.empty() || text::firstControlCandidate(value.data(), end) == end)
            continue;
        withControls[i] = text::holdsControlCharacter(value);
        std::string& blanked = storage[i];
        blanked.assign(value);
        blanked.resize(text::blankControlCharacters(blanked.data(), blanked.size()));
        written[i] = blanked;
    }
    checkRecord(written, mapped, findings);
    if (withControls.none())
        return;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (withControls[i])
            findings.push_back({fieldTable[i].field, Problem::ControlCharacters});
    }
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return indexOf(a.field) < indexOf(b.field);
    });
}

LineRole RecordFindings::look(std::size_t row, std::string_view line)
{
    m_findings.clear();
    const LineRole role = roleOfLine(m_plan, row, line, m_scratch, m_read);
    if (role != LineRole::Record)
        return role;
    toWrittenValues(m_plan, m_read, m_amount);
    checkAsWritten(m_read, m_mapped, m_values, m_blanked, m_findings);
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
