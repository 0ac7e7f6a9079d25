#include "cli/Conversion.h"

#include "cli/ProfileRun.h"
#include "cli/AutomaticMapping.h"
#include "cli/ProgressLine.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ReadingHints.h"
#include "conversion/ReadingProposal.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/SourceSniffer.h"
#include "record_checks/CheckOutcome.h"
#include "session/ConversionSession.h"
#include "settings/SettingsFile.h"
#include "settings/StoredSettings.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace zaldora::cli {

void report(ProgressLine& progress, const QString& message)
{
    progress.clear();
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::fflush(stderr);
}

namespace {

QString fullPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The window's form from the settings file the request names, if any; the message when it
// cannot be used. `noAccountNote` says so when the file names no usable account.
QString applySettingsFile(const Request& request, ConversionSettings& settings,
                          QString& noAccountNote)
{
    if (!request.settingsFile)
        return {};
    const QString path =
        request.settingsFile->isEmpty() ? settings::settingsFilePath() : *request.settingsFile;
    if (path.isEmpty())
        return QStringLiteral("Für die Einstellungsdatei gibt es auf diesem System keinen Ort.");
    const settings::FileContent content = settings::readSettingsContent(path);
    if (content.status != settings::ReadStatus::Read)
        return QStringLiteral("Einstellungsdatei ") + fullPath(path) + QLatin1Char(' ')
               + settings::reasonFor(content.status);
    const StoredSettings stored = parseStoredSettings(content.bytes);
    applyStoredSettings(stored, settings);
    // The account the window chose last, as the window finds it again by its name.
    if (stored.accountName && checkAccount(*stored.accountName).isEmpty())
        settings.account = *stored.accountName;
    else
        noAccountNote = QStringLiteral(" Die Einstellungsdatei %1 nennt keines.").arg(fullPath(path));
    return {};
}

// The options given on the command line, over whatever the settings file or a profile gave.
void applyOptions(const Request& request, ConversionSettings& settings)
{
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (request.columns[i])
            settings.columns[i] = *request.columns[i];
    }
    if (request.encodingRow)
        settings.encodingRow = *request.encodingRow;
    for (std::size_t i = 0; i < readingOptions.size(); ++i) {
        if (request.options[i])
            settings.*readingOptions[i].member = true;
    }
    for (const auto& [given, value] :
         {std::pair{&request.separator, &ConversionSettings::separator},
          std::pair{&request.startMarker, &ConversionSettings::startMarker},
          std::pair{&request.ignoreText, &ConversionSettings::ignoreText},
          std::pair{&request.account, &ConversionSettings::account}}) {
        if (*given)
            settings.*value = **given;
    }
}

// Chooses the encoding, separator and quotes asked for as "auto" by the file's first bytes
// and names them; warns, when the check is on, where the file plainly fits another one than
// given, or holds quoted fields that deleting the quotes would split. A source that can be
// read only once is not looked at: its first bytes would be gone.
// The message when a file read with "--encoding auto" is plainly no text (a program, an
// archive, an image): any encoding would turn it into templates of garbage. Empty otherwise.
// --automatisch: where the data stand, as the window offers it after a load. Each choice is
// said with its reason; what an option gives stays.
void proposeRows(const Request& request, ProgressLine& progress, ConversionSettings& settings,
                 const SourceSample& startAndEnd, const std::string& separator)
{
    ReadingChoices given;
    given.encoding = settings.encoding();
    given.separator = separator;
    given.csvQuotes = settings.csvQuotes;
    if (request.switchedOn(&ConversionSettings::noHeading))
        given.noHeading = true;
    const ReadingProposal proposal = proposeReading(startAndEnd, given);
    const std::optional<RowsQuestion> rows =
        rowsQuestion(proposal, !request.startMarker, !request.ignoreText, settings.noHeading);
    if (!rows)
        return;
    if (rows->noHeading) {
        settings.noHeading = true;
        report(progress, QStringLiteral("Überschriftszeile: keine – ") + proposal.headingReason);
    }
    if (!rows->startMarker.isEmpty()) {
        settings.startMarker = rows->startMarker;
        report(progress, QStringLiteral("Datenanfang: „%1“ – ").arg(rows->startMarker)
                             + proposal.headingReason);
    }
    if (!rows->ignoreText.isEmpty()) {
        settings.ignoreText = rows->ignoreText;
        report(progress, QStringLiteral("Ignorieren: „%1“ – ").arg(rows->ignoreText)
                             + proposal.trailingReason);
    }
}

