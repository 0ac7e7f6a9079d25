// The checks of a whole source before it is saved: the counts, the first errors to name, and
// the heading's findings, for the window's question before a save and the converter's
// summary on standard error. A source read once is checked line by line while it is
// converted; lines kept whole are checked at once.
#pragma once

#include "conversion/ConversionSettings.h"
#include "conversion/HeadingSearch.h"
#include "record_checks/HeadingFindings.h"
#include "record_checks/RecordFindings.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora::checks {

// One error, to be named to the user.
struct ErrorExample {
    std::size_t line = 0; // in the source, counted from 1
    Field field = Field::TemplateName;
    std::string value;
    std::string reason;
};

struct CheckOutcome {
    RecordTally tally;
    std::vector<ErrorExample> firstErrors; // at most `examples` of them, in file order
    std::vector<HeadingFinding> heading;
    QString headingLine; // which line is the heading, and why

    static constexpr std::size_t examples = 3;

    bool hasErrors() const { return tally.records.withErrors > 0 || hasHeadingError(heading); }
};

// "Zeile 5, Betrag „-62,3“: Betrag mit Komma; …".
QString describeError(const ErrorExample& error);

// "3 von 12 Vorlagen haben Fehler", "1 von 12 Vorlagen hat Fehler"; empty without errors in
// templates.
QString errorCountSentence(const CheckSummary& records);

// The question before a window's save: "3 von 12 Vorlagen haben Fehler (z. B. Zeile 5, …)."
// and the heading's errors.
QString saveQuestion(const CheckOutcome& outcome);

// The converter's summary on standard error when templates have errors: the count, the
// first errors one a line, and that --pruefen shows all; empty without errors.
QString errorSummary(const CheckOutcome& outcome);

// Checks the lines kept whole by this plan, with the heading as it was found.
CheckOutcome checkLines(const ExportPlan& plan, const SourceLines& lines,
                        const HeadingReport& heading, const QString& typedMarker);
CheckOutcome checkLines(const ExportPlan& plan, const PiecedLines& lines,
                        const HeadingReport& heading, const QString& typedMarker);

// Checks a source read once, a line at a time, while it is converted: a later heading line
// forgets what came before it, as the export does.
class StreamedChecks {
public:
    // `separator`: the one that divides the lines as read (loadedSeparator()).
    StreamedChecks(const ConversionSettings& settings, std::string_view separator);

    void take(std::string_view line);
    // After the last line: the outcome.
    CheckOutcome finish();

private:
    QString m_typedMarker;
    HeadingSearch m_heading;
    RecordFindings m_findings;
    std::vector<ErrorExample> m_firstErrors;
    std::size_t m_row = 0;
};

} // namespace zaldora::checks
