// A large file is loaded in the background: its first lines show while the rest is read,
// the progress shows along the grid's foot with a cancel button, and a cancel or a failed
// read leaves the file loaded before; a save or the preview asked for meanwhile waits for the
// whole file. Each with quotes read both ways.
#include "LoadGate.h"
#include "ScriptedServices.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"
#include "main_window/PreviewModel.h"
#include "main_window/PreviewWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::choose;
using zaldora::testing::click;
using zaldora::testing::control;
using zaldora::testing::gridRows;
using zaldora::testing::LoadGate;
using zaldora::testing::ScriptedWorld;
using zaldora::testing::type;
using zaldora::testing::writeFile;

namespace {

// Bytes read before the gate closes: the loader's first piece.
constexpr qint64 firstPieceBytes = 256 << 10;

// A bank export of `lines` payments, larger than the first piece. Every ninth subject is
// quoted and holds the separator, which only CSV quotes keep in the field; one line is left
// out by its BIC.
QByteArray paymentsFile(int lines)
{
    QByteArray bytes("Name;IBAN;BIC;Betreff;Betrag\r\n");
    for (int i = 1; i < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray subject =
            i % 9 == 0 ? "\"Rechnung " + n + "; Teil 2\"" : "Rechnung " + n + " M\xFCller";
        const QByteArray bic = i == 17 ? "00000000" : "COBADEFFXXX";
        bytes += "Kunde " + n + ";DE89370400440532013000;" + bic + ";" + subject + ";"
                 + QByteArray::number(i % 500) + ".25\r\n";
    }
    return bytes;
}

QString progressText(const MainWindow& w) { return control<QLabel>(w, "lbl_loadProgress")->text(); }

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window whose every load runs in the background and stops at `gate`, with the accounts
// filled and the first chosen, and quotes read as `csvQuotes` says.
struct Setup {
    ScriptedWorld world;
    LoadGate gate;
    std::unique_ptr<MainWindow> window;

    // With `parkFromBytes`, loaded lines of that many bytes give their memory back while
    // another file loads. `alsoTold` is told each piece read after the gate.
    explicit Setup(bool csvQuotes, bool background = true,
                   std::uint64_t parkFromBytes = ~std::uint64_t{0},
                   zaldora::LoadProgress alsoTold = {})
    {
        zaldora::MainWindowServices services = world.services();
        // The small file loads at once, the large one in the background.
        services.backgroundLoadFromBytes = background ? 64 << 10 : ~std::uint64_t{0};
        services.parkEarlierFromBytes = parkFromBytes;
        if (background) {
            services.loadPieceRead = [held = gate.hook(), alsoTold](std::uint64_t done,
                                                                    std::uint64_t total) {
                return held(done, total) && (!alsoTold || alsoTold(done, total));
            };
        }
        window = std::make_unique<MainWindow>(services);
        window->resize(900, 700);
        window->show();
        control<QComboBox>(*window, "pop_konten")->addItems({QStringLiteral("Girokonto")});
        if (csvQuotes)
            choose(*window, QStringLiteral("OptionCsvQuotes"));
        type(*window, "ed_klient", QStringLiteral("1"));
        type(*window, "ed_iban", QStringLiteral("2"));
        type(*window, "ed_bic", QStringLiteral("3"));
        type(*window, "ed_betreff", QStringLiteral("4"));
        type(*window, "ed_betrag", QStringLiteral("5"));
    }

    // A test that ends early leaves the loading thread at the gate; the window waits for it.
    ~Setup()
    {
        gate.release();
        window.reset();
    }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    // Opens `path` and waits until its load is held at the gate with its first lines in the
    // grid in place of the file before; false when that does not come.
    bool openHeld(const QString& path)
    {
        zaldora::testing::open(world, *window, path);
        return QTest::qWaitFor([this] {
            const zaldora::PiecedLines* shown = window->gridModel()->shownLines();
            return gate.holding() && shown != nullptr && shown != &window->loadedLines();
        });
    }