QString chooseReading(const Request& request, ProgressLine& progress, ConversionSettings& settings,
                      const QString& sourcePath)
{
    const bool lookAtStart = isRereadable(sourcePath);
    // The file's start, read once; its end too where the rows are to be proposed.
    SourceSample read;
    if (lookAtStart && request.autoRows)
        read = readSourceStartAndEnd(sourcePath);
    else if (lookAtStart)
        read.head = readSourceSample(sourcePath);
    const std::string& sample = read.head;
    if (request.autoEncoding && isPlainlyNotText(sample))
        return QStringLiteral("Datei %1 wird nicht umgewandelt: Sie ist offenbar keine Textdatei "
                              "(etwa ein Programm, ein Archiv oder ein Bild).")
            .arg(sourcePath);
    if (request.autoEncoding) {
        settings.encodingRow =
            encodingRowOf(lookAtStart ? likelyEncoding(sample) : encodingForRow(0));
        report(progress, QStringLiteral("Encoding: ") + encodingName(settings.encoding()));
    }
    if (request.autoSeparator) {
        const std::string chosen =
            likelySeparator(sample, settings.encoding()).value_or(std::string(";"));
        settings.separator = QString::fromStdString(separatorAsTyped(chosen));
        report(progress, QStringLiteral("Trennzeichen: ") + separatorName(chosen));
    }
    const std::string separator = settings.readingSpec().separator();
    if (request.chosenByFile(&ConversionSettings::csvQuotes)) {
        settings.csvQuotes = quotedFieldsHolding(sample, settings.encoding(), separator).any();
        report(progress, QStringLiteral("Anführungszeichen: ")
                             + (settings.csvQuotes ? QStringLiteral("beachten")
                                                   : QStringLiteral("nicht beachten")));
    }
    if (request.autoRows && lookAtStart)
        proposeRows(request, progress, settings, read, separator);
    if (!lookAtStart || !settings.checkSource)
        return {};
    const SourceHints hints = checkSource(sample, settings.encoding(), separator);
    if (hints.encoding && !request.autoEncoding)
        report(progress,
               QStringLiteral("Warnung: ") + encodingHint(*hints.encoding, settings.encoding()));
    if (hints.separator && !request.autoSeparator)
        report(progress, QStringLiteral("Warnung: ") + separatorHint(*hints.separator, separator));
    if (!settings.csvQuotes && !request.chosenByFile(&ConversionSettings::csvQuotes)) {
        const QString quoted =
            quotedFieldsHint(quotedFieldsHolding(sample, settings.encoding(), separator));
        if (!quoted.isEmpty())
            report(progress, QStringLiteral("Warnung: ") + quoted
                                 + QStringLiteral(" Mit --anfuehrungszeichen bleiben sie ganz."));
    }
    return {};
}

// Tells on standard error what the checks of a conversion found: which line is the heading
// and why when something is wrong with it, and the errors of templates. A run without
// findings stays silent.
void reportFindings(ProgressLine& progress, const checks::CheckOutcome& outcome)
{
    if (!outcome.heading.empty())
        report(progress, outcome.headingLine);
    for (const checks::HeadingFinding& finding : outcome.heading)
        report(progress, (finding.severity == checks::Severity::Error ? QStringLiteral("Fehler: ")
                                                                      : QStringLiteral("Hinweis: "))
                             + finding.text);
    if (const QString summary = checks::errorSummary(outcome); !summary.isEmpty())
        report(progress, summary);
}

} // namespace

std::optional<int> startRun(const Request& request, ProgressLine& progress,
                            ConversionSettings& settings, QString& sourcePath)
{
    // The form is completed from the settings file, then the profile, then the options.
    QString noAccountNote;
    if (const QString failure = applySettingsFile(request, settings, noAccountNote);
        !failure.isEmpty()) {
        report(progress, failure);
        return BadUsage;
    }
    // Messages name the source by its full path, as the window does.
    sourcePath = fullPath(request.source);
    if (!QFileInfo::exists(request.source)) {
        report(progress, missingSourceMessage(sourcePath));
        return SourceUnreadable;
    }
    if (request.profile) {
        if (const auto failed = takeProfile(*request.profile, sourcePath, progress, settings))
            return failed;
    }
    applyOptions(request, settings);
    // A check writes no record and needs no account.
    if (!request.checkOnly) {
        const QString refused =
            settings.account.isEmpty()
                ? missingAccountMessage()
                      + (request.profile ? QStringLiteral(" Das Profil nennt keins.") : noAccountNote)
                : checkAccount(settings.account);
        if (!refused.isEmpty()) {
            report(progress, refused);
            return BadUsage;
        }
    }
    if (const QString refused = chooseReading(request, progress, settings, sourcePath);
        !refused.isEmpty()) {
        report(progress, refused);
        return SourceUnreadable;
    }
    if (request.automatic)
        proposeMappingAutomatically(request, progress, settings, sourcePath);
    if (request.saveProfileAs)
        return saveRunAsProfile(*request.saveProfileAs, sourcePath, progress, settings);
    return std::nullopt;
}

// The converter's exit code for a session's outcome.
int exitCodeOf(Status status)
{
    switch (status) {
    case Status::Done:
        return Written;
    case Status::Cancelled:
    case Status::OutOfMemory:
        return BrokenOff;
    case Status::SourceUnreadable:
        return SourceUnreadable;
    case Status::ColumnCheckFailed:
        return ColumnCheckFailed;
    case Status::NotWritten:
        return NotWritten;
    case Status::RecordsWithErrors:
        return RecordsWithErrors;
    }
    return BrokenOff;
}

int convert(const Request& request, ProgressLine& progress)
{
    ConversionSettings settings;
    QString sourcePath;
    if (const std::optional<int> failed = startRun(request, progress, settings, sourcePath))
        return *failed;
    const LoadProgress writing = [&progress](std::uint64_t done, std::uint64_t total) {
        if (total > 0)
            progress.show(QStringLiteral("Vorlagendatei wird geschrieben … ")
                          + QString::number(done * 100 / total) + QStringLiteral(" %"));
        return true;
    };
    progress.show(QStringLiteral("Vorlagendatei wird geschrieben …"), true);
    ConversionSession session;
    const Outcome outcome =
        session.convert(sourcePath, settings, request.output, request.strict, writing);
    switch (outcome.status) {
    case Status::Done:
        reportFindings(progress, session.convertedChecks());
        progress.clear();
        break;
    case Status::RecordsWithErrors:
        reportFindings(progress, session.convertedChecks());
        report(progress, QStringLiteral("Wegen der Fehler wurde nichts geschrieben (--streng)."));
        break;
    default:
        if (!outcome.message.isEmpty())
            report(progress, outcome.message);
        break;
    }
    return exitCodeOf(outcome.status);
}

} // namespace zaldora::cli
