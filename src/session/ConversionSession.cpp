#include "session/ConversionSession.h"

#include "conversion/ReadingHints.h"
#include "csv_input/SourceFile.h"
#include "csv_input/TwoThreadStream.h"
#include "file_output/FileOutput.h"
#include "record_checks/HeadingFindings.h"
#include "template_export/SinglePassExport.h"
#include "template_export/TemplateExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <utility>
#include <variant>

namespace zaldora {

namespace {

// The path messages name a file by: absolute, in the platform's notation.
QString fullPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

Outcome failed(Status status, QString message) { return {status, std::move(message)}; }

// The outcome of a source that could not be read to its end; a cancel is no failure to tell.
Outcome readFailed(const LoadError& error, const QString& after = {})
{
    if (error.cancelled)
        return {Status::Cancelled, {}};
    return failed(error.outOfMemory ? Status::OutOfMemory : Status::SourceUnreadable,
                  error.message + after);
}

// Writes through `write` to standard output; the message when the output refused it.
QString writeToStandardOutput(const std::function<bool(QIODevice&)>& write)
{
    if (!isInheritedDescriptor(STDOUT_FILENO))
        return QStringLiteral("Die Vorlagen konnten nicht auf die Standardausgabe geschrieben "
                              "werden: Sie war beim Start des Befehls geschlossen.");
    QFile out;
    if (out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                 QFileDevice::DontCloseHandle)
        && write(out))
        return {};
    return QStringLiteral("Die Vorlagen konnten nicht auf die Standardausgabe geschrieben "
                          "werden: ")
           + out.errorString();
}

// Writes the templates file, or standard output for "-", through `write`; the message when
// that failed.
QString writeOutput(const QString& output, const std::function<bool(QIODevice&)>& write)
{
    if (output == QLatin1String(standardOutputName))
        return writeToStandardOutput(write);
    return saveTemplatesFile(QFileInfo(output).absoluteFilePath(), write);
}

} // namespace

QString earlierDataKept()
{
    return QStringLiteral(" Die bisher geladenen Daten bleiben unverändert.");
}

ConversionSession::ConversionSession() = default;
ConversionSession::~ConversionSession() { stopLoads(); }

// ---- The window's lines ------------------------------------------------------------------

Outcome ConversionSession::checkLoadable(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return failed(Status::SourceUnreadable, missingSourceMessage(fullPath(path)));
    // A folder is let through: reading it fails with the reason the system gives.
    if (!info.isFile() && !info.isDir())
        return failed(Status::SourceUnreadable,
                      QStringLiteral("Datei %1 ist keine gewöhnliche Datei, sondern ein Gerät, "
                                     "eine Pipe oder ein Socket, und wird nicht gelesen. Für "
                                     "einen Datenstrom gibt es den Befehl zaldora-vorlagen.")
                              .arg(fullPath(path))
                          + earlierDataKept());
    return {};
}

Outcome ConversionSession::readWhole(const QString& path, const ReadingSpec& spec,
                                     ReadLines& into, PiecedLoadEnd& end)
{
    into.spec = spec;
    into.lines = std::make_unique<PiecedLines>();
    PiecedLines& lines = *into.lines;
    PiecedLoadResult result = loadSourceFileInPieces(
        path, spec, [&lines](SourceLines&& piece, std::int64_t) { lines.append(std::move(piece)); });
    if (const auto* error = std::get_if<LoadError>(&result))
        return readFailed(*error, earlierDataKept());
    end = std::move(std::get<PiecedLoadEnd>(result));
    into.columnCount = end.columnCount;
    return {};
}

void ConversionSession::adoptLoad(ReadLines read)
{
    m_loaded = std::move(read);
    m_loadedLineCount = m_loaded.lines->size();
    m_hasLoad = true;
    m_released = false;
    // Other lines, even where their memory is the earlier lines' memory again.
    m_search.reset();
    if (m_shown != Shown::Incoming)
        m_shown = Shown::Loaded;
}

void ConversionSession::releaseLoadedLines()
{
    if (m_searchedIn == m_loaded.lines.get())
        m_search.reset();
    m_loaded.lines = std::make_unique<PiecedLines>();
    m_released = true;
}

void ConversionSession::forgetLoad()
{
    m_search.reset();
    m_loaded = {};
    m_loadedLineCount = 0;
    m_hasLoad = false;
    m_released = false;
    if (m_shown == Shown::Loaded) {
        m_shown = Shown::None;
        m_prepared = {};
    }
}

