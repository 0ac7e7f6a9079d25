// Choosing and loading the source file.
#include "main_window/MainWindow.h"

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
void MainWindow::loadChosenFile()
{
    if (!m_sourceFile.isEmpty() && QFileInfo::exists(m_sourceFile)) {
        // A newly chosen file is read at once with the profile its heading calls for.
        chooseProfileFor(m_sourceFile);
        loadFile();
        return;
    }
    dialogs().showMessage(chooseFirst);
    if (!m_sourceFile.isEmpty())
        keepLoadedFile();
}

void MainWindow::keepLoadedFile()
{
    m_sourceFile = m_loadedFrom.chosen;
    m_fileName->setText(m_loadedFrom.label);
    m_fileName->setToolTip(m_loadedFrom.chosen.isEmpty() ? QString()
                                                          : fullPath(m_loadedFrom.chosen));
    // No other file comes in place of lines parked for a load.
    restoreParkedLines();
}

void MainWindow::chooseFileInDialog()
{
    // The next source file is most likely where the last one was.
    chooseSourceFile(dialogs().chooseFileToOpen(m_sourceFolder));
}

// An empty path forgets the file but leaves the name of the one before on show. A name too
// long for the label keeps its start and its end, which tell files apart more often than
// the middle; the full path is the label's tooltip.
void MainWindow::chooseSourceFile(const QString& path)
{
    m_sourceFile = path;
    if (m_sourceFile.isEmpty())
        return;
    const QFileInfo file(m_sourceFile);
    m_sourceFolder = file.absolutePath();
    m_fileName->setText(m_fileName->fontMetrics().elidedText(
        file.fileName(), Qt::ElideMiddle, m_fileName->contentsRect().width()));
    m_fileName->setToolTip(fullPath(m_sourceFile));
}

void MainWindow::chooseFileClicked()
{
    chooseFileInDialog();
    loadChosenFile();
}

void MainWindow::reloadClicked()
{
    if (!m_sourceFile.isEmpty())
        loadFile();
    else
        dialogs().showMessage(chooseFirst);
}

void MainWindow::loadFile()
{
    const ReadingSpec spec = formSettings().readingSpec();
    m_lastLoadSeparator = spec.storedSeparator();
    const QString path = fullPath(m_sourceFile);
    // A load still running gives way to this one; the grid shows the file before it again
    // until this one's first lines come, and a save that waited waits for this one.
    const bool saveWaited = m_session.loadRunning() && abandonLoad();
    // After a failed load the chosen file, its name on show and the grid still describe the
    // last file that loaded, so that reloading and saving take that one.
    if (const Outcome loadable = ConversionSession::checkLoadable(m_sourceFile); !loadable.done()) {
        dialogs().showMessage(loadable.message);
        keepLoadedFile();
        return;
    }

    const LoadedFile file{m_sourceFile, m_fileName->text(), m_separatorField->text(),
                          BackgroundLoad::Request{path, spec, nullptr}};
    // A large file is read in the background, its first lines shown at once; a small one is
    // read before the window draws again, as quickly as a thread would start.
    if (QFileInfo(m_sourceFile).size() >= static_cast<qint64>(m_services.backgroundLoadFromBytes)) {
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

void MainWindow::startBackgroundLoad(const LoadedFile& file)
{
    m_incomingFile = file;
    m_session.startLoad(
        file.request, file.typedSeparator,
        [this](std::uint64_t load) {
            QMetaObject::invokeMethod(
                this,
                [this, load] {
                    if (m_session.isRunningLoad(load))
                        takeLoadNews();
                    else
                        m_session.retireLoads();
                },
                Qt::QueuedConnection);
        },
        m_services.loadPieceRead);
    m_growGrid->stop();
    m_gridGrown.invalidate();
    m_loadDone = 0;
    m_loadTotal =
        static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(file.request.path).size(), 0));
    if (!m_restoring)
        m_earlierScroll = m_grid->verticalScrollBar()->value();
    m_loadStrip->showRestoring(m_restoring);
    m_loadStrip->showProgress(0, m_loadTotal, waitingForLoad());
    m_loadStrip->show();
    m_loadStrip->raise();
    // The preview says that it waits.
    refreshPreview();
}

