// The conversion session: the one place where a conversion is arranged, driven alike by the
// window and by zaldora-vorlagen. Each front end turns its form or its options into a
// ConversionSettings value and runs the session's steps; each step answers with an outcome and
// its German message, which the front end shows or prints.
//
// For the window the session keeps the lines of the last completed load with the reading spec
// they were read with and their column count, the lines of a load still running, the search
// for the heading line in the lines on show and the plan a save would write by. For the
// converter it reads a source once as it streams, writing or checking its templates.
#pragma once

#include "conversion/ConversionSettings.h"
#include "csv_input/BackgroundLoad.h"
#include "conversion/HeadingSearch.h"
#include "csv_input/PiecedLines.h"
#include "csv_input/ReadingSpec.h"
#include "csv_input/SourceLoader.h"
#include "record_checks/CheckOutcome.h"
#include "record_checks/RecordFindings.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zaldora {

// How a step ended.
enum class Status {
    Done,
    Cancelled,         // the user stopped it; nothing changed, nothing to tell
    SourceUnreadable,  // the source is missing, no file the step reads, or unreadable
    OutOfMemory,       // memory ran out, or a line outgrew the limit, while the source was read
    ColumnCheckFailed, // a column number is larger than the lines have, or negative
    NotWritten,        // nothing was written; a file already there stays as it was
    RecordsWithErrors, // a check found an error in a record or in the heading line
};

struct Outcome {
    Status status = Status::Done;
    // The reason of a failure; after a step that was done, a notice worth telling (empty
    // when there is none).
    QString message;

    bool done() const noexcept { return status == Status::Done; }
};

// Where the converter writes: a path, or "-" for standard output.
inline constexpr char standardOutputName[] = "-";

// Said after a load that failed: " Die bisher geladenen Daten bleiben unverändert."
QString earlierDataKept();

// Lines read from a file, with how they were read: they are split at the spec's stored
// separator, and the separator was typed for their load as `typedSeparator`.
struct ReadLines {
    std::unique_ptr<PiecedLines> lines = std::make_unique<PiecedLines>();
    ReadingSpec spec{SourceEncoding::Latin1, ""};
    QString typedSeparator;
    std::int64_t columnCount = 0; // the largest field count of a line
};

class ConversionSession {
public:
    ConversionSession();
    ~ConversionSession();
    ConversionSession(const ConversionSession&) = delete;
    ConversionSession& operator=(const ConversionSession&) = delete;

    // ---- The window's lines --------------------------------------------------------------

    // Whether `path` names something a load reads: the message when it is missing or no
    // regular file (a device, a pipe or a socket may never end).
    static Outcome checkLoadable(const QString& path);
    // Reads the file at `path` whole, as `spec` says, into fresh lines; a failure or a cancel
    // leaves what is loaded as it was. `end` tells how the read ended.
    static Outcome readWhole(const QString& path, const ReadingSpec& spec, ReadLines& into,
                             PiecedLoadEnd& end);

    // A load completed: its lines become the loaded ones and are on show.
    void adoptLoad(ReadLines read);
    // The lines of the last completed load; none before one.
    const PiecedLines& loadedLines() const noexcept { return *m_loaded.lines; }
    // Their number, also while they have given their memory back.
    std::size_t loadedLineCount() const noexcept { return m_loadedLineCount; }
    const ReadingSpec& loadedSpec() const noexcept { return m_loaded.spec; }
    std::int64_t loadedColumnCount() const noexcept { return m_loaded.columnCount; }
    // The loaded lines give their memory back, for as long as another load runs: what is
    // loaded is described still, but holds no lines.
    void releaseLoadedLines();
    // Nothing is loaded.
    void forgetLoad();

    // A load starts in the background: its lines come into these, as `spec` reads them.
    void startIncoming(const ReadingSpec& spec, const QString& typedSeparator);
    // The running load's lines so far, to append to (then incomingAdded with their column count).
    PiecedLines& incomingLines() noexcept { return *m_incoming.lines; }
    bool hasIncoming() const noexcept { return m_incomingRunning; }
    // Lines came; they have this largest field count now.
    void incomingAdded(std::int64_t columnCount) noexcept { m_incoming.columnCount = columnCount; }
    std::int64_t incomingColumnCount() const noexcept { return m_incoming.columnCount; }
    // The running load's lines are on show from now on, instead of the loaded ones.
    void showIncoming();
    // The running load ended well: its lines become the loaded ones, with this column count.
    // What was sought in them stays found.
    void finishIncoming(std::int64_t columnCount);
    // The running load gave up: the loaded lines are on show again, unless they gave their
    // memory back, when nothing is.
    void dropIncoming();

    // ---- A load in the background --------------------------------------------------------

    // Starts reading `request` on a thread of its own, its lines coming into the incoming
    // lines (startIncoming). `arrived` is told on that thread, with the load's number, when
    // news waits for takeLoadNews(): it must only pass the word on. `pieceRead` is told there
    // after each piece read. A load still running gives way.
    std::uint64_t startLoad(const BackgroundLoad::Request& request, const QString& typedSeparator,
                            std::function<void(std::uint64_t load)> arrived,
                            LoadProgress pieceRead = {});
    bool loadRunning() const noexcept { return m_load != nullptr; }
    // Whether `load` is the one running; news of another is for a load given up.
    bool isRunningLoad(std::uint64_t load) const noexcept
    {
        return m_load != nullptr && load == m_loadNumber;
    }
    // What the running load has read since the last look; its lines have joined the incoming
    // lines. With `end` set the load is over.
    struct LoadNews {
        bool firstLines = false; // the incoming lines were empty before
        std::uint64_t done = 0;  // bytes read so far
        std::uint64_t total = 0; // of the file's size when the load began
        std::optional<PiecedLoadResult> end;
    };
    LoadNews takeLoadNews();
    // Gives the running load up: its thread stops at its next piece and is not waited for.
    // Its lines stay until dropIncoming().
    void cancelLoad();
    // Forgets the loads given up whose threads have ended.
    void retireLoads();
    // Stops every load and waits for their threads, before whoever they report to goes away.
    void stopLoads();