void ConversionSession::startIncoming(const ReadingSpec& spec, const QString& typedSeparator)
{
    dropIncoming();
    m_incoming.spec = spec;
    m_incoming.typedSeparator = typedSeparator;
    m_incomingRunning = true;
}

void ConversionSession::showIncoming()
{
    if (m_incomingRunning)
        m_shown = Shown::Incoming;
}

void ConversionSession::finishIncoming(std::int64_t columnCount)
{
    m_incoming.columnCount = columnCount;
    m_loaded = std::exchange(m_incoming, ReadLines{});
    m_loadedLineCount = m_loaded.lines->size();
    m_incomingRunning = false;
    m_hasLoad = true;
    m_released = false;
    // The lines on show stay the same object: the search in them goes on.
    m_shown = Shown::Loaded;
}

void ConversionSession::dropIncoming()
{
    if (m_shown == Shown::Incoming) {
        m_shown = m_hasLoad && !m_released ? Shown::Loaded : Shown::None;
        if (m_shown == Shown::None)
            m_prepared = {};
    }
    if (m_searchedIn == m_incoming.lines.get())
        m_search.reset();
    m_incoming = {};
    m_incomingRunning = false;
}

// ---- A load in the background ------------------------------------------------------------

std::uint64_t ConversionSession::startLoad(const BackgroundLoad::Request& request,
                                           const QString& typedSeparator,
                                           std::function<void(std::uint64_t load)> arrived,
                                           LoadProgress pieceRead)
{
    cancelLoad();
    startIncoming(request.spec, typedSeparator);
    const std::uint64_t number = m_loadNumber;
    m_load = std::make_unique<BackgroundLoad>(
        request, [arrived = std::move(arrived), number] { arrived(number); },
        std::move(pieceRead));
    return number;
}

ConversionSession::LoadNews ConversionSession::takeLoadNews()
{
    LoadNews news;
    if (m_load == nullptr)
        return news;
    BackgroundLoad::News taken = m_load->take();
    PiecedLines& incoming = *m_incoming.lines;
    const bool wasEmpty = incoming.empty();
    for (SourceLines& piece : taken.pieces)
        incoming.append(std::move(piece));
    m_incoming.columnCount = taken.columnCount;
    news.firstLines = wasEmpty && !incoming.empty();
    news.done = taken.done;
    news.total = taken.total;
    news.end = std::move(taken.end);
    if (news.end)
        m_load.reset(); // its thread has ended
    return news;
}

void ConversionSession::cancelLoad()
{
    ++m_loadNumber; // news still on its way is for no load
    if (m_load != nullptr) {
        m_load->cancel();
        m_retiringLoads.push_back(std::move(m_load));
    }
}

void ConversionSession::retireLoads()
{
    // Taking a load's news lets it announce the next, its end among them.
    std::erase_if(m_retiringLoads, [](std::unique_ptr<BackgroundLoad>& load) {
        load->take();
        return load->finished();
    });
}

void ConversionSession::stopLoads()
{
    ++m_loadNumber;
    m_load.reset();
    m_retiringLoads.clear();
}

const ReadLines& ConversionSession::onShow() const noexcept
{
    static const ReadLines none;
    switch (m_shown) {
    case Shown::Loaded:
        return m_loaded;
    case Shown::Incoming:
        return m_incoming;
    case Shown::None:
        break;
    }
    return none;
}

const PiecedLines& ConversionSession::linesOnShow() const noexcept { return *onShow().lines; }
const ReadingSpec& ConversionSession::specOnShow() const noexcept { return onShow().spec; }
std::int64_t ConversionSession::columnCountOnShow() const noexcept { return onShow().columnCount; }

ConversionSettings ConversionSession::forLinesOnShow(ConversionSettings settings) const
{
    if (hasLinesOnShow())
        settings.separator = onShow().typedSeparator;
    return settings;
}

// ---- The plan ----------------------------------------------------------------------------