    // Loads `path` without a stop at the gate (it is open already, or the load is small).
    void loadWhole(const QString& path)
    {
        zaldora::testing::open(world, *window, path);
        QTRY_VERIFY_WITH_TIMEOUT(!window->loadRunning(), 20000);
    }
};

} // namespace

class BackgroundLoadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        large = writeFile(dir, QStringLiteral("gross.csv"), paymentsFile(9000));
        QVERIFY(QFileInfo(large).size() > 2 * firstPieceBytes);
        small = writeFile(dir, QStringLiteral("klein.csv"),
                          "Name;IBAN;BIC;Betreff;Betrag\nAlt;DE02120300000000202051;BYLADEM1001;"
                          "\"Miete; Mai\";10.00\n");
    }

    void quotes_data()
    {
        QTest::addColumn<bool>("csvQuotes");
        QTest::newRow("quotes deleted") << false;
        QTest::newRow("CSV quotes") << true;
    }

    void theFirstLinesShowWhileTheRestIsReadAndTheWholeGridMatchesALoadAtOnce_data()
    {
        quotes_data();
    }
    void theFirstLinesShowWhileTheRestIsReadAndTheWholeGridMatchesALoadAtOnce()
    {
        QFETCH(bool, csvQuotes);
        // The grid of the same file loaded at once, as a small file is. (One window at a
        // time: they share the menu bar.)
        QStringList wholeGrid;
        std::int64_t wholeColumns = 0;
        {
            Setup once(csvQuotes, false);
            type(*once.window, "ed_vorlage", QStringLiteral("1"));
            once.loadWhole(large);
            QCOMPARE(once.window->loadedLineCount(), std::int64_t{9000});
            wholeGrid = gridRows(*once.window);
            wholeColumns = once.window->loadedColumnCount();
        }

        Setup at(csvQuotes);
        zaldora::testing::open(at.world, *at.window, large);
        QTRY_VERIFY(at.gate.holding());
        QVERIFY(at.window->loadRunning());
        // The first piece's lines are on show, the rest not yet; nothing is the window's yet.
        QTRY_VERIFY(at.window->gridModel()->rowCount() > 100);
        QVERIFY(at.window->gridModel()->rowCount() < 9000);
        QCOMPARE(at.window->loadedLineCount(), std::int64_t{0});
        QVERIFY(control<QWidget>(*at.window, "loadProgress")->isVisible());
        const auto percent = firstPieceBytes * 100 / QFileInfo(large).size();
        QCOMPARE(progressText(*at.window),
                 QStringLiteral("Die Datei wird eingelesen … %1 %").arg(percent));
        // The form takes typing meanwhile.
        type(*at.window, "ed_vorlage", QStringLiteral("1"));
        QCOMPARE(control<QLineEdit>(*at.window, "ed_vorlage")->text(), QStringLiteral("1"));

        at.gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!at.window->loadRunning(), 20000);
        QVERIFY(!control<QWidget>(*at.window, "loadProgress")->isVisible());
        QCOMPARE(at.window->loadedLineCount(), std::int64_t{9000});
        QCOMPARE(at.window->gridModel()->rowCount(), 9000);
        QCOMPARE(at.window->loadedColumnCount(), wholeColumns);
        QCOMPARE(gridRows(*at.window), wholeGrid);
        QVERIFY(at.world.dialogs.messages.isEmpty());
    }

    void aCancelDuringTheLoadKeepsTheEarlierFile_data() { quotes_data(); }
    void aCancelDuringTheLoadKeepsTheEarlierFile()
    {
        QFETCH(bool, csvQuotes);
        Setup at(csvQuotes);
        at.loadWhole(small);
        const QStringList earlierGrid = gridRows(*at.window);
        const QString earlierName = control<QLabel>(*at.window, "StaticText3")->text();
        QCOMPARE(at.window->loadedLineCount(), std::int64_t{2});

        QVERIFY(at.openHeld(large));
        click(*at.window, "btn_cancelLoad");
        QVERIFY(!at.window->loadRunning());
        QVERIFY(!control<QWidget>(*at.window, "loadProgress")->isVisible());
        at.gate.release();
        // Whatever the loading thread still sends is for no load.
        QTest::qWait(200);
        QCOMPARE(at.window->sourceFile(), small);
        QCOMPARE(control<QLabel>(*at.window, "StaticText3")->text(), earlierName);
        QCOMPARE(at.window->loadedLineCount(), std::int64_t{2});
        QCOMPARE(gridRows(*at.window), earlierGrid);
        QVERIFY(at.world.dialogs.messages.isEmpty());
        // The earlier file is the one a reload takes.
        click(*at.window, "PushButton1");
        QVERIFY(!at.window->loadRunning());
        QCOMPARE(gridRows(*at.window), earlierGrid);
    }

    void aSavePressedDuringTheLoadWaitsAndThenWritesTheWholeFile_data() { quotes_data(); }
    void aSavePressedDuringTheLoadWaitsAndThenWritesTheWholeFile()
    {
        QFETCH(bool, csvQuotes);
        const QString direct = dir.filePath(QStringLiteral("direkt%1.txt").arg(csvQuotes));
        {
            Setup once(csvQuotes, false);
            once.loadWhole(large);
            once.world.dialogs.saveAnswers.enqueue(direct);
            click(*once.window, "btn_save");
            QCOMPARE(once.world.dialogs.confirmations, 1);
        }

        Setup at(csvQuotes);
        zaldora::testing::open(at.world, *at.window, large);
        QTRY_VERIFY(at.gate.holding());
        const QString target = dir.filePath(QStringLiteral("gewartet%1.txt").arg(csvQuotes));
        at.world.dialogs.saveAnswers.enqueue(target);
        click(*at.window, "btn_save");
        // Nothing is asked yet, and the strip says what waits.
        QVERIFY(at.world.dialogs.saveRequests.isEmpty());
        QVERIFY(progressText(*at.window)
                    .endsWith(QStringLiteral(
                        " – Gespeichert wird, sobald die Datei ganz eingelesen ist.")));
        at.gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(at.world.dialogs.confirmations, 1, 20000);
        QCOMPARE(at.world.dialogs.confirmed.first(),
                 QStringLiteral("8998|gewartet%1.txt").arg(csvQuotes));
        QCOMPARE(contentsOf(target), contentsOf(direct));
        QVERIFY(at.world.dialogs.messages.isEmpty());
    }

    void aReadErrorInTheMiddleOfTheLoadKeepsTheEarlierFile_data() { quotes_data(); }
    void aReadErrorInTheMiddleOfTheLoadKeepsTheEarlierFile()
    {
        QFETCH(bool, csvQuotes);
        const QString changing = writeFile(dir, QStringLiteral("aendert.csv"), paymentsFile(9000));
        Setup at(csvQuotes);
        at.loadWhole(small);
        const QStringList earlierGrid = gridRows(*at.window);

        QVERIFY(at.openHeld(changing));
        // Another program writes to the file while it is read.
        {
            QFile file(changing);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("Nachzuegler;DE89370400440532013000;COBADEFFXXX;x;1.00\n") > 0);
        }
        at.gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!at.window->loadRunning(), 20000);
        QCOMPARE(
            at.world.dialogs.messages,
            QStringList{QStringLiteral("Datei %1 kann nicht gelesen werden. Die Datei hat sich "
                                       "während des Lesens verändert. Die bisher geladenen "
                                       "Daten bleiben unverändert.")
                            .arg(QDir::toNativeSeparators(changing))});
        QCOMPARE(at.window->sourceFile(), small);
        QCOMPARE(at.window->loadedLineCount(), std::int64_t{2});
        QCOMPARE(gridRows(*at.window), earlierGrid);
        QVERIFY(!control<QWidget>(*at.window, "loadProgress")->isVisible());
    }

    // Lines given back while another file loads come back when that load ends without them:
    // read again from their file as it was opened, whatever has taken its name meanwhile.
    void parkedLinesAreReadAgainFromTheFileHeldOpen_data()
    {
        QTest::addColumn<bool>("csvQuotes");
        QTest::addColumn<bool>("readError");
        QTest::newRow("cancel, quotes deleted") << false << false;
        QTest::newRow("cancel, CSV quotes") << true << false;
        QTest::newRow("read error, quotes deleted") << false << true;
        QTest::newRow("read error, CSV quotes") << true << true;
    }
    void parkedLinesAreReadAgainFromTheFileHeldOpen()
    {
        QFETCH(bool, csvQuotes);
        QFETCH(bool, readError);
        const QString earlier = writeFile(dir, QStringLiteral("frueher.csv"), contentsOf(small));
        const QString incoming = writeFile(dir, QStringLiteral("neu.csv"), paymentsFile(9000));
        Setup at(csvQuotes, true, 0);
        at.loadWhole(earlier);
        const QStringList earlierGrid = gridRows(*at.window);
        QCOMPARE(at.window->loadedLineCount(), std::int64_t{2});

        QVERIFY(at.openHeld(incoming));
        // The earlier lines have given their memory back; another file takes their name.
        QVERIFY(at.window->loadedLines().empty());
        QVERIFY(QFile::remove(earlier));
        writeFile(dir, QStringLiteral("frueher.csv"), paymentsFile(5));

        if (readError) {
            QFile file(incoming);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("Nachzuegler;DE89370400440532013000;COBADEFFXXX;x;1.00\n") > 0);
            file.close();
            at.gate.release();
            QTRY_VERIFY_WITH_TIMEOUT(at.world.dialogs.messages.size() == 1, 20000);
            QVERIFY(at.world.dialogs.messages.first().endsWith(
                QStringLiteral("Die bisher geladenen Daten bleiben unverändert.")));
        } else {
            click(*at.window, "btn_cancelLoad");
            at.gate.release();
            QVERIFY(at.world.dialogs.messages.isEmpty());
            // They are read again, which cannot be cancelled: it is the only way back to them.
            QVERIFY(at.window->loadRunning());
            QVERIFY(progressText(*at.window)
                        .startsWith(QStringLiteral("Die bisher geladene Datei wird wieder "
                                                   "eingelesen … ")));
            QVERIFY(!control<QWidget>(*at.window, "btn_cancelLoad")->isVisible());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!at.window->loadRunning(), 20000);
        QVERIFY(!control<QWidget>(*at.window, "loadProgress")->isVisible());
        QCOMPARE(at.window->sourceFile(), earlier);
        QCOMPARE(at.window->loadedLineCount(), std::int64_t{2});
        QCOMPARE(gridRows(*at.window), earlierGrid);
        QCOMPARE(at.world.dialogs.messages.size(), readError ? 1 : 0);
    }

    // A program that wrote into the file held open has taken the earlier lines with it: what
    // the file holds now is read, and the window says so.
    void parkedLinesWhoseFileWasWrittenToAreReadAsItIsNow()
    {
        const QString earlier =
            writeFile(dir, QStringLiteral("beschrieben.csv"), contentsOf(small));
        Setup at(false, true, 0);
        at.loadWhole(earlier);
        QVERIFY(at.openHeld(large));
        {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("Neu;DE02120300000000202051;BYLADEM1001;Juni;11.00\n") > 0);
        }
        click(*at.window, "btn_cancelLoad");
        at.gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!at.window->loadRunning(), 20000);
        QCOMPARE(at.window->loadedLineCount(), std::int64_t{3});
        QCOMPARE(at.world.dialogs.messages,
                 QStringList{QStringLiteral("Die bisher geladene Datei %1 wurde inzwischen "
                                            "verändert und ist so eingelesen, wie sie jetzt ist.")
                                 .arg(QDir::toNativeSeparators(earlier))});
    }

    // Parked lines whose file changes while they are read again are lost: the window has no
    // file loaded then, and says why.
    void parkedLinesThatCannotBeReadAgainLeaveNoFileAndSaySo()
    {
        const QString earlier = writeFile(dir, QStringLiteral("verloren.csv"), contentsOf(large));
        const QString incoming = writeFile(dir, QStringLiteral("anders.csv"), paymentsFile(7000));
        const auto earlierBytes = static_cast<std::uint64_t>(QFileInfo(earlier).size());
        std::atomic<bool> armed{false};
        std::atomic<bool> written{false};
        // Once armed, the earlier file is written to while it is read again (the other file
        // has another size).
        Setup at(false, true, 0, [&](std::uint64_t, std::uint64_t total) {
            if (armed && total == earlierBytes && !written.exchange(true)) {
                QFile file(earlier);
                if (file.open(QIODevice::Append))
                    file.write("Neu;DE02120300000000202051;BYLADEM1001;Juni;11.00\n");
            }
            return true;
        });
        at.gate.release();
        at.loadWhole(earlier);
        at.gate.closeAgain();
        QVERIFY(at.openHeld(incoming));
        QVERIFY(at.window->loadedLines().empty());

        armed = true;
        click(*at.window, "btn_cancelLoad");
        at.gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!at.window->loadRunning(), 20000);
        QVERIFY(written);
        QCOMPARE(at.world.dialogs.messages,
                 QStringList{QStringLiteral("Die bisher geladene Datei ließ sich nicht wieder "
                                            "einlesen. Datei %1 kann nicht gelesen werden. Die "
                                            "Datei hat sich während des Lesens verändert.")
                                 .arg(QDir::toNativeSeparators(earlier))});
        QCOMPARE(at.window->sourceFile(), QString());
        QCOMPARE(at.window->loadedLineCount(), std::int64_t{0});
        QCOMPARE(at.window->gridModel()->rowCount(), 0);
        QCOMPARE(control<QLabel>(*at.window, "StaticText3")->text(), QString());
        // Nothing to save.
        click(*at.window, "btn_save");
        QCOMPARE(at.world.dialogs.messages.last(), QStringLiteral("Zuerst Datei auswählen"));
    }

    void thePreviewWaitsForTheLoadAndSaysSo()
    {
        QString wholeSummary;
        int wholeRecords = 0;
        {
            Setup once(false, false);
            once.loadWhole(large);
            once.window->openPreview();
            QTRY_VERIFY_WITH_TIMEOUT(once.window->preview()->model()->complete(), 20000);
            wholeSummary = once.window->preview()->lbl_summary->text();
            wholeRecords = once.window->preview()->model()->rowCount();
        }

        Setup at(false);
        QVERIFY(at.openHeld(large));
        at.window->openPreview();
        zaldora::PreviewWindow* preview = at.window->preview();
        QVERIFY(preview != nullptr);
        QCOMPARE(preview->lbl_summary->text(),
                 QStringLiteral("Die Vorschau folgt, sobald die Datei ganz eingelesen ist."));
        QCOMPARE(preview->model()->rowCount(), 0);
        at.gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!at.window->loadRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(preview->model()->complete(), 20000);
        QVERIFY(preview->lbl_summary->text().startsWith(QStringLiteral("8998 Vorlagen")));
        QCOMPARE(preview->lbl_summary->text(), wholeSummary);
        QCOMPARE(preview->model()->rowCount(), wholeRecords);
    }

private:
    QTemporaryDir dir;
    QString large;
    QString small;
};

QTEST_MAIN(BackgroundLoadTest)
#include "background_load_test.moc"