void MainWindow::takeLoadNews()
{
    if (!m_session.loadRunning())
        return;
    ConversionSession::LoadNews news = m_session.takeLoadNews();
    const PiecedLines& incoming = m_session.incomingLines();
    m_loadDone = news.done;
    m_loadTotal = news.total;
    if (news.end) {
        m_growGrid->stop(); // the end shows every line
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
    if (news.firstLines) {
        // The first lines: the grid turns to the new file.
        m_grid->horizontalHeader()->setDefaultSectionSize(
            GridModel::columnWidth(m_columnWidthField->text(), m_grid->viewport()->width()));
        const std::string& separator = m_incomingFile.request.spec.storedSeparator();
        m_gridModel->show(&incoming, separator, gridColumns(m_session.incomingColumnCount()));
        m_session.showIncoming();
        m_livePlan->linesChanged();
        m_grid->scrollToTop();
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

void MainWindow::growGrid()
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

QString MainWindow::waitingForLoad() const
{
    if (m_saveAfterLoad)
        return QStringLiteral("Gespeichert wird, sobald die Datei ganz eingelesen ist.");
    return {};
}

void MainWindow::cancelLoad()
{
    // Lines read again are the only way back to them.
    if (!m_session.loadRunning() || m_restoring)
        return;
    const bool saveWaited = abandonLoad();
    keepLoadedFile();
    if (saveWaited)
        dialogs().showMessage(QStringLiteral("Das Einlesen wurde abgebrochen.") + notSaved);
}

bool MainWindow::abandonLoad()
{
    m_restoring = false;
    // Its thread stops at its next piece; the window does not wait for it.
    m_session.cancelLoad();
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
            m_grid->verticalScrollBar()->setValue(m_earlierScroll);
        }
    }
    m_session.dropIncoming();
    if (shown)
        m_livePlan->linesChanged();
    refreshPreview();
    return saveWaited;
}

void MainWindow::parkLoadedLines()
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

void MainWindow::restoreParkedLines()
{
    if (!m_parked || m_session.loadRunning())
        return;
    LoadedFile file = m_loadedFrom;
    file.request.kept = m_parked->file;
    m_restoring = true;
    startBackgroundLoad(file);
}

void MainWindow::lostParkedLines(const QString& reason)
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

void MainWindow::loadFinished(const PiecedLoadEnd& end, const LoadedFile& file, bool shown)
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
        m_grid->horizontalHeader()->setDefaultSectionSize(
            GridModel::columnWidth(m_columnWidthField->text(), m_grid->viewport()->width()));
        m_gridModel->show(&m_session.loadedLines(), m_session.loadedSpec().storedSeparator(),
                          columns);
        m_grid->scrollToTop();
        m_livePlan->linesChanged();
    }

    if (restored) {
        // The lines are back as they were; the file held open cannot have been replaced, but
        // it can have been written to.
        m_grid->verticalScrollBar()->setValue(parked ? parked->scroll : 0);
        if (parked && !(parked->file->stamp() == end.stamp))
            dialogs().showMessage(
                QStringLiteral("Die bisher geladene Datei %1 wurde inzwischen verändert und ist "
                               "so eingelesen, wie sie jetzt ist.")
                    .arg(file.request.path));
        if (m_saveAfterLoad && !m_session.loadRunning()) {
            m_saveAfterLoad = false;
            saveClicked();
        }
        return;
    }
    const std::uint64_t thisLoad = ++m_loads;
    if (end.unclosedQuote)
        dialogs().showMessage(unclosedQuoteHint(end.unclosedQuoteLine));
    // A hint taken loads the file again, and a waiting save waits for that load too. That
    // load makes its own offers.
    offerSourceHints(file.request.path, file.request.spec.separator());
    if (m_loads == thisLoad && !m_session.loadRunning())
        offerAfterLoad(file.request.path);
    if (m_saveAfterLoad && !m_session.loadRunning()) {
        m_saveAfterLoad = false;
        saveClicked();
    }
}

void MainWindow::offerSourceHints(const QString& path, const std::string& separator)
{
    if (!m_options.checkSource)
        return;
    const int row = m_encodingChoice->currentIndex();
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
            m_encodingChoice->setCurrentIndex(encodingRowOf(*encoding));
            loadFile();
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
            m_separatorField->setText(QString::fromStdString(separatorAsTyped(*better)));
            if (withQuotes) {
                m_options.csvQuotes = true;
                showReadingOptions();
            }
            loadFile();
            return;
        }
    } else if (!m_options.csvQuotes) {
        const QuotedFields quoted = quotedFieldsHolding(sample.head, chosen, separator);
        if (quoted.any()) {
            const HintQuestion question = quotesQuestion(quoted);
            if (dialogs().askQuestion(question.text, question.accept, question.keep)) {
                m_options.csvQuotes = true;
                showReadingOptions();
                loadFile();
                return;
            }
        }
    }
    offerRowsHint(sample);
}

void MainWindow::offerRowsHint(const SourceSample& sample)
{
    ReadingChoices given;
    given.encoding = encodingForRow(m_encodingChoice->currentIndex());
    given.separator = formSettings().readingSpec().separator();
    given.csvQuotes = m_options.csvQuotes;
    const ReadingProposal proposal = proposeReading(sample, given);
    const auto rows = rowsQuestion(proposal, m_startMarkerField->text().isEmpty(),
                                   m_ignoreField->text().isEmpty(), m_options.noHeading);
    if (!rows
        || !dialogs().askQuestion(rows->question.text, rows->question.accept, rows->question.keep))
        return;
    if (!rows->startMarker.isEmpty())
        m_startMarkerField->setText(rows->startMarker);
    if (!rows->ignoreText.isEmpty())
        m_ignoreField->setText(rows->ignoreText);
    if (rows->noHeading) {
        m_options.noHeading = true;
        showReadingOptions();
    }
    m_livePlan->update();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(*event).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else
        QMainWindow::dragEnterEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event)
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

void MainWindow::openFile(const QString& path)
{
    chooseSourceFile(path);
    loadChosenFile();
}

} // namespace zaldora
