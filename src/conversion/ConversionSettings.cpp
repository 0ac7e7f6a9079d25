/*
 * Builds the plan the record writer works by from a ConversionSettings value, and makes the
 * account and column checks. prepareExport first builds the plan from the parsed field sources
 * with uncheckedPlan, then checks its columns against the loaded column count. The overloads that
 * take lines first look for the heading, in one block with findHeading or chunk by chunk with
 * HeadingSearch, and put its start row and field count into the plan. textInStoredLines turns a
 * typed marker or ignore text into the form the stored lines take, so searches match lines loaded
 * with CSV quotes.
 */
#include "conversion/ConversionSettings.h"

#include "conversion/FieldSource.h"
#include "text/TextRules.h"

#include <algorithm>

namespace zaldora {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The account name stands in every record as one field of one line: a tab or a line end in
// it (a script may answer with several lines) goes out as one blank.
std::string asOneField(std::string text)
{
    // Each tab, CR or LF becomes one blank; "A\tB\r\n" gives "A B  ".
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

} // namespace

SoughtText textInStoredLines(const QString& typed, const ConversionSettings& settings,
                             std::string_view loaded)
{
    std::string text = typed.toStdString();
    const std::string separator = settings.readingSpec().separator();
    // Only a load whose lines are split by the single csvFieldSeparator byte, together with a
    // non-empty typed separator, rewrites anything; otherwise the typed text alone is sought.
    if (loaded != std::string_view(&csvFieldSeparator, 1) || separator.empty())
        return text;
    std::string sought;
    sought.reserve(text.size());
    // Scans from left to right, replacing each whole occurrence of the separator by
    // csvFieldSeparator and skipping past it. With separator "||", "a||b" becomes "a", the byte,
    // "b".
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, separator.size(), separator) == 0) {
            sought += csvFieldSeparator;
            at += separator.size();
        } else {
            sought += text[at++];
        }
    }
    // Both forms are kept: the rewritten text and the text as typed.
    return SoughtText(std::move(sought), std::move(text));
}

QString checkAccount(const QString& account)
{
    // The account list shows "Unbekannt" while no account is known; Zaldora cannot import
    // records without one.
    if (account.isEmpty()
        || text::equalsIgnoringCase(account.toStdString(), std::string_view("Unbekannt")))
        return QStringLiteral("Es muss ein Auftragskonto eingestellt werden");
    return {};
}

QString missingSourceMessage(const QString& fullPath)
{
    return QStringLiteral("Datei ") + fullPath + QStringLiteral(" ist nicht vorhanden");
}

std::array<std::int64_t, fieldCount> columnNumbers(const ConversionSettings& settings)
{
    std::array<std::int64_t, fieldCount> columns{};
    for (std::size_t i = 0; i < fieldCount; ++i)
        columns[i] = parseFieldSource(settings.columns[i]).firstColumn();
    return columns;
}

QString checkColumns(const std::array<std::int64_t, fieldCount>& columns, std::int64_t columnCount)
{
    // The first failing field in record order decides the message, and within a field "too large"
    // is tested before "negative". Example: columnCount 5 and columns {3, 7, -1} give the "zu
    // groß" message for the second field.
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const QString name = fromView(fieldTable[i].messageName);
        if (columns[i] > columnCount)
            return QStringLiteral("Eintrag in %1 zu groß, so viele Spalten gibt es nicht")
                .arg(name);
        if (columns[i] < 0)
            return QStringLiteral("Eintrag in %1 ist negativ, so eine Spalte gibt es nicht")
                .arg(name);
    }
    return {};
}

QString checkColumns(const ExportPlan& plan, std::int64_t columnCount)
{
    // Each field is checked by its largest column when that is too large, else by its first,
    // so that the messages and their order stay those of plain column numbers.
    std::array<std::int64_t, fieldCount> checked = plan.columns;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        // Only an extra column above columnCount replaces the checked number. Example: first
        // column 8, extra {9}, columnCount 8: checked becomes 9, which is reported as too large.
        for (const std::int64_t column : plan.moreColumns[i]) {
            if (column > columnCount)
                checked[i] = std::max(checked[i], column);
        }
    }
    return checkColumns(checked, columnCount);
}