void ConversionSession::plan(const ConversionSettings& form)
{
    if (!hasLinesOnShow())
        return;
    const ReadLines& shown = onShow();
    const std::string& separator = shown.spec.storedSeparator();
    const ConversionSettings settings = forLinesOnShow(form);
    SoughtText marker = textInStoredLines(settings.startMarker, settings, separator);
    // Lines only ever come at the end: the same text is sought in the new ones only.
    if (!m_search || marker != m_searchedMarker || m_searchedIn != shown.lines.get()) {
        m_search.emplace(marker, separator);
        m_searchedIn = shown.lines.get();
        m_searchedLines = 0;
    }
    for (; m_searchedLines < shown.lines->size(); ++m_searchedLines)
        m_search->look(shown.lines->line(m_searchedLines));
    m_searchedMarker = std::move(marker);
    m_typedMarker = settings.startMarker;
    const HeadingReport& heading = m_search->report();
    m_prepared = prepareExport(settings, heading.startRow, separator, shown.columnCount);
    m_prepared.plan.headingFields = heading.headingFields;
    m_prepared.heading = heading;
    // The option may change without a new search.
    m_prepared.heading.noHeading = settings.noHeading;
}

// ---- Saving the loaded lines -------------------------------------------------------------

Outcome ConversionSession::checkForSave(const ConversionSettings& form)
{
    m_saveChecks = {};
    // The lines are split at the separator they were loaded with: splitting them at one typed
    // since would write other records than the grid shows.
    ConversionSettings settings = form;
    settings.separator = m_loaded.typedSeparator;
    if (m_shown == Shown::Loaded) {
        plan(settings);
        m_savePlan = m_prepared;
    } else {
        m_savePlan = prepareExport(settings, *m_loaded.lines, m_loaded.spec.storedSeparator(),
                                   m_loaded.columnCount);
    }
    if (!m_savePlan.error.isEmpty())
        return failed(Status::ColumnCheckFailed, m_savePlan.error);
    m_saveChecks = checks::checkLines(m_savePlan.plan, *m_loaded.lines, m_savePlan.heading,
                                      form.startMarker);
    if (m_saveChecks.hasErrors())
        return failed(Status::RecordsWithErrors, checks::saveQuestion(m_saveChecks));
    return {};
}

Outcome ConversionSession::save(const QString& target, const QString& source)
{
    m_saved = 0;
    QString failure = checkOutputIsNotSource(target, source);
    if (failure.isEmpty())
        // The window's descriptors are its own connections (the display's among them):
        // /dev/fd/N names no file a user chose.
        failure = saveTemplatesFile(m_savePlan.plan, *m_loaded.lines, target, &m_saved,
                                    OtherTargets::WriteInPlaceExceptDescriptors);
    if (!failure.isEmpty())
        return failed(Status::NotWritten, failure);
    return {};
}

// ---- The converter's steps ---------------------------------------------------------------

Outcome ConversionSession::convert(const QString& sourcePath, const ConversionSettings& settings,
                                   const QString& output, bool strict,
                                   const LoadProgress& progress)
{
    m_convertChecks = {};
    // Writing over the source would destroy it before, or while, it is read.
    const QString target =
        output == QLatin1String(standardOutputName) ? QStringLiteral("/dev/stdout") : output;
    if (const QString refused = checkOutputIsNotSource(target, sourcePath); !refused.isEmpty())
        return failed(Status::NotWritten, refused);

    const ReadingSpec spec = settings.readingSpec();
    const std::string& separator = spec.storedSeparator();
    // The source is read once, and the records are written while it is read. Only the new file
    // for a regular target may be rewound when a later line turns out to be the heading; any
    // other output is held back until what was written is sure to stay.
    std::optional<Outcome> readOutcome;
    QString heldFailure; // the folder for temporary files failed
    QString columnFailure;
    bool refused = false; // strict, and an error
    const QString failure = writeOutput(output, [&](QIODevice& out) {
        std::optional<SinglePassExport> exporter;
        if (isRewindableOutput(out))
            exporter.emplace(settings, separator, out, [&out] { return rewindOutput(out); });
        else
            exporter.emplace(settings, separator, out);
        if (strict)
            exporter->holdToTheEnd();
        if (!exporter->open()) {
            heldFailure = exporter->heldFailure();
            return false;
        }
        // The templates are checked as they are written, as a check run checks them.
        checks::StreamedChecks checks(settings, separator);
        const StreamResult read = readSourceLines(
            sourcePath, spec,
            [&](const CleanLine& line) {
                checks.take(line.text);
                return exporter->take(line);
            },
            progress);
        if (const auto* error = std::get_if<LoadError>(&read)) {
            // A read stopped by a failed write is the write's failure.
            heldFailure = exporter->heldFailure();
            if (!error->cancelled)
                readOutcome = readFailed(*error);
            return false;
        }
        const StreamedSource& source = std::get<StreamedSource>(read);
        if (source.unclosedQuote) {
            readOutcome = failed(Status::SourceUnreadable,
                                 unclosedQuoteFailure(sourcePath, source.unclosedQuoteLine));
            return false;
        }
        m_convertChecks = checks.finish();
        refused = strict && m_convertChecks.hasErrors();
        columnFailure = exporter->finish(source.columnCount, !refused);
        heldFailure = exporter->heldFailure();
        return columnFailure.isEmpty() && !refused && !exporter->outputFailed();
    });
    if (readOutcome)
        return *readOutcome;
    if (!columnFailure.isEmpty())
        return failed(Status::ColumnCheckFailed, columnFailure);
    if (!heldFailure.isEmpty())
        return failed(Status::NotWritten,
                      QStringLiteral("Die Vorlagen wurden nicht geschrieben. ") + heldFailure);
    if (refused)
        return {Status::RecordsWithErrors, {}};
    if (!failure.isEmpty())
        return failed(Status::NotWritten, failure);
    return {};
}

