// Choosing and loading the source file.
#include "main_window/Fenster1.h"

#include "conversion/ReadingHints.h"
#include "conversion/ReadingProposal.h"
#include "csv_input/BackgroundLoad.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/SourceSniffer.h"
#include "main_window/GridModel.h"
#include "main_window/LivePlan.h"
#include "main_window/LoadProgressStrip.h"
#include "main_window/UserDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <variant>

namespace zaldora {

namespace {

// The grid's column count for a file's: a view counts columns in int.
int gridColumns(std::int64_t columns)
{
    return static_cast<int>(std::min<std::int64_t>(columns, std::numeric_limits<int>::max()));
}

const QString chooseFirst = QStringLiteral("Zuerst Datei auswählen");
const QString notSaved = QStringLiteral(" Die Vorlagendatei wurde nicht gespeichert.");

// The first local file among dropped data that may be copied, or the empty text. Only ever
// a copy: a source that honours "move" would take the user's file away.
QString droppedFile(const QDropEvent& event)
{
    const QMimeData* data = event.mimeData();
    if (data == nullptr || !data->hasUrls() || !event.possibleActions().testFlag(Qt::CopyAction))
        return {};
    const QList<QUrl> urls = data->urls();
    const auto local =
        std::find_if(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    return local == urls.end() ? QString() : local->toLocalFile();
}

// The path shown to the user for `file`: absolute, in the platform's notation.
QString fullPath(const QString& file)
{
    return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}

} // namespace

// Loads the chosen file when there is one and it exists; otherwise asks for one. A chosen
// name that is not there gives way to the last file that loaded.
void Fenster1::loadChosenFile()
{
    if (!f.isEmpty() && QFileInfo::exists(f)) {
        // A newly chosen file is read at once with the profile its heading calls for.
        chooseProfileFor(f);
        Laden();
        return;
    }
    dialogs().showMessage(chooseFirst);
    if (!f.isEmpty())
        keepLoadedFile();
}

void Fenster1::keepLoadedFile()
{
    f = m_loadedFrom.chosen;
    StaticText3->setText(m_loadedFrom.label);
    StaticText3->setToolTip(m_loadedFrom.chosen.isEmpty() ? QString()
                                                          : fullPath(m_loadedFrom.chosen));
    // No other file comes in place of lines parked for a load.
    restoreParkedLines();
}

void Fenster1::Dateiauswahl()
{
    // The next source file is most likely where the last one was.
    chooseSourceFile(dialogs().chooseFileToOpen(m_sourceFolder));
}

// An empty path forgets the file but leaves the name of the one before on show. A name too
// long for the label keeps its start and its end, which tell files apart more often than
// the middle; the full path is the label's tooltip.
void Fenster1::chooseSourceFile(const QString& path)
{
    f = path;
    if (f.isEmpty())
        return;
    const QFileInfo file(f);
    m_sourceFolder = file.absolutePath();
    StaticText3->setText(StaticText3->fontMetrics().elidedText(
        file.fileName(), Qt::ElideMiddle, StaticText3->contentsRect().width()));
    StaticText3->setToolTip(fullPath(f));
}

void Fenster1::btn_datei_Action()
{
    Dateiauswahl();
    loadChosenFile();
}

void Fenster1::PushButton1_Action()
{
    if (!f.isEmpty())
        Laden();
    else
        dialogs().showMessage(chooseFirst);
}

void Fenster1::Laden()
{
    const ReadingSpec spec = formSettings().readingSpec();
    trennzeichen = spec.storedSeparator();
    const QString path = fullPath(f);
    // A load still running gives way to this one; the grid shows the file before it again
    // until this one's first lines come, and a save that waited waits for this one.
    const bool saveWaited = m_load != nullptr && abandonLoad();
    // After a failed load the chosen file, its name on show and the grid still describe the
    // last file that loaded, so that reloading and saving take that one.
    if (const Outcome loadable = ConversionSession::checkLoadable(f); !loadable.done()) {
        dialogs().showMessage(loadable.message);
        keepLoadedFile();
        return;
    }

    const LoadedFile file{f, StaticText3->text(), ed_separator->text(),
                          BackgroundLoad::Request{path, spec, nullptr}};
    // A large file is read in the background, its first lines shown at once; a small one is
    // read before the window draws again, as quickly as a thread would start.
    if (QFileInfo(f).size() >= static_cast<qint64>(m_services.backgroundLoadFromBytes)) {
        m_saveAfterLoad = saveWaited;
        startBackgroundLoad(file);
        return;
    }

    // The file is read into fresh storage; the lines, counts and grid change only when the
    // whole file has been read.
    ReadLines read;
    read.typedSeparator = file.typedSeparator;
    PiecedLoadEnd end;
    if (const Outcome outcome = ConversionSession::readWhole(path, spec, read, end);
        !outcome.done()) {
        dialogs().showMessage(outcome.message);
        keepLoadedFile();
        return;
    }
    m_saveAfterLoad = saveWaited;
    m_session.adoptLoad(std::move(read));
    loadFinished(end, file, false);
}

void Fenster1::startBackgroundLoad(const LoadedFile& file)
{
    m_incomingFile = file;
    const std::uint64_t generation = ++m_loadGeneration;
    m_load = std::make_unique<BackgroundLoad>(
        file.request,
        [this, generation] {
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == m_loadGeneration)
                        takeLoadNews();
                    else
                        retireLoads();
                },
                Qt::QueuedConnection);
        },
        m_services.loadPieceRead);
    m_session.startIncoming(file.request.spec, file.typedSeparator);
    m_growGrid->stop();
    m_gridGrown.invalidate();
    m_loadDone = 0;
    m_loadTotal =
        static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(file.request.path).size(), 0));
    if (!m_restoring)
        m_earlierScroll = Listbox1->verticalScrollBar()->value();
    m_loadStrip->showRestoring(m_restoring);
    m_loadStrip->showProgress(0, m_loadTotal, waitingForLoad());
    m_loadStrip->show();
    m_loadStrip->raise();
    // The preview says that it waits.
    refreshPreview();
}

