// What each source line gives as it will be written: its role and, for a record, the texts
// written and their findings. The preview window and the converter's check run both look at
// lines through here, so they show what the writer writes and find the same.
#pragma once

#include "csv_input/PiecedLines.h"
#include "csv_input/SourceLines.h"
#include "record_checks/RecordChecks.h"
#include "template_export/TemplateRecord.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// "1 Vorlage", "12 Vorlagen".
QString templateCount(std::size_t count);

// The summary of a check for the user: "n Vorlagen, davon m mit Fehlern, k mit Hinweisen;
// j Zeilen übersprungen", in the singular where a count is 1.
QString summarySentence(const RecordTally& tally);

// The findings of a record as it is written: `read` holds its twelve values as read (the
// amount converted where the plan asks); `written` gets them as the writer writes them, a tab
// or a control character as one blank (kept in `storage` where one changed). The checks run
// on the written values, and a field that held a control character gets a hint as well.
// `findings` is cleared first and holds them in field order.
void checkAsWritten(const RecordValues& read, MappedFields mapped, RecordValues& written,
                    std::array<std::string, fieldCount>& storage, std::vector<Finding>& findings);

// The templates of a file looked at in file order, to tell one that repeats an earlier one:
// the same IBAN, amount and subject, the same mandate (reference and creditor ID) or the same
// End2End-ID. The keys are kept as 64-bit hashes, so that a file of millions of templates
// costs 16 bytes a key; two different templates pass for one only with odds of about one
// in 10^10 for a million of them. A value of over a megabyte (reported too long) enters its
// key by its length and its first and last 64 KiB.
class RepeatIndex {
public:
    // The next source line (0-based) the index expects to be told of.
    std::size_t nextRow() const noexcept { return m_nextRow; }
    // Line `row`, which must be nextRow(), gives no template.
    void pass(std::size_t row) noexcept { m_nextRow = row + 1; }
    // Line `row`, which must be nextRow(), gives the template of these written values; the
    // finding when it repeats an earlier one.
    std::optional<Finding> note(std::size_t row, const RecordValues& values);
    // The finding noted for a line before nextRow(), if it repeats an earlier one.
    std::optional<Finding> noted(std::size_t row) const;
    // Forgets every template: a later heading line makes those before it no templates.
    void clear();

private:
    struct Slot {
        std::uint64_t key = 0;
        std::size_t line = 0; // counted from 1; 0: the slot is free
    };
    // The line of the first template with this key, after noting `line` for it when new.
    std::size_t firstWith(std::uint64_t key, std::size_t line);

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
    std::vector<std::pair<std::size_t, Finding>> m_repeats; // by row, in file order
    std::size_t m_nextRow = 0;
};

class RecordFindings {
public:
    explicit RecordFindings(ExportPlan plan);
    // Shares the repeats found with another looker over the same lines and plan, so that
    // lines looked at again out of order (a view's rows) still name what they repeat.
    RecordFindings(ExportPlan plan, std::shared_ptr<RepeatIndex> repeats);

    const ExportPlan& plan() const noexcept { return m_plan; }

    // Looks at source line `row` (0-based). For a Record, values() then holds the twelve
    // texts as the writer writes them (amount converted where the plan asks, a tab or a
    // control character as a blank), readValues() the same before the blanks, and
    // findings() their findings, until the next call. Whether a template repeats an earlier
    // one is known when the lines are looked at in file order from the first, and for any
    // line looked at before.
    LineRole look(std::size_t row, std::string_view line);
    // The same for a line of lines kept whole, looking at the lines before it first where
    // that is needed to tell a repeat.
    LineRole look(const SourceLines& lines, std::size_t row);
    LineRole look(const PiecedLines& lines, std::size_t row);
    const std::shared_ptr<RepeatIndex>& repeats() const noexcept { return m_repeats; }
    // Makes line `row`, with `headingFields` fields, the heading: the templates looked at
    // before are forgotten, as a later heading line drops them from the export.
    void restartAfter(std::size_t row, std::size_t headingFields);
    // Counts a line looked at into tally(), as walk() does.
    void count(LineRole role) noexcept { m_tally.add(role, m_findings); }
    const RecordValues& values() const noexcept { return m_values; }
    const RecordValues& readValues() const noexcept { return m_read; }
    std::span<const Finding> findings() const noexcept { return m_findings; }

    // Looks at lines handed over in chunks, in file order from the first line, and counts
    // them into tally(). `onFindings` is told the row of each record with findings, while
    // values() and findings() hold them.
    void walk(const SourceLines& lines, const std::function<void(std::size_t row)>& onFindings);
    const RecordTally& tally() const noexcept { return m_tally; }

private:
    template <class Lines>
    LineRole lookAfterTheLinesBefore(const Lines& lines, std::size_t row);
    LineRole written(std::size_t row, std::string_view line);
    void lineChecks(std::size_t row);

    ExportPlan m_plan;
    MappedFields m_mapped;
    std::optional<Field> m_lastColumnField; // the field of the highest column
    std::shared_ptr<RepeatIndex> m_repeats;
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