Outcome ConversionSession::check(const QString& sourcePath, const ConversionSettings& settings,
                                 const CheckTakers& takers, const LoadProgress& progress)
{
    m_tally = {};
    m_unclosedQuoteLine = 0;
    const ReadingSpec spec = settings.readingSpec();
    std::optional<checks::RecordFindings> findings;
    bool headingError = false;
    const auto takeHeading = [&](const HeadingReport& heading) {
        if (takers.onHeading)
            takers.onHeading(heading);
        headingError =
            checks::hasHeadingError(checks::headingFindings(heading, settings.startMarker));
    };
    const auto lookAt = [&](const SourceLines& lines) {
        findings->walk(lines, [&](std::size_t row) {
            if (takers.onFindings)
                takers.onFindings(*findings, row);
        });
        return !takers.flush || takers.flush();
    };

    if (!isRereadable(sourcePath)) {
        // A pipe or a device can be read only once: its lines are kept. A line beyond the
        // conversion's limit ends the read, as there: a source without line ends (/dev/zero)
        // would take all memory.
        SourceLines kept;
        const StreamResult read = readSourceLines(
            sourcePath, spec,
            [&kept](const CleanLine& line) {
                kept.appendLine(line.text);
                return true;
            },
            progress);
        if (const auto* error = std::get_if<LoadError>(&read))
            return readFailed(*error);
        const StreamedSource& source = std::get<StreamedSource>(read);
        const PreparedExport prepared =
            prepareExport(settings, kept, source.separator, source.columnCount);
        if (!prepared.error.isEmpty())
            return failed(Status::ColumnCheckFailed, prepared.error);
        takeHeading(prepared.heading);
        findings.emplace(prepared.plan);
        lookAt(kept);
        if (source.unclosedQuote)
            m_unclosedQuoteLine = source.unclosedQuoteLine;
    } else {
        // A file is read twice without keeping its lines: first for the column checks and the
        // start row, then for the records.
        HeadingSearch heading(
            textInStoredLines(settings.startMarker, settings, spec.storedSeparator()),
            spec.storedSeparator(), settings.noHeading);
        const StreamResult scan = streamSourceFile(
            sourcePath, spec,
            [&](const SourceLines& lines) {
                heading.look(lines);
                return true;
            },
            std::nullopt, progress);
        if (const auto* error = std::get_if<LoadError>(&scan))
            return readFailed(*error);
        const StreamedSource& scanned = std::get<StreamedSource>(scan);
        PreparedExport prepared = prepareExport(settings, heading.report().startRow,
                                                scanned.separator, scanned.columnCount);
        if (!prepared.error.isEmpty())
            return failed(Status::ColumnCheckFailed, prepared.error);
        prepared.plan.headingFields = heading.report().headingFields;
        takeHeading(heading.report());
        findings.emplace(prepared.plan);
        const StreamResult checked = streamOnTwoThreads(
            [&](const LineChunks& put) {
                return streamSourceFile(sourcePath, spec, put, scanned.stamp, progress);
            },
            lookAt);
        if (const auto* error = std::get_if<LoadError>(&checked); error && !error->cancelled)
            return readFailed(*error);
        if (scanned.unclosedQuote)
            m_unclosedQuoteLine = scanned.unclosedQuoteLine;
    }
    m_tally = findings->tally();
    // A quote left open took every line after it into one field: an error of the file, which
    // no record's findings show.
    if (m_tally.records.withErrors > 0 || m_unclosedQuoteLine != 0 || headingError)
        return {Status::RecordsWithErrors, {}};
    return {};
}

} // namespace zaldora