void Fenster1::takeLoadNews()
{
    if (m_load == nullptr)
        return;
    BackgroundLoad::News news = m_load->take();
    PiecedLines& incoming = m_session.incomingLines();
    const bool first = incoming.empty();
    for (SourceLines& piece : news.pieces)
        incoming.append(std::move(piece));
    m_session.incomingAdded(news.columnCount);
    m_loadDone = news.done;
    m_loadTotal = news.total;
    if (news.end) {
        m_growGrid->stop(); // the end shows every line
        m_load.reset();     // its thread has ended
        m_loadStrip->hide();
        if (const auto* error = std::get_if<LoadError>(&*news.end)) {
            if (std::exchange(m_restoring, false)) {
                lostParkedLines(error->message);
                return;
            }
            const bool saveWaited = abandonLoad();
            if (!error->cancelled)
                dialogs().showMessage(error->message + earlierDataKept()
                                      + (saveWaited ? notSaved : QString()));
            keepLoadedFile();
            return;
        }
        const auto& end = std::get<PiecedLoadEnd>(*news.end);
        const bool shown = m_gridModel->shownLines() == &incoming;
        m_session.finishIncoming(end.columnCount);
        loadFinished(end, m_incomingFile, shown);
        return;
    }
    if (first && !incoming.empty()) {
        // The first lines: the grid turns to the new file.
        Listbox1->horizontalHeader()->setDefaultSectionSize(
            GridModel::columnWidth(ed_breite->text(), Listbox1->viewport()->width()));
        const std::string& separator = m_incomingFile.request.spec.storedSeparator();
        m_gridModel->show(&incoming, separator, gridColumns(m_session.incomingColumnCount()));
        m_session.showIncoming();
        m_livePlan->linesChanged();
        Listbox1->scrollToTop();
        m_loadStrip->showProgress(m_loadDone, m_loadTotal, waitingForLoad());
        m_gridGrown.start();
        parkLoadedLines();
        return;
    }
    // The progress and the lines that came are shown a few times a second.
    constexpr qint64 gridGrowMs = 100;
    if (m_gridGrown.isValid() && m_gridGrown.elapsed() < gridGrowMs) {
        if (!m_growGrid->isActive())
            m_growGrid->start(static_cast<int>(gridGrowMs - m_gridGrown.elapsed()));
        return;
    }
    growGrid();
}

void Fenster1::growGrid()
{
    m_growGrid->stop();
    // A progress bar draws at once on a new value, and the window's pending changes with it.
    m_loadStrip->showProgress(m_loadDone, m_loadTotal, waitingForLoad());
    if (m_session.hasIncoming() && m_gridModel->shownLines() == &m_session.incomingLines()) {
        m_gridModel->linesAdded(gridColumns(m_session.incomingColumnCount()));
        m_livePlan->linesAdded();
    }
    m_gridGrown.start();
}

QString Fenster1::waitingForLoad() const
{
    if (m_saveAfterLoad)
        return QStringLiteral("Gespeichert wird, sobald die Datei ganz eingelesen ist.");
    return {};
}

