#include "cli/CheckRun.h"

#include "cli/Conversion.h"
#include "cli/ProgressLine.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ReadingHints.h"
#include "record_checks/HeadingFindings.h"
#include "record_checks/RecordFindings.h"
#include "session/ConversionSession.h"
#include "text/TextRules.h"

#include <QFileInfo>

#include <cstdio>
#include <string>

namespace zaldora::cli {

namespace {

// The finding lines of the records looked at, collected per chunk of lines so that standard
// output gets large writes, and the progress line on standard error is cleared only then.
class FindingLines {
public:
    explicit FindingLines(ProgressLine& progress) : m_progress(progress) {}

    // The findings of the record that `findings` holds now, from source line `row`.
    void add(const checks::RecordFindings& findings, std::size_t row)
    {
        const std::string lineNumber = std::to_string(row + 1);
        for (const checks::Finding& finding : findings.findings()) {
            m_text.append(lineNumber).append("\t");
            m_text.append(fieldName(finding.field)).append("\t");
            // As written, but a control character shown as an escape: the value tells what is
            // there, and the user's terminal does not act on it.
            m_text.append(text::escapedControlCharacters(
                              findings.readValues()[indexOf(finding.field)]))
                .append("\t");
            m_text.append(finding.reason()).append("\n");
        }
    }

    // A fault of the source itself at its line `line` (from 1): no field, no value.
    void addSourceFault(std::uint64_t line, const QString& reason)
    {
        m_text.append(std::to_string(line)).append("\t\t\t");
        m_text.append(reason.toStdString()).append("\n");
    }

    // The findings about the heading line, before those of the records, in the same form:
    // the heading's line, "Datenanfang", the text typed, the finding.
    void add(const std::vector<checks::HeadingFinding>& findings, const HeadingReport& heading,
             const QString& typedMarker)
    {
        for (const checks::HeadingFinding& finding : findings) {
            m_text.append(std::to_string(heading.startRow + 1)).append("\tDatenanfang\t");
            m_text.append(typedMarker.toStdString()).append("\t");
            m_text.append(finding.text.toStdString()).append("\n");
        }
    }

    // Hands the collected lines to standard output; false once it refused them.
    bool flush()
    {
        if (!m_text.empty()) {
            m_progress.clear();
            m_ok = std::fwrite(m_text.data(), 1, m_text.size(), stdout) == m_text.size() && m_ok;
            m_text.clear();
        }
        return m_ok;
    }

    // Writes the summary after the findings; false when standard output refused a line.
    bool finish(const checks::RecordTally& tally)
    {
        m_text.append(checks::summarySentence(tally).toStdString()).append("\n");
        return flush() && std::fflush(stdout) == 0;
    }

private:
    ProgressLine& m_progress;
    std::string m_text;
    bool m_ok = true;
};

} // namespace

int checkRecords(const Request& request, ProgressLine& progress)
{
    ConversionSettings settings;
    QString sourcePath;
    if (const std::optional<int> failed = startRun(request, progress, settings, sourcePath))
        return *failed;
    const QString readingStep =
        QFileInfo(request.source).fileName() + QStringLiteral(" wird geprüft … ");
    const LoadProgress reading = [&](std::uint64_t done, std::uint64_t total) {
        if (total > 0)
            progress.show(readingStep + QString::number(done * 100 / total) + QStringLiteral(" %"));
        return true;
    };

    FindingLines out(progress);
    ConversionSession::CheckTakers takers;
    // Which line is the heading and why goes to standard error; its findings go with those
    // of the records.
    takers.onHeading = [&](const HeadingReport& heading) {
        report(progress, checks::headingExplanation(heading, settings.startMarker));
        out.add(checks::headingFindings(heading, settings.startMarker), heading,
                settings.startMarker);
    };
    takers.onFindings = [&out](const checks::RecordFindings& findings, std::size_t row) {
        out.add(findings, row);
    };
    takers.flush = [&out] { return out.flush(); };
    ConversionSession session;
    const Outcome outcome = session.check(sourcePath, settings, takers, reading);
    if (!outcome.done() && outcome.status != Status::RecordsWithErrors) {
        report(progress, outcome.message);
        return exitCodeOf(outcome.status);
    }
    if (const std::uint64_t line = session.unclosedQuoteLine(); line != 0)
        out.addSourceFault(line, unclosedQuoteReason(line));
    if (!out.finish(session.checkedTally())) {
        report(progress, QStringLiteral("Die Befunde konnten nicht auf die Standardausgabe "
                                        "geschrieben werden."));
        return NotWritten;
    }
    progress.clear();
    return exitCodeOf(outcome.status);
}

} // namespace zaldora::cli
