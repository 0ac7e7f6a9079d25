// Which columns of a loaded file fill which template fields, proposed from the heading names
// and, where there is no heading or a field is left open, from the values. A proposal says
// per field why it chose, or why it could not; it never fills a field on a guess.
#pragma once

#include "conversion/Fields.h"
#include "conversion/ReadingHints.h"
#include "csv_input/PiecedLines.h"
#include "csv_input/SourceLines.h"
#include "record_checks/RecordChecks.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora {

// The part of a file a proposal looks at: the heading line's fields and some data rows.
struct ColumnSample {
    std::vector<std::string> heading;           // empty: the file has no heading line
    std::vector<std::vector<std::string>> rows; // data rows split into fields
    std::int64_t columnCount = 0;
};

// The sample of `lines` split at `separator`: the heading at `headingRow` (none: no heading),
// and up to `rowLimit` rows after it (from the first line without a heading). Blank lines and
// lines with far fewer fields than the heading (totals, notes) are left out.
template <class Lines>
ColumnSample sampleColumns(const Lines& lines, std::string_view separator,
                           std::optional<std::size_t> headingRow, std::size_t rowLimit = 400);

enum class ProposalState {
    Chosen,    // the columns below
    Undecided, // several columns fit equally well: none is taken
    NotFound,  // no column fits
};

struct FieldProposal {
    ProposalState state = ProposalState::NotFound;
    std::vector<std::int64_t> columns; // 1-based; empty unless Chosen
    QString heading;                   // the chosen columns' headings, joined by " + "
    QString reason;                    // German: why these columns, or why none
};

struct MappingProposal {
    std::array<FieldProposal, fieldCount> fields;
    // The amount columns hold amounts in the German form (1.234,56, 12,50-), which the
    // templates file wants as 1234.56.
    bool germanAmounts = false;

    const FieldProposal& of(Field field) const { return fields[indexOf(field)]; }
    // The field's text as a user would type it ("9", "8+9"); empty unless Chosen.
    QString typed(Field field) const;
};

MappingProposal proposeMapping(const ColumnSample& sample);

// One line per field for the converter's standard error and the dialog's tooltips, e.g.
// "IBAN: Spalte 3 („IBAN Zahlungsbeteiligter“) – Überschrift" or
// "Betrag: nicht entschieden – Spalte 4 („Belastung“) oder Spalte 6 („Saldo“)".
QString describeFieldProposal(Field field, const FieldProposal& proposal);

// Whether the values of these columns are mostly amounts in the German form.
bool holdsGermanAmounts(const ColumnSample& sample, const std::vector<std::int64_t>& columns);

// The question after a load whose amount columns hold German amounts while amount conversion
// is off: "Die Beträge in Spalte 9 haben die Form 1.234,56; Zaldora erwartet 1234.56.
// Beträge umwandeln?"
HintQuestion amountQuestion(const std::vector<std::int64_t>& columns);

// What a finding's tooltip adds as the way to fix it: for an amount with a decimal comma
// while amount conversion is off, the option that converts it; else nothing.
QString remedyFor(checks::Problem problem, bool convertingAmounts);

} // namespace zaldora