void Fenster1::cancelLoad()
{
    // Lines read again are the only way back to them.
    if (m_load == nullptr || m_restoring)
        return;
    const bool saveWaited = abandonLoad();
    keepLoadedFile();
    if (saveWaited)
        dialogs().showMessage(QStringLiteral("Das Einlesen wurde abgebrochen.") + notSaved);
}

void Fenster1::retireLoads()
{
    // Taking a load's news lets it announce the next, its end among them.
    std::erase_if(m_retiringLoads, [](std::unique_ptr<BackgroundLoad>& load) {
        load->take();
        return load->finished();
    });
}

bool Fenster1::abandonLoad()
{
    ++m_loadGeneration; // news still on its way is for no load
    m_restoring = false;
    // Its thread stops at its next piece; the window does not wait for it.
    if (m_load != nullptr) {
        m_load->cancel();
        m_retiringLoads.push_back(std::move(m_load));
    }
    m_loadStrip->hide();
    const bool shown =
        m_session.hasIncoming() && m_gridModel->shownLines() == &m_session.incomingLines();
    // The save waited for the file that did not load.
    const bool saveWaited = std::exchange(m_saveAfterLoad, false);
    if (shown) {
        if (m_loadedFrom.chosen.isEmpty() || m_parked) {
            // Parked lines show again once they are read again.
            m_gridModel->show(nullptr, {}, 1);
        } else {
            m_gridModel->show(&m_session.loadedLines(), m_session.loadedSpec().storedSeparator(),
                              gridColumns(m_session.loadedColumnCount()));
            Listbox1->verticalScrollBar()->setValue(m_earlierScroll);
        }
    }
    m_session.dropIncoming();
    if (shown)
        m_livePlan->linesChanged();
    refreshPreview();
    return saveWaited;
}

void Fenster1::parkLoadedLines()
{
    if (m_parked || m_loadedFrom.chosen.isEmpty()
        || m_session.loadedLines().textBytes() < m_services.parkEarlierFromBytes)
        return;
    std::shared_ptr<const KeptFile> kept = KeptFile::open(m_loadedFrom.request.path);
    if (kept == nullptr || !(kept->stamp() == m_loadedStamp))
        return; // kept as they are: their file no longer holds them
    m_parked = ParkedLines{std::move(kept), m_earlierScroll};
    m_session.releaseLoadedLines();
}

void Fenster1::restoreParkedLines()
{
    if (!m_parked || m_load != nullptr)
        return;
    LoadedFile file = m_loadedFrom;
    file.request.kept = m_parked->file;
    m_restoring = true;
    startBackgroundLoad(file);
}

void Fenster1::lostParkedLines(const QString& reason)
{
    // Nothing is loaded now; the reason names the file.
    const bool saveWaited = abandonLoad();
    m_parked.reset();
    m_loadedFrom = {};
    m_session.forgetLoad();
    keepLoadedFile();
    dialogs().showMessage(QStringLiteral("Die bisher geladene Datei ließ sich nicht wieder "
                                         "einlesen. ")
                          + reason + (saveWaited ? notSaved : QString()));
}

void Fenster1::loadFinished(const PiecedLoadEnd& end, const LoadedFile& file, bool shown)
{
    const bool restored = std::exchange(m_restoring, false);
    const std::optional<ParkedLines> parked = std::exchange(m_parked, std::nullopt);
    // The file read is the chosen one, also when another choice was given up meanwhile.
    m_loadedFrom = file;
    m_loadedFrom.request.kept = nullptr;
    m_loadedStamp = end.stamp;
    keepLoadedFile();

    const int columns = gridColumns(m_session.loadedColumnCount());
    if (shown) {
        // The grid and the plan show these lines already, scrolled where the user went
        // meanwhile; Datenanfang has been sought in all but the last.
        m_gridModel->linesAdded(columns);
        m_livePlan->linesChanged();
    } else {
        // All columns get the same width. The model's reset gives every column the default
        // size.
        Listbox1->horizontalHeader()->setDefaultSectionSize(
            GridModel::columnWidth(ed_breite->text(), Listbox1->viewport()->width()));
        m_gridModel->show(&m_session.loadedLines(), m_session.loadedSpec().storedSeparator(),
                          columns);
        Listbox1->scrollToTop();
        m_livePlan->linesChanged();
    }

    if (restored) {
        // The lines are back as they were; the file held open cannot have been replaced, but
        // it can have been written to.
        Listbox1->verticalScrollBar()->setValue(parked ? parked->scroll : 0);
        if (parked && !(parked->file->stamp() == end.stamp))
            dialogs().showMessage(
                QStringLiteral("Die bisher geladene Datei %1 wurde inzwischen verändert und ist "
                               "so eingelesen, wie sie jetzt ist.")
                    .arg(file.request.path));
        if (m_saveAfterLoad && m_load == nullptr) {
            m_saveAfterLoad = false;
            btn_save_Action();
        }
        return;
    }
    const std::uint64_t thisLoad = ++m_loads;
    if (end.unclosedQuote)
        dialogs().showMessage(unclosedQuoteHint(end.unclosedQuoteLine));
    // A hint taken loads the file again, and a waiting save waits for that load too. That
    // load makes its own offers.
    offerSourceHints(file.request.path, file.request.spec.separator());
    if (m_loads == thisLoad && m_load == nullptr)
        offerAfterLoad(file.request.path);
    if (m_saveAfterLoad && m_load == nullptr) {
        m_saveAfterLoad = false;
        btn_save_Action();
    }
}

