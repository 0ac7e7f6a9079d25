/*
 * Proposes the column mapping and amount conversion for --automatisch. It streams at most
 * linesLookedAt lines of a source that can be read again, finds the heading row from the start
 * marker, samples the columns below it and fills only the fields that the request and the settings
 * leave empty. Each decision, whether taken or kept, is reported on the progress line. The run
 * itself reads the source again afterwards, so nothing read here is reused.
 */
#include "cli/AutomaticMapping.h"

#include "cli/Conversion.h"
#include "conversion/ConversionSettings.h"
#include "conversion/FieldSource.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/SourceSniffer.h"
#include "proposals/MappingProposal.h"

namespace zaldora::cli {

namespace {

// Enough lines for the heading, a preamble and a fair sample of records.
constexpr std::size_t linesLookedAt = 2000;

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void proposeMappingAutomatically(const Request& request, ProgressLine& progress,
                                 ConversionSettings& settings, const QString& sourcePath)
{
    // A source that can be read only once would lose these first lines before the conversion reads
    // it, so nothing is proposed.
    if (!isRereadable(sourcePath)) {
        report(progress, QStringLiteral("Zuordnung: Die Quelle lässt sich nur einmal lesen; "
                                        "vorgeschlagen wird nichts."));
        return;
    }
    const ReadingSpec spec = settings.readingSpec();
    SourceLines lines;
    const StreamResult read = streamSourceFile(
        sourcePath, spec,
        [&lines](const SourceLines& chunk) {
            // Copies lines from each chunk until linesLookedAt is reached. Returning false at the
            // limit stops the stream: with 1990 lines held and a 50-line chunk, 10 are taken and
            // reading ends.
            for (std::size_t i = 0; i < chunk.size() && lines.size() < linesLookedAt; ++i)
                lines.appendLine(chunk[i]);
            return lines.size() < linesLookedAt;
        },
        std::nullopt, {});
    // The separator as the spec stores it, which the marker lookup and the column sample share
    // with the lines just read.
    const std::string& loaded = spec.storedSeparator();
    // A failed read is told by the run itself, which reads the source again.

    const std::size_t headingRow =
        findStartRow(lines, textInStoredLines(settings.startMarker, settings, loaded));
    const ColumnSample sample = sampleColumns(lines, loaded, headingRow);
    const MappingProposal proposal = proposeMapping(sample);
    for (const FieldInfo& info : fieldTable) {
        QString& typed = settings.column(info.field);
        const QString name = fromView(fieldName(info.field));
        // A column given on the command line, or any non-blank column from the settings, wins; the
        // proposal only fills blanks.
        if (request.columns[indexOf(info.field)] || !typed.trimmed().isEmpty()) {
            report(progress, QStringLiteral("%1: %2 – angegeben").arg(name, typed));
            continue;
        }
        typed = proposal.typed(info.field);
        report(progress, describeFieldProposal(info.field, proposal.of(info.field)));
    }

    // Conversion chosen on the command line or already on in the settings is kept, and the sample
    // is not consulted.
    if (request.switchedOn(&ConversionSettings::convertAmounts) || settings.convertAmounts) {
        report(progress, QStringLiteral("Beträge umwandeln: ja – angegeben"));
        return;
    }
    const FieldSource amount = parseFieldSource(settings.column(Field::Amount));
    // A fixed value has no column to sample, so only real columns are checked for amounts in the
    // 1.234,56 form.
    if (!amount.isFixed() && holdsGermanAmounts(sample, amount.columns)) {
        settings.convertAmounts = true;
        report(progress, QStringLiteral("Beträge umwandeln: ja – die Beträge in Spalte %1 haben "
                                        "die Form 1.234,56")
                             .arg(typedColumns(amount.columns)));
    } else {
        report(progress, QStringLiteral("Beträge umwandeln: nein – keine Beträge in der Form "
                                        "1.234,56"));
    }
}

} // namespace zaldora::cli