std::optional<std::size_t> lastLineContaining(const SourceLines& lines, const SoughtText& marker)
{
    if (marker.empty())
        return std::nullopt;
    // The last line that contains the marker is the first one found from the end.
    for (std::size_t j = lines.size(); j > 0; --j) {
        if (marker.foundIn(lines[j - 1]))
            return j - 1;
    }
    return std::nullopt;
}

std::optional<std::size_t> lastLineContaining(const PiecedLines& lines, const SoughtText& marker,
                                              std::size_t from)
{
    if (marker.empty())
        return std::nullopt;
    // Lines below `from` are never searched; with `from` at or past the end the result is none.
    for (std::size_t j = lines.size(); j > from; --j) {
        if (marker.foundIn(lines[j - 1]))
            return j - 1;
    }
    return std::nullopt;
}

std::size_t findStartRow(const SourceLines& lines, const SoughtText& marker)
{
    return lastLineContaining(lines, marker).value_or(0);
}

std::size_t findStartRow(const PiecedLines& lines, const SoughtText& marker)
{
    return lastLineContaining(lines, marker).value_or(0);
}

ExportPlan uncheckedPlan(const ConversionSettings& settings, std::size_t startRow,
                         std::string_view separator)
{
    ExportPlan plan;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        // A fixed value goes into fixedValues, and columns[i] stays 0, so the field counts as
        // mapped only through its fixed text.
        FieldSource source = parseFieldSource(settings.columns[i]);
        if (source.fixedValue) {
            plan.fixedValues[i] = asOneField(std::move(*source.fixedValue));
            continue;
        }
        plan.columns[i] = source.firstColumn();
        // "8+9" gives columns[i] 8 and moreColumns[i] {9}.
        if (source.columns.size() > 1)
            plan.moreColumns[i].assign(source.columns.begin() + 1, source.columns.end());
    }
    plan.startRow = startRow;
    plan.noHeading = settings.noHeading;
    plan.separator = std::string(separator);
    plan.ignoreText = textInStoredLines(settings.ignoreText, settings, separator);
    plan.accountName = asOneField(settings.account.toStdString());
    plan.convertAmounts = settings.convertAmounts;
    return plan;
}

PreparedExport prepareExport(const ConversionSettings& settings, std::size_t startRow,
                             std::string_view separator, std::int64_t columnCount)
{
    PreparedExport prepared;
    // The plan is returned even when a check fails; callers must look at error before writing.
    prepared.plan = uncheckedPlan(settings, startRow, separator);
    prepared.error = checkColumns(prepared.plan, columnCount);
    return prepared;
}

namespace {

PreparedExport preparedWithHeading(const ConversionSettings& settings, HeadingReport heading,
                                   std::string_view separator, std::int64_t columnCount)
{
    // The heading's field count is copied into the plan before heading is moved into the result.
    PreparedExport prepared = prepareExport(settings, heading.startRow, separator, columnCount);
    prepared.plan.headingFields = heading.headingFields;
    prepared.heading = std::move(heading);
    return prepared;
}

} // namespace

PreparedExport prepareExport(const ConversionSettings& settings, const SourceLines& lines,
                             std::string_view separator, std::int64_t columnCount)
{
    // The start marker is rewritten for this separator, as the ignore text is in the plan.
    return preparedWithHeading(
        settings,
        findHeading(lines, textInStoredLines(settings.startMarker, settings, separator),
                    std::string(separator), settings.noHeading),
        separator, columnCount);
}

PreparedExport prepareExport(const ConversionSettings& settings, const PiecedLines& lines,
                             std::string_view separator, std::int64_t columnCount)
{
    HeadingSearch search(textInStoredLines(settings.startMarker, settings, separator),
                         std::string(separator), settings.noHeading);
    // The pieces are fed in file order, so the report covers the lines as if they were one block.
    for (const SourceLines& piece : lines.pieces())
        search.look(piece);
    return preparedWithHeading(settings, search.report(), separator, columnCount);
}

} // namespace zaldora