void Fenster1::offerSourceHints(const QString& path, const std::string& separator)
{
    if (!m_options.checkSource)
        return;
    const int row = pop_Encoding->currentIndex();
    const QString offered = path + QLatin1Char('\n') + QString::number(row) + QLatin1Char('\n')
                            + QString::fromStdString(separator) + QLatin1Char('\n')
                            + QString::number(m_options.csvQuotes ? 1 : 0);
    if (m_offeredHints.contains(offered))
        return;
    m_offeredHints.append(offered);

    // Each accepted question loads the file again, which asks the questions still open.
    const SourceSample sample = readSourceStartAndEnd(path);
    const SourceEncoding chosen = encodingForRow(row);
    if (const auto encoding = suggestedEncoding(sample.head, chosen)) {
        const HintQuestion question = encodingQuestion(*encoding, chosen);
        if (dialogs().askQuestion(question.text, question.accept, question.keep)) {
            pop_Encoding->setCurrentIndex(encodingRowOf(*encoding));
            Laden();
            return;
        }
    }
    if (const auto better = suggestedSeparator(sample.head, chosen, separator)) {
        // Where quoted fields hold the separator suggested, it alone would split them.
        const bool withQuotes =
            !m_options.csvQuotes
            && quotedFieldsHolding(sample.head, chosen, *better).separatorInside > 0;
        const HintQuestion question = separatorQuestion(*better, separator, withQuotes);
        if (dialogs().askQuestion(question.text, question.accept, question.keep)) {
            ed_separator->setText(QString::fromStdString(separatorAsTyped(*better)));
            if (withQuotes) {
                m_options.csvQuotes = true;
                showReadingOptions();
            }
            Laden();
            return;
        }
    } else if (!m_options.csvQuotes) {
        const QuotedFields quoted = quotedFieldsHolding(sample.head, chosen, separator);
        if (quoted.any()) {
            const HintQuestion question = quotesQuestion(quoted);
            if (dialogs().askQuestion(question.text, question.accept, question.keep)) {
                m_options.csvQuotes = true;
                showReadingOptions();
                Laden();
                return;
            }
        }
    }
    offerRowsHint(sample);
}

void Fenster1::offerRowsHint(const SourceSample& sample)
{
    ReadingChoices given;
    given.encoding = encodingForRow(pop_Encoding->currentIndex());
    given.separator = formSettings().readingSpec().separator();
    given.csvQuotes = m_options.csvQuotes;
    const ReadingProposal proposal = proposeReading(sample, given);
    const auto rows = rowsQuestion(proposal, ed_startpos->text().isEmpty(),
                                   ed_ignore->text().isEmpty(), m_options.noHeading);
    if (!rows
        || !dialogs().askQuestion(rows->question.text, rows->question.accept, rows->question.keep))
        return;
    if (!rows->startMarker.isEmpty())
        ed_startpos->setText(rows->startMarker);
    if (!rows->ignoreText.isEmpty())
        ed_ignore->setText(rows->ignoreText);
    if (rows->noHeading) {
        m_options.noHeading = true;
        showReadingOptions();
    }
    m_livePlan->update();
}

void Fenster1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(*event).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else
        QMainWindow::dragEnterEvent(event);
}

void Fenster1::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(*event);
    if (path.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    // A dropped file is chosen and loaded like one picked in the open dialog.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    openFile(path);
}

void Fenster1::openFile(const QString& path)
{
    chooseSourceFile(path);
    loadChosenFile();
}

} // namespace zaldora
