// What each source line gives as it will be written: its role and, for a record, the texts
// written and their findings. The preview window and the converter's check run both look at
// lines through here, so they show what the writer writes and find the same.
#pragma once

#include "csv_input/SourceLines.h"
#include "record_checks/RecordChecks.h"
#include "template_export/TemplateRecord.h"

#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora::checks {

// The counts a check of many lines ends with.
struct RecordTally {
    CheckSummary records;
    // Lines after the heading that give no template (Ignorieren, BIC 00000000, nothing in
    // the mapped columns): the lines a user may miss among the templates.
    std::size_t skippedLines = 0;

    void add(LineRole role, std::span<const Finding> findingsOfARecord) noexcept;
    friend bool operator==(const RecordTally&, const RecordTally&) = default;
};

// The summary of a check for the user: "n Vorlagen, davon m mit Fehlern, k mit Hinweisen;
// j Zeilen übersprungen".
QString summarySentence(const RecordTally& tally);

// The findings of a record as it is written: `read` holds its twelve values as read (the
// amount converted where the plan asks); `written` gets them as the writer writes them, a tab
// or a control character as one blank (kept in `storage` where one changed). The checks run
// on the written values, and a field that held a control character gets a hint as well.
// `findings` is cleared first and holds them in field order.
void checkAsWritten(const RecordValues& read, MappedFields mapped, RecordValues& written,
                    std::array<std::string, fieldCount>& storage, std::vector<Finding>& findings);

class RecordFindings {
public:
    explicit RecordFindings(ExportPlan plan);

    const ExportPlan& plan() const noexcept { return m_plan; }

    // Looks at source line `row` (0-based). For a Record, values() then holds the twelve
    // texts as the writer writes them (amount converted where the plan asks, a tab or a
    // control character as a blank), readValues() the same before the blanks, and
    // findings() their findings, until the next call.
    LineRole look(std::size_t row, std::string_view line);
    const RecordValues& values() const noexcept { return m_values; }
    const RecordValues& readValues() const noexcept { return m_read; }
    std::span<const Finding> findings() const noexcept { return m_findings; }

    // Looks at lines handed over in chunks, in file order from the first line, and counts
    // them into tally(). `onFindings` is told the row of each record with findings, while
    // values() and findings() hold them.
    void walk(const SourceLines& lines, const std::function<void(std::size_t row)>& onFindings);
    const RecordTally& tally() const noexcept { return m_tally; }

private:
    ExportPlan m_plan;
    MappedFields m_mapped;
    std::vector<std::string_view> m_scratch;
    RecordValues m_read{};
    RecordValues m_values{};
    std::string m_amount;
    std::array<std::string, fieldCount> m_blanked; // values holding a tab or control, as written
    std::vector<Finding> m_findings;
    RecordTally m_tally;
    std::size_t m_nextRow = 0; // the row of the next line walk() is given
};

} // namespace zaldora::checks
