/*
 * Checks the records of a source and turns the result into texts: a count of templates with
 * errors, up to three examples, and the heading's findings. It is used for the question before a
 * save and for the summary on standard error. Lines kept whole go through checkLines, where one
 * RecordFindings walks every chunk in order and its callback collects the first errors. A source
 * read once goes through StreamedChecks instead. Each line is passed to take, in file order, and
 * finish then builds the same CheckOutcome from what was gathered.
 */
#include "record_checks/CheckOutcome.h"

#include <QStringList>

namespace zaldora::checks {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A long value is cut in the message; the preview and --pruefen show it whole.
QString shortened(const std::string& value)
{
    constexpr qsizetype longest = 40;
    QString text = QString::fromStdString(value);
    // With 50 characters the text becomes the first 39 plus an ellipsis: 40 characters in all.
    if (text.size() > longest)
        text = text.left(longest - 1) + QChar(0x2026);
    return text;
}

// The start of a value kept for a message, which shows at most 40 characters of it: a value
// of a line of many megabytes is not copied whole.
std::string keptPart(std::string_view value)
{
    constexpr std::size_t kept = 256;
    if (value.size() <= kept)
        return std::string(value);
    std::size_t end = kept;
    // Never half a character: step back over UTF-8 continuation bytes.
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        --end;
    return std::string(value.substr(0, end)) + "\u2026";
}

void noteErrors(const RecordFindings& findings, std::size_t row, std::vector<ErrorExample>& into)
{
    for (const Finding& finding : findings.findings()) {
        if (into.size() >= CheckOutcome::examples)
            return;
        // The value is read from the record just looked at, so this must run before the next row
        // is walked; row + 1 makes the line number count from 1.
        if (finding.severity() == Severity::Error)
            into.push_back({row + 1, finding.field,
                            keptPart(findings.values()[indexOf(finding.field)]),
                            finding.reason()});
    }
}

QStringList headingErrors(const CheckOutcome& outcome)
{
    QStringList texts;
    // Only heading findings of severity Error go into the save question; others are left to the
    // heading explanation.
    for (const HeadingFinding& finding : outcome.heading) {
        if (finding.severity == Severity::Error)
            texts.append(finding.text);
    }
    return texts;
}

} // namespace

QString describeError(const ErrorExample& error)
{
    return QStringLiteral("Zeile %1, %2 „%3“: %4")
        .arg(error.line)
        .arg(fromView(fieldName(error.field)), shortened(error.value),
             QString::fromStdString(error.reason));
}

QString errorCountSentence(const CheckSummary& records)
{
    // Callers test for an empty text to tell whether any template has an error.
    if (records.withErrors == 0)
        return {};
    return QStringLiteral("%1 von %2 %3 Fehler")
        .arg(records.withErrors)
        .arg(templateCount(records.records))
        .arg(records.withErrors == 1 ? QStringLiteral("hat") : QStringLiteral("haben"));
}

QString saveQuestion(const CheckOutcome& outcome)
{
    // Heading errors come first, and each part becomes its own paragraph through the blank-line
    // join.
    QStringList parts = headingErrors(outcome);
    if (const QString count = errorCountSentence(outcome.tally.records); !count.isEmpty()) {
        QString sentence = count;
        // Only the first example goes into the question; errorSummary lists all kept examples.
        if (!outcome.firstErrors.empty())
            sentence += QStringLiteral(" (z. B. ") + describeError(outcome.firstErrors.front())
                        + QLatin1Char(')');
        parts.append(sentence + QLatin1Char('.'));
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString errorSummary(const CheckOutcome& outcome)
{
    const QString count = errorCountSentence(outcome.tally.records);
    // Heading errors alone give no summary here, because only record errors produce the count
    // line.
    if (count.isEmpty())
        return {};
    QStringList lines{count + QLatin1Char(':')};
    for (const ErrorExample& error : outcome.firstErrors)
        lines.append(QStringLiteral("  ") + describeError(error));
    lines.append(QStringLiteral("--pruefen zeigt alle."));
    return lines.join(QLatin1Char('\n'));
}

namespace {

// The checks of the lines `walkAll` hands to a RecordFindings, chunk by chunk.
template <class WalkAll>
CheckOutcome checkedLines(const ExportPlan& plan, const HeadingReport& heading,
                          const QString& typedMarker, const WalkAll& walkAll)
{
    CheckOutcome outcome;
    RecordFindings findings(plan);
    // Called by walk for each row with findings, appending until CheckOutcome::examples errors are
    // kept.
    const auto onFindings = [&](std::size_t row) {
        noteErrors(findings, row, outcome.firstErrors);
    };
    walkAll([&](const SourceLines& chunk) { findings.walk(chunk, onFindings); });
    outcome.tally = findings.tally();
    outcome.heading = headingFindings(heading, typedMarker);
    outcome.headingLine = headingExplanation(heading, typedMarker);
    return outcome;
}

} // namespace

CheckOutcome checkLines(const ExportPlan& plan, const SourceLines& lines,
                        const HeadingReport& heading, const QString& typedMarker)
{
    // A single SourceLines is walked as one chunk.
    return checkedLines(plan, heading, typedMarker, [&](const auto& walk) { walk(lines); });
}

CheckOutcome checkLines(const ExportPlan& plan, const PiecedLines& lines,
                        const HeadingReport& heading, const QString& typedMarker)
{
    return checkedLines(plan, heading, typedMarker, [&](const auto& walk) {
        // The pieces are walked in order through the same findings, so the tally covers all of
        // them.
        for (const SourceLines& piece : lines.pieces())
            walk(piece);
    });
}

StreamedChecks::StreamedChecks(const ConversionSettings& settings, std::string_view separator)
    : m_typedMarker(settings.startMarker),
      m_heading(textInStoredLines(settings.startMarker, settings, separator),
                std::string(separator), settings.noHeading),
      m_findings(uncheckedPlan(settings, 0, separator))
{
}

void StreamedChecks::take(std::string_view line)
{
    // Rows count from 0 in the order take is called.
    const std::size_t row = m_row++;
    const std::size_t markersBefore = m_heading.report().markerLines;
    m_heading.look(line);
    // The first line is the heading until a line with the marker comes, which then is.
    if (row == 0 || m_heading.report().markerLines > markersBefore) {
        m_findings.restartAfter(row, m_heading.report().headingFields);
        m_firstErrors.clear();
    }
    const LineRole role = m_findings.look(row, line);
    m_findings.count(role);
    // Only record lines can add examples, and only while fewer than three are kept.
    if (role == LineRole::Record && m_firstErrors.size() < CheckOutcome::examples)
        noteErrors(m_findings, row, m_firstErrors);
}

CheckOutcome StreamedChecks::finish()
{
    // Reads the gathered state without resetting it; the marker typed by the user is passed on so
    // the heading texts can name it.
    CheckOutcome outcome;
    outcome.tally = m_findings.tally();
    outcome.firstErrors = m_firstErrors;
    outcome.heading = headingFindings(m_heading.report(), m_typedMarker);
    outcome.headingLine = headingExplanation(m_heading.report(), m_typedMarker);
    return outcome;
}

} // namespace zaldora::checks
