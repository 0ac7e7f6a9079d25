// One conversion's settings as one value, shared by the window and the converter: each front
// end copies its controls or options into it, and everything else comes from here: the values
// kept in the settings file, the account and column checks with their messages, and the plan
// the export writes by.
#pragma once

#include "conversion/ExportPlan.h"
#include "conversion/Fields.h"
#include "conversion/HeadingSearch.h"
#include "conversion/SoughtText.h"
#include "csv_input/PiecedLines.h"
#include "csv_input/ReadingSpec.h"
#include "csv_input/SourceLines.h"
#include "csv_input/SourceLoader.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zaldora {

// The reading options below, each a row of ReadingOptions.h.
inline constexpr std::size_t readingOptionCount = 4;

struct ConversionSettings {
    // The mapping fields as typed, in record order (see FieldSource.h); empty or 0: not mapped.
    std::array<QString, fieldCount> columns;
    QString separator = QStringLiteral(";"); // as typed: "\t" stands for a tab
    int encodingRow = 0;                     // a row of the encoding menu; -1: none
    QString startMarker;                     // "Datenanfang:"
    QString ignoreText;                      // "Ignorieren:"
    QString account;                         // the order account, record field 1
    bool convertAmounts = false;             // Betrag as 1234.56 ("1.234,56 €" and the like)
    bool csvQuotes = false;                  // quoted fields keep their separators (RFC 4180)
    bool checkSource = true;                 // hint at an encoding or separator that fits better
    bool noHeading = false; // no heading line: line 1 (or Datenanfang's line) is data

    QString& column(Field field) { return columns[indexOf(field)]; }
    const QString& column(Field field) const { return columns[indexOf(field)]; }
    SourceEncoding encoding() const { return encodingForRow(encodingRow); }
    QuoteRule quoteRule() const { return csvQuotes ? QuoteRule::Csv : QuoteRule::DeleteAll; }
    // How a source is read with these settings: the only place that works the separator in
    // effect and the stored one out of the typed one.
    ReadingSpec readingSpec() const
    {
        return ReadingSpec(encoding(), separatorInEffect(separator.toStdString()), quoteRule());
    }
};

// The separator that divides the lines a load with these settings stores (storedSeparator()).
inline std::string loadedSeparator(const ConversionSettings& settings)
{
    return settings.readingSpec().storedSeparator();
}

// A typed text that is sought in the stored lines (Datenanfang, Ignorieren), as it is sought
// in lines split at `loaded`. With CSV quotes the fields of a stored line are joined by
// csvFieldSeparator, so the typed separator in the text stands for that byte: a marker such
// as "Datum;Betrag" still finds the heading it was typed from. The text as typed is sought
// too, for a quoted field that holds the separator ("Datum;Betrag" in quotes). Otherwise the
// text as typed.
SoughtText textInStoredLines(const QString& typed, const ConversionSettings& settings,
                             std::string_view loaded);

// ---- Checks ------------------------------------------------------------------------------

// The message when `account` cannot be the order account (empty, or "Unbekannt" in any
// letter case, which the account list shows while no account is known); else empty.
QString checkAccount(const QString& account);

// The message for a source file that is not there, naming it by `fullPath`.
QString missingSourceMessage(const QString& fullPath);

// The column numbers of the settings, in record order; 0 for a field not mapped.
std::array<std::int64_t, fieldCount> columnNumbers(const ConversionSettings& settings);

// The column checks in record order; the message of the first column number that is larger
// than `columnCount` or negative, the empty text when every number passes.
QString checkColumns(const std::array<std::int64_t, fieldCount>& columns, std::int64_t columnCount);

// The same for a plan, whose fields may join several columns: each of them is checked.
QString checkColumns(const ExportPlan& plan, std::int64_t columnCount);

// ---- The export plan ---------------------------------------------------------------------

struct PreparedExport {
    ExportPlan plan;
    QString error;         // the message of the first failed column check; empty when all passed
    HeadingReport heading; // how the heading line was found, where the lines were searched
};

// The start row: the last line that contains the marker, 0 when none does. Without a heading
// line it is the first record, else the heading. An empty marker
// is found in no line. Letter case counts, as in the loader's search for the separator.
std::size_t findStartRow(const SourceLines& lines, const SoughtText& marker);
std::size_t findStartRow(const PiecedLines& lines, const SoughtText& marker);

// The index of the last of these lines that contains the marker; none for an empty marker.
std::optional<std::size_t> lastLineContaining(const SourceLines& lines, const SoughtText& marker);
// The same among the lines from `from` on, for lines kept in pieces.
std::optional<std::size_t> lastLineContaining(const PiecedLines& lines, const SoughtText& marker,
                                              std::size_t from = 0);

// Finds the start row in source lines handed over in chunks, in file order.
class StartRowSearch {
public:
    explicit StartRowSearch(SoughtText marker) : m_marker(std::move(marker)) {}
    void look(const SourceLines& lines)
    {
        if (const auto at = lastLineContaining(lines, m_marker))
            m_startRow = m_seen + *at;
        m_seen += lines.size();
    }
    std::size_t startRow() const noexcept { return m_startRow; }

private:
    SoughtText m_marker;
    std::size_t m_seen = 0;
    std::size_t m_startRow = 0;
};

// The plan of these settings before the column numbers are checked, for an export that
// learns the column count only at the source's end.
ExportPlan uncheckedPlan(const ConversionSettings& settings, std::size_t startRow,
                         std::string_view separator);

// Checks the column numbers against the lines as loaded (`columnCount` fields at most, split
// at `separator`) and makes the plan, with the heading at `startRow`.
PreparedExport prepareExport(const ConversionSettings& settings, std::size_t startRow,
                             std::string_view separator, std::int64_t columnCount);

// The same with the heading sought in the loaded lines (`heading` tells how).
PreparedExport prepareExport(const ConversionSettings& settings, const SourceLines& lines,
                             std::string_view separator, std::int64_t columnCount);
PreparedExport prepareExport(const ConversionSettings& settings, const PiecedLines& lines,
                             std::string_view separator, std::int64_t columnCount);

} // namespace zaldora