    // What the grid and the plan show: the running load's lines once on show, else the
    // loaded lines; none when nothing is loaded.
    bool hasLinesOnShow() const noexcept { return m_shown != Shown::None; }
    const PiecedLines& linesOnShow() const noexcept;
    // How they were read.
    const ReadingSpec& specOnShow() const noexcept;
    std::int64_t columnCountOnShow() const noexcept;

    // ---- The plan ------------------------------------------------------------------------

    // Makes the plan of `settings` for the lines on show: Datenanfang is sought only in lines
    // not yet searched for the same text. Without lines on show there is no plan.
    void plan(const ConversionSettings& settings);
    // The plan a save would write by; none before a load or while a column number does not
    // fit the lines.
    const ExportPlan* currentPlan() const noexcept
    {
        return hasLinesOnShow() && m_prepared.error.isEmpty() ? &m_prepared.plan : nullptr;
    }
    // The last plan with its column check: the mapping as typed also while a column number
    // does not fit, the check's message then, and how the heading line was found.
    const PreparedExport& prepared() const noexcept { return m_prepared; }
    // Datenanfang as typed for the last plan.
    const QString& typedMarker() const noexcept { return m_typedMarker; }

    // ---- Saving the loaded lines ---------------------------------------------------------

    // Before a save: the plan of `settings` for the loaded lines, and the checks of every
    // template it would write (checkedForSave()). ColumnCheckFailed, with its message, when a
    // column number does not fit; RecordsWithErrors when a template or the heading has an
    // error, with the question to ask the user.
    Outcome checkForSave(const ConversionSettings& settings);
    const checks::CheckOutcome& checkedForSave() const noexcept { return m_saveChecks; }
    // Writes the templates of the loaded lines by the plan of the last checkForSave() into
    // `target`, which must not be the source `source` (also through a link or another name).
    // Done with no message; savedRecords() tells how many templates were written.
    Outcome save(const QString& target, const QString& source);
    std::size_t savedRecords() const noexcept { return m_saved; }

    // ---- The converter's steps, on a source read as it streams --------------------------

    // Reads the source at `sourcePath` once and writes its templates while it is read, into
    // the file `output` or to standard output for standardOutputName. A regular file appears
    // whole or not at all; a later heading line drops what was written before it. With
    // `strict`, nothing is written when a template has an error (RecordsWithErrors).
    // convertedChecks() tells what the checks found in the templates.
    Outcome convert(const QString& sourcePath, const ConversionSettings& settings,
                    const QString& output, bool strict, const LoadProgress& progress = {});
    const checks::CheckOutcome& convertedChecks() const noexcept { return m_convertChecks; }

    // Looks at every template the source at `sourcePath` would give, by the checks of the
    // preview, and writes nothing. Told: `onHeading` once the heading line is known, before
    // any record; `onFindings` each record with findings (its source line); `flush` after
    // each chunk of lines (false stops the check). RecordsWithErrors when a record or the
    // heading has an error or a quote stays open; the tally and the line of an open quote
    // after it.
    struct CheckTakers {
        std::function<void(const HeadingReport& heading)> onHeading;
        std::function<void(const checks::RecordFindings& findings, std::size_t row)> onFindings;
        std::function<bool()> flush;
    };
    Outcome check(const QString& sourcePath, const ConversionSettings& settings,
                  const CheckTakers& takers, const LoadProgress& progress = {});
    const checks::RecordTally& checkedTally() const noexcept { return m_tally; }
    std::uint64_t unclosedQuoteLine() const noexcept { return m_unclosedQuoteLine; }

private:
    enum class Shown { None, Loaded, Incoming };
    const ReadLines& onShow() const noexcept;
    // `settings` as they apply to the lines on show: with the separator typed for their load.
    // One typed since, without reading the file again, splits nothing yet, so Datenanfang and
    // Ignorieren are sought as by the lines on show.
    ConversionSettings forLinesOnShow(ConversionSettings settings) const;


    ReadLines m_loaded;
    ReadLines m_incoming;
    bool m_incomingRunning = false;
    bool m_hasLoad = false;  // a load has completed
    bool m_released = false; // and its lines gave their memory back
    std::size_t m_loadedLineCount = 0;
    Shown m_shown = Shown::None;

    std::unique_ptr<BackgroundLoad> m_load;
    std::vector<std::unique_ptr<BackgroundLoad>> m_retiringLoads; // threads not ended yet
    std::uint64_t m_loadNumber = 0;

    PreparedExport m_prepared;
    QString m_typedMarker;
    // The search for Datenanfang so far, in the lines it went through; another text or other
    // lines start a new one, more lines of the same continue it.
    std::optional<HeadingSearch> m_search;
    std::optional<SoughtText> m_searchedMarker;
    const PiecedLines* m_searchedIn = nullptr;
    std::size_t m_searchedLines = 0;

    PreparedExport m_savePlan;
    checks::CheckOutcome m_saveChecks;
    std::size_t m_saved = 0;

    checks::CheckOutcome m_convertChecks;
    checks::RecordTally m_tally;
    std::uint64_t m_unclosedQuoteLine = 0;
};

} // namespace zaldora
