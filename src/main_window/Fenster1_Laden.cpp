// Choosing and loading the source file.
#include "main_window/Fenster1.h"

#include "conversion/ReadingHints.h"
#include "conversion/ReadingProposal.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/SourceSniffer.h"
#include "main_window/GridModel.h"
#include "main_window/LivePlan.h"
#include "main_window/UserDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QTableView>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <memory>
#include <variant>

namespace zaldora {

namespace {

const QString chooseFirst = QStringLiteral("Zuerst Datei auswählen");
const QString earlierDataKept = QStringLiteral(" Die bisher geladenen Daten bleiben unverändert.");

// Only a regular file can be read to its end with a progress to show: a device may never
// end and a pipe may block the window until something writes into it.
bool isReadableAsFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() || info.isDir();
}

// A progress dialog for a load that takes longer than about half a second; quicker loads
// show none.
class LoadProgressDialog {
public:
    explicit LoadProgressDialog(QWidget* window) : m_window(window) { m_clock.start(); }
    ~LoadProgressDialog() { delete m_dialog; }
    LoadProgressDialog(const LoadProgressDialog&) = delete;
    LoadProgressDialog& operator=(const LoadProgressDialog&) = delete;

    LoadProgress callback()
    {
        return [this](std::uint64_t done, std::uint64_t total) { return update(done, total); };
    }

private:
    static constexpr int steps = 1000;

    bool update(std::uint64_t done, std::uint64_t total)
    {
        if (m_dialog == nullptr) {
            if (m_clock.elapsed() < 500 || done >= total)
                return true;
            m_dialog = new QProgressDialog(QStringLiteral("Die Datei wird eingelesen …"),
                                           cancelButtonText(), 0, steps, m_window);
            m_dialog->setObjectName(QStringLiteral("loadProgress"));
            m_dialog->setWindowModality(Qt::WindowModal);
            m_dialog->setMinimumDuration(0);
            m_dialog->setAutoClose(false);
            m_dialog->setAutoReset(false);
            m_dialog->show();
        }
        // Setting the value of a modal progress dialog lets it draw and notice the cancel button.
        m_dialog->setValue(static_cast<int>(done * steps / std::max<std::uint64_t>(total, 1)));
        return !m_dialog->wasCanceled();
    }

    QWidget* m_window;
    QElapsedTimer m_clock;
    QPointer<QProgressDialog> m_dialog;
};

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
    f = m_loadedFile;
    StaticText3->setText(m_loadedFileLabel);
    StaticText3->setToolTip(m_loadedFile.isEmpty() ? QString() : fullPath(m_loadedFile));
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
    const std::string separator = separatorInEffect(ed_separator->text().toStdString());
    const QuoteRule quotes = formSettings().quoteRule();
    trennzeichen = storedSeparator(separator, quotes);
    const QString path = fullPath(f);
    // After a failed load the chosen file, its name on show and the grid still describe the
    // last file that loaded, so that reloading and saving take that one.
    if (!QFileInfo::exists(f)) {
        dialogs().showMessage(missingSourceMessage(path));
        keepLoadedFile();
        return;
    }
    if (!isReadableAsFile(f)) {
        dialogs().showMessage(
            QStringLiteral("Datei %1 ist keine gewöhnliche Datei, sondern ein Gerät, eine Pipe "
                           "oder ein Socket, und wird nicht gelesen. Für einen Datenstrom gibt es "
                           "den Befehl zaldora-vorlagen.")
                .arg(path)
            + earlierDataKept);
        keepLoadedFile();
        return;
    }

    // The file is read into fresh storage; the lines, counts and grid change only when the
    // whole file has been read.
    LoadResult result = [&] {
        LoadProgressDialog progress(this);
        return loadSourceFile(path, encodingForRow(pop_Encoding->currentIndex()), separator,
                              progress.callback(), quotes);
    }();
    if (const auto* error = std::get_if<LoadError>(&result)) {
        if (!error->cancelled)
            dialogs().showMessage(error->message + earlierDataKept);
        keepLoadedFile();
        return;
    }
    auto& loaded = std::get<LoadedSource>(result);
    m_loadedFile = f;
    m_loadedFileLabel = StaticText3->text();
    zeilen = std::move(loaded.lines);
    anz_zeilen = static_cast<std::int64_t>(zeilen.size());
    anz_spalten = loaded.columnCount;

    // All columns get the same width. The model's reset gives every column the default size.
    Listbox1->horizontalHeader()->setDefaultSectionSize(
        GridModel::columnWidth(ed_breite->text(), Listbox1->viewport()->width()));
    constexpr std::int64_t mostColumns = std::numeric_limits<int>::max();
    m_gridModel->show(&zeilen, trennzeichen, static_cast<int>(std::min(anz_spalten, mostColumns)));
    m_livePlan->setLoaded(&zeilen, trennzeichen, anz_spalten);
    Listbox1->scrollToTop();
    const std::uint64_t thisLoad = ++m_loads;

    if (loaded.unclosedQuote)
        dialogs().showMessage(unclosedQuoteHint(loaded.unclosedQuoteLine));
    offerSourceHints(path, separator);
    // A hint that was taken loaded the file again, and that load made its own offers.
    if (m_loads == thisLoad)
        offerAfterLoad(path);
}

void Fenster1::offerSourceHints(const QString& path, const std::string& separator)
{
    if (!m_checkSource)
        return;
    const int row = pop_Encoding->currentIndex();
    const QString offered = path + QLatin1Char('\n') + QString::number(row) + QLatin1Char('\n')
                            + QString::fromStdString(separator) + QLatin1Char('\n')
                            + QString::number(m_csvQuotes ? 1 : 0);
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
            !m_csvQuotes && quotedFieldsHolding(sample.head, chosen, *better).separatorInside > 0;
        const HintQuestion question = separatorQuestion(*better, separator, withQuotes);
        if (dialogs().askQuestion(question.text, question.accept, question.keep)) {
            ed_separator->setText(QString::fromStdString(separatorAsTyped(*better)));
            if (withQuotes) {
                m_csvQuotes = true;
                showReadingOptions();
            }
            Laden();
            return;
        }
    } else if (!m_csvQuotes) {
        const QuotedFields quoted = quotedFieldsHolding(sample.head, chosen, separator);
        if (quoted.any()) {
            const HintQuestion question = quotesQuestion(quoted);
            if (dialogs().askQuestion(question.text, question.accept, question.keep)) {
                m_csvQuotes = true;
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
    given.separator = separatorInEffect(ed_separator->text().toStdString());
    given.csvQuotes = m_csvQuotes;
    const ReadingProposal proposal = proposeReading(sample, given);
    const auto rows = rowsQuestion(proposal, ed_startpos->text().isEmpty(),
                                   ed_ignore->text().isEmpty(), m_noHeading);
    if (!rows
        || !dialogs().askQuestion(rows->question.text, rows->question.accept, rows->question.keep))
        return;
    if (!rows->startMarker.isEmpty())
        ed_startpos->setText(rows->startMarker);
    if (!rows->ignoreText.isEmpty())
        ed_ignore->setText(rows->ignoreText);
    if (rows->noHeading) {
        m_noHeading = true;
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
