// What the search for the heading line found, told to the user: which line is the heading
// and why, and the findings about it (Datenanfang in no line, in several lines, data before
// the heading). The window, the preview and the converter all say it in these words.
#pragma once

#include "conversion/HeadingSearch.h"
#include "record_checks/RecordChecks.h"

#include <QString>

#include <vector>

namespace zaldora::checks {

struct HeadingFinding {
    Severity severity;
    QString text;
};

// "Überschrift: Zeile 3, die Zeile mit „IBAN“" and the like. `typedMarker`: Datenanfang as
// typed, for the user's eyes.
QString headingExplanation(const HeadingReport& report, const QString& typedMarker);

// The findings about the heading line, worst first.
std::vector<HeadingFinding> headingFindings(const HeadingReport& report,
                                            const QString& typedMarker);

// The explanation and the findings, one a line: for a tooltip or a summary.
QString headingDescription(const HeadingReport& report, const QString& typedMarker);

// Whether any of them is an error.
bool hasHeadingError(const std::vector<HeadingFinding>& findings);

} // namespace zaldora::checks
