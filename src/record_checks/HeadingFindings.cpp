/*
 * Turns a HeadingReport into German text for the user: a sentence on which line is the heading (or
 * the first template) and why, plus a list of findings with a severity. headingExplanation picks
 * its sentence from noHeading, whether a Datenanfang was given, and whether it was found in no
 * line, one line or several. headingFindings adds at most one error and two hints, in that order.
 * headingDescription joins both, and hasHeadingError scans the findings for an error. Report rows
 * count from 0 and are shown counted from 1.
 */
#include "record_checks/HeadingFindings.h"

#include <QStringList>

namespace zaldora::checks {

namespace {

// Wraps text in German low-high quotation marks; used around the marker as the user typed it.
QString quoted(const QString& text) { return QStringLiteral("„") + text + QStringLiteral("“"); }

// Source lines counted from 1, "2, 5, 9" and "…" when there are more than listed.
QString lineList(const std::vector<std::size_t>& rows, std::size_t total)
{
    QStringList numbers;
    for (const std::size_t row : rows)
        numbers.append(QString::number(row + 1));
    QString list = numbers.join(QStringLiteral(", "));
    // Only `total` decides the ellipsis: rows {1,4,8} with total 5 give "2, 5, 9 …", and with
    // total 3 just "2, 5, 9".
    if (total > rows.size())
        list += QStringLiteral(" …");
    return list;
}

} // namespace

QString headingExplanation(const HeadingReport& report, const QString& typedMarker)
{
    const QString line = QString::number(report.startRow + 1);
    if (report.noHeading) {
        const QString first = QStringLiteral("Keine Überschriftszeile: die Vorlagen beginnen in Zeile ");
        if (report.marker.empty())
            return first + QStringLiteral("1");
        if (report.markerMissing())
            return QStringLiteral("Datenanfang %1 steht in keiner Zeile; die Vorlagen beginnen "
                                  "in Zeile 1")
                .arg(quoted(typedMarker));
        if (report.markerLines == 1)
            return first + QStringLiteral("%1, der Zeile mit %2 (Datenanfang)")
                               .arg(line, quoted(typedMarker));
        // With several marker lines, startRow is the last of them and markerLines counts them,
        // e.g. "der letzten von 3 Zeilen".
        return first + QStringLiteral("%1, der letzten von %2 Zeilen mit %3 (Datenanfang)")
                           .arg(line)
                           .arg(report.markerLines)
                           .arg(quoted(typedMarker));
    }
    // The same cases as above, phrased for a found line that is the heading rather than the first
    // template.
    if (report.marker.empty())
        return QStringLiteral("Überschrift: Zeile 1 (ohne Datenanfang gilt die erste Zeile)");
    if (report.markerMissing())
        return QStringLiteral("Datenanfang %1 steht in keiner Zeile; als Überschrift gilt Zeile 1")
            .arg(quoted(typedMarker));
    if (report.markerLines == 1)
        return QStringLiteral("Überschrift: Zeile %1, die Zeile mit %2 (Datenanfang)")
            .arg(line, quoted(typedMarker));
    return QStringLiteral("Überschrift: Zeile %1, die letzte von %2 Zeilen mit %3 (Datenanfang)")
        .arg(line)
        .arg(report.markerLines)
        .arg(quoted(typedMarker));
}

std::vector<HeadingFinding> headingFindings(const HeadingReport& report, const QString& typedMarker)
{
    std::vector<HeadingFinding> findings;
    // Without a heading line the line Datenanfang finds is the first template.
    const QString fallback = report.noHeading ? QStringLiteral("die Vorlagen beginnen in Zeile 1")
                                              : QStringLiteral("als Überschrift gilt Zeile 1");
    const QString lastOne = report.noHeading
                                ? QStringLiteral("die Vorlagen beginnen mit der letzten")
                                : QStringLiteral("Überschrift ist die letzte");
    const QString before = report.noHeading ? QStringLiteral("vor der ersten Vorlage")
                                            : QStringLiteral("vor der Überschrift");
    // Pushed before the hints so the only error leads the list, which keeps it worst first.
    if (report.markerMissing()) {
        // Falling back to line 1 without a word would turn a preamble into templates.
        findings.push_back(
            {Severity::Error,
             QStringLiteral("Datenanfang %1 steht in keiner Zeile der Datei; %2. Bitte den Text "
                            "unter Datenanfang prüfen.")
                 .arg(quoted(typedMarker), fallback)});
    }
    // markerRows may list fewer rows than markerLines counts; lineList then ends the list with
    // "…".
    if (report.markerLines > 1) {
        findings.push_back(
            {Severity::Hint,
             QStringLiteral("%1 (Datenanfang) steht in %2 Zeilen (%3); %4, die Zeilen davor "
                            "ergeben keine Vorlage.")
                 .arg(quoted(typedMarker))
                 .arg(report.markerLines)
                 .arg(lineList(report.markerRows, report.markerLines))
                 .arg(lastOne)});
    }
    if (report.dataLikeBefore > 0) {
        const QString rows = lineList(report.dataLikeRows, report.dataLikeBefore);
        findings.push_back(
            {Severity::Hint,
             report.dataLikeBefore == 1
                 ? QStringLiteral("1 Zeile %1 sieht wie Daten aus (Zeile %2) und ergibt keine "
                                  "Vorlage.")
                       .arg(before, rows)
                 : QStringLiteral("%1 Zeilen %2 sehen wie Daten aus (Zeile %3) und ergeben "
                                  "keine Vorlage.")
                       .arg(report.dataLikeBefore)
                       .arg(before, rows)});
    }
    return findings;
}

QString headingDescription(const HeadingReport& report, const QString& typedMarker)
{
    // The explanation always comes first, followed by the findings in their own order, one per
    // line.
    QStringList lines{headingExplanation(report, typedMarker)};
    for (const HeadingFinding& finding : headingFindings(report, typedMarker))
        lines.append(finding.text);
    return lines.join(QLatin1Char('\n'));
}

bool hasHeadingError(const std::vector<HeadingFinding>& findings)
{
    // An empty list yields false.
    for (const HeadingFinding& finding : findings) {
        if (finding.severity == Severity::Error)
            return true;
    }
    return false;
}

} // namespace zaldora::checks
