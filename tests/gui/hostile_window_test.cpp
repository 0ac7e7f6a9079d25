// The window against hostile and careless use: a field of megabytes in the grid, a source that
// is a device or a pipe, a failed load after a good one, a drop that offers "move", and a save
// dialog pointed at the source itself.
#include "ScriptedServices.h"
#include "WindowDriver.h"

#include "banking_bridge/AccountQuery.h"
#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"
#include "main_window/UserDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <optional>

#include <sys/stat.h>

using MainWindow = zaldora::MainWindow;
using zaldora::GridModel;
using zaldora::testing::click;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::grid;
using zaldora::testing::label;
using zaldora::testing::ScriptedWorld;
using zaldora::testing::writeFile;

namespace {

// Returns the file's bytes, or the marker "<unreadable>" when it cannot be opened, so a missing
// target fails a QCOMPARE with a visible value instead of comparing as empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opens `path`; a large file loads in the background, and what follows looks at the whole of it.
void choose(ScriptedWorld& world, MainWindow& w, const QString& path)
{
    zaldora::testing::open(world, w, path);
    // Polls the event loop until no load runs, for up to sixty seconds; without this wait the
    // checks that follow could read a grid that is only partly filled.
    QTRY_VERIFY_WITH_TIMEOUT(!w.loadRunning(), 60000);
}

// Reads the display text through the grid's model; an index outside the rows or columns is invalid
// and yields an empty string.
QString cell(const MainWindow& w, int row, int column)
{
    return grid(w)->model()->index(row, column).data().toString();
}

// A program laid out like a bundle whose account script starts a child that would outlive
// it, and then hangs.
class HangingScript {
public:
    // Only the folders and the script are created; nothing is written at the bin/program path that
    // the options name.
    HangingScript()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("bin"));
        QDir(m_root.path()).mkpath(QStringLiteral("Resources"));
        QFile script(m_root.filePath(QStringLiteral("Resources/Kontennamen ermitteln.scpt")));
        if (script.open(QIODevice::WriteOnly)) {
            // The script puts its own pid ($$) and its background child's pid ($!), separated by a
            // space, into the pid file and then waits on the child, so it never ends by itself;
            // the path is enclosed in single quotes for the shell.
            script.write("#!/bin/sh\nsleep 1000 & echo $$ $! > '" + QFile::encodeName(pidFile())
                         + "'\nwait\n");
            script.close();
            // Owner read and execute only, set after closing, so the script can be run as a
            // program.
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }

    // The time limit of sixty seconds is far beyond what the tests wait, so in these tests the
    // cancel ends the query, not the limit; `wait` is held by pointer and must outlive the query.
    zaldora::AccountQueryOptions options(zaldora::AccountQueryWait& wait) const
    {
        zaldora::AccountQueryOptions o;
        o.executablePath = m_root.filePath(QStringLiteral("bin/program"));
        o.timeLimit = std::chrono::seconds(60);
        o.wait = &wait;
        return o;
    }

    // Whether the script and its child have both ended, waiting up to ten seconds.
    bool allEnded() const
    {
        QFile file(pidFile());
        // No pid file yet means the script never got as far as starting its child, which counts as
        // not ended.
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> pids = file.readAll().trimmed().split(' ');
        // Anything other than exactly two pids, such as a half-written file, counts as not ended.
        if (pids.size() != 2)
            return false;
        // A thousand turns of ten milliseconds give the ten seconds; each turn lets the event loop
        // run.
        for (int turn = 0; turn < 1000; ++turn) {
            if (std::none_of(pids.begin(), pids.end(), [](const QByteArray& pid) {
                    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
                    // A pid with no readable stat file has gone entirely and counts as ended.
                    if (!stat.open(QIODevice::ReadOnly))
                        return false;
                    const QByteArray line = stat.readAll();
                    // The state letter follows the last ')' and a space; for "1234 (sh) S 1 ..."
                    // the ')' sits at index 8, so index 10 holds 'S'. The last ')' is used because
                    // the name in parentheses may contain one, and a zombie ('Z') counts as ended.
                    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
                }))
                return true;
            QTest::qWait(10);
        }
        return false;
    }

    // The script writes the pid file only after putting its child in the background, so two fields
    // mean the child exists.
    bool hasStartedItsChild() const
    {
        QFile file(pidFile());
        return file.open(QIODevice::ReadOnly) && file.readAll().trimmed().split(' ').size() == 2;
    }

private:
    QString pidFile() const { return m_root.filePath(QStringLiteral("pids")); }
    // The temporary folder, and the script and pid file inside it, are removed when the object is
    // destroyed.
    QTemporaryDir m_root;
};

} // namespace

class HostileWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode makes QStandardPaths point at test locations, so settings written by the window
    // stay out of the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void aHugeFieldIsShownCutButSavedWhole()
    {
        QTemporaryDir dir;
        // 20 << 20 is 20,971,520 bytes, a single field of twenty megabytes.
        const QByteArray huge(20 << 20, 'x');
        const QString path =
            writeFile(dir, QStringLiteral("riesig.csv"), "Kopf;B\n" + huge + ";kurz\nä€;y\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        w.resize(900, 600);
        w.show();
        combo(w, "pop_Encoding")->setCurrentIndex(2); // UTF-8
        choose(world, w, path);
        // No message means the load of the huge field reported no error.
        QVERIFY(world.dialogs.messages.isEmpty());

        const QString shown = cell(w, 1, 0);
        // The shown text is at most the bound plus one unit for the ellipsis (U+2026).
        QVERIFY(shown.size() <= GridModel::shownCharacters + 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QCOMPARE(shown.left(10), QStringLiteral("xxxxxxxxxx"));
        // The cell after the huge one and the next row are unaffected by the cut.
        QCOMPARE(cell(w, 1, 1), QStringLiteral("kurz"));
        QCOMPARE(cell(w, 2, 0), QStringLiteral("ä€"));
        // Painting the grid lays out what the cells show, never the whole field.
        const QPixmap picture = grid(w)->grab();
        // A null pixmap would mean the grab, and so the painting, failed.
        QVERIFY(!picture.isNull());

        // Maps the first column to the template name and chooses an account, which saving needs.
        field(w, "ed_vorlage")->setText(QStringLiteral("1"));
        combo(w, "pop_konten")->addItem(QStringLiteral("Giro"));
        combo(w, "pop_konten")->setCurrentIndex(0);
        const QString target = dir.filePath(QStringLiteral("Vorlagen.txt"));
        // The scripted save dialog answers with this path.
        world.dialogs.saveAnswers.enqueue(target);
        click(w, "btn_save");
        // The joined messages are printed on failure to show why the save was refused.
        QVERIFY2(world.dialogs.messages.isEmpty(), qPrintable(world.dialogs.messages.join('\n')));
        const QByteArray rest(11, '\t'); // the eleven fields not mapped
        // Only the two rows after the header appear, each as the account, a tab, the field in
        // full, not cut, and the eleven tabs; with the field of twenty megabytes that is the whole
        // of it.
        QCOMPARE(readAll(target), "Giro\t" + huge + rest + "\nGiro\tä€" + rest + "\n");
    }

    void aCutNeverSplitsACharacterOfTwoUnits()
    {
        // U+1F600 takes two UTF-16 units; the bound falls between them.
        QByteArray field(GridModel::shownCharacters - 1, 'a');
        for (int i = 0; i < 10; ++i)
            field += "\xF0\x9F\x98\x80";
        // With a bound N, the field is N-1 'a's and then surrogate pairs, so the unit at index N-1
        // is the first emoji's high surrogate; the cut drops the whole pair and the result is N-1
        // 'a's plus the ellipsis, N units.
        const QString shown = GridModel::shownText({field.constData(), std::size_t(field.size())});
        QCOMPARE(shown.size(), GridModel::shownCharacters);
        // The unit before the ellipsis must not be a high surrogate left without its partner.
        QVERIFY(!shown.at(shown.size() - 2).isHighSurrogate());
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // A field exactly at the bound is returned as it stands, with no ellipsis.
        const QByteArray fits(GridModel::shownCharacters, 'b');
        QCOMPARE(GridModel::shownText({fits.constData(), std::size_t(fits.size())}),
                 QString::fromLatin1(fits));
    }

    void aSourceThatIsNoRegularFileIsRefusedBeforeReading_data()
    {
        QTest::addColumn<QString>("kind");
        // Only "fifo" is created by the test; the device rows use the given path as the source.
        QTest::newRow("pipe") << "fifo";
        QTest::newRow("endless device") << "/dev/urandom";
        QTest::newRow("null device") << "/dev/null";
    }

    void aSourceThatIsNoRegularFileIsRefusedBeforeReading()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString good = writeFile(dir, QStringLiteral("gut.csv"), "a;b\n");
        QString source = kind;
        if (kind == QLatin1String("fifo")) {
            source = dir.filePath(QStringLiteral("rohr"));
            // Nobody ever writes into it: a read would block the window for good.
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        }
        ScriptedWorld world;
        MainWindow w(world.services());
        // A good load comes first so the test can show that the refusal leaves it in place.
        choose(world, w, good);
        choose(world, w, source);

        // Exactly one message, the refusal, and none from the good load before it.
        QCOMPARE(world.dialogs.messages.size(), 1);
        QVERIFY2(
            world.dialogs.messages.first().contains(QStringLiteral("ist keine gewöhnliche Datei")),
            qPrintable(world.dialogs.messages.first()));
        QVERIFY(world.dialogs.messages.first().endsWith(
            QStringLiteral("Die bisher geladenen Daten bleiben unverändert.")));
        // Path, label and grid all still describe the good file; "b" is the second field of "a;b".
        QCOMPARE(w.sourceFile(), good);
        QCOMPARE(label(w, "StaticText3")->text(), QStringLiteral("gut.csv"));
        QCOMPARE(cell(w, 0, 1), QStringLiteral("b"));
    }

    void afterAFailedLoadEverythingDescribesTheLastFileThatLoaded()
    {
        QTemporaryDir dir;
        const QString good = writeFile(dir, QStringLiteral("gut.csv"), "Kopf;K\nV1;Meier\n");
        // A folder in a file's name: it exists but cannot be loaded.
        const QString bad = dir.filePath(QStringLiteral("kaputt.csv"));
        // The folder exists under a file's name, so an existence check passes while the load must
        // fail.
        QVERIFY(QDir().mkdir(bad));
        ScriptedWorld world;
        MainWindow w(world.services());
        choose(world, w, good);
        choose(world, w, bad);

        // The single message is the failed load's.
        QCOMPARE(world.dialogs.messages.size(), 1);
        QCOMPARE(w.sourceFile(), good);
        QCOMPARE(label(w, "StaticText3")->text(), QStringLiteral("gut.csv"));
        // The label shows only the file name, while its tooltip holds the full path in native
        // separators.
        QCOMPARE(label(w, "StaticText3")->toolTip(), QDir::toNativeSeparators(good));
        QCOMPARE(cell(w, 1, 1), QStringLiteral("Meier"));

        // "Datei erneut einlesen" reloads the good file, which has changed meanwhile.
        QVERIFY(!writeFile(dir, QStringLiteral("gut.csv"), "Kopf;K\nV2;Schulz\n").isEmpty());
        // PushButton1 reloads the source file.
        click(w, "PushButton1");
        // No new message: the reload of the good file succeeded despite the failed load before it.
        QCOMPARE(world.dialogs.messages.size(), 1);
        QCOMPARE(cell(w, 1, 1), QStringLiteral("Schulz"));

        // Saving over the good file is saving over the source: refused, nothing written.
        field(w, "ed_vorlage")->setText(QStringLiteral("1"));
        combo(w, "pop_konten")->addItem(QStringLiteral("Giro"));
        combo(w, "pop_konten")->setCurrentIndex(0);
        world.dialogs.saveAnswers.enqueue(good);
        click(w, "btn_save");
        // The second message is the refusal; no overwrite confirmation was asked for, and the
        // source keeps its content.
        QCOMPARE(world.dialogs.messages.size(), 2);
        QVERIFY2(world.dialogs.messages.last().startsWith(
                     QStringLiteral("Die Vorlagendatei würde die Quelldatei überschreiben:")),
                 qPrintable(world.dialogs.messages.last()));
        QCOMPARE(world.dialogs.confirmations, 0);
        QCOMPARE(readAll(good), QByteArray("Kopf;K\nV2;Schulz\n"));
    }

    void theSaveDialogPointedAtTheSourceThroughALinkWritesNothing()
    {
        QTemporaryDir dir;
        const QString source = writeFile(dir, QStringLiteral("quelle.csv"), "Kopf;K\nV1;Meier\n");
        const QString link = dir.filePath(QStringLiteral("verweis.txt"));
        // A symbolic link named like a template file whose target is the source.
        QVERIFY(QFile::link(source, link));
        ScriptedWorld world;
        MainWindow w(world.services());
        choose(world, w, source);
        field(w, "ed_vorlage")->setText(QStringLiteral("1"));
        combo(w, "pop_konten")->addItem(QStringLiteral("Giro"));
        combo(w, "pop_konten")->setCurrentIndex(0);
        world.dialogs.saveAnswers.enqueue(link);
        // Called directly, the save reports "Fehler" and one message, and leaves the source as it
        // was.
        QCOMPARE(w.writeTemplates(), QStringLiteral("Fehler"));
        QCOMPARE(world.dialogs.messages.size(), 1);
        QCOMPARE(readAll(source), QByteArray("Kopf;K\nV1;Meier\n"));
        // The link itself is still a link, not replaced by a written file.
        QVERIFY(QFileInfo(link).isSymLink());
    }

    void aDropIsAcceptedOnlyAsACopy_data()
    {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("modifiers"); // Shift proposes a move
        QTest::addColumn<bool>("taken");
        const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
        // With both actions offered, Shift proposes a move; the window must still take the drop,
        // as a copy.
        QTest::newRow("move proposed") << copyOrMove << int(Qt::ShiftModifier) << true;
        QTest::newRow("copy proposed") << copyOrMove << int(Qt::NoModifier) << true;
        // When only a move is offered, a copy is impossible and the drop is refused.
        QTest::newRow("only move offered") << int(Qt::MoveAction) << int(Qt::NoModifier) << false;
    }

    void aDropIsAcceptedOnlyAsACopy()
    {
        QFETCH(int, offered);
        QFETCH(int, modifiers);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("gezogen.csv"), "x;y\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        w.show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const auto actions = Qt::DropActions(offered);
        const auto keys = Qt::KeyboardModifiers(modifiers);

        QDragEnterEvent enter(QPoint(10, 10), actions, &data, Qt::LeftButton, keys);
        // Qt events are accepted when created, so the flag is cleared to let the result show the
        // window's own decision.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(&w, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QDropEvent drop(QPointF(10, 10), actions, &data, Qt::LeftButton, keys);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(&w, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        if (taken) {
            // The window sets the copy action even when Shift proposed a move, so the drag source
            // is not told to delete the file.
            QCOMPARE(enter.dropAction(), Qt::CopyAction);
            QCOMPARE(drop.dropAction(), Qt::CopyAction);
            QCOMPARE(cell(w, 0, 1), QStringLiteral("y"));
        } else {
            // A refused drop loads nothing, so the grid stays empty.
            QCOMPARE(grid(w)->model()->rowCount(), 0);
        }
        // The dragged file must survive in every case.
        QVERIFY(QFile::exists(path));
    }

    // ---- The account query at opening ----------------------------------------------------

    void aHangingAccountQueryCancelledSaysSoQuitsAndLeavesNoProcess()
    {
        HangingScript script;
        ScriptedWorld world;
        // Cancelled once the script has started its child.
        QTimer poll;
        poll.setInterval(20);
        // Every twenty milliseconds the timer checks; it cancels only once the child is running
        // and the scripted wait has offered a cancel callback, so the cancel meets a query with a
        // living child.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (script.hasStartedItsChild() && world.dialogs.accountWait.cancel)
                world.dialogs.accountWait.cancel();
        });
        poll.start();
        zaldora::MainWindowServices services = world.services();
        // Replaces the scripted account names with the real query against the hanging script,
        // waiting through the scripted wait.
        services.accountNames = [&](const QStringList& params) {
            return zaldora::queryAccountNames(params, script.options(world.dialogs.accountWait));
        };
        MainWindow w(services);
        // Opening runs the account query and stays there until the cancel arrives.
        w.openWithSavedSettings();

        // The wait was started once and ended once.
        QCOMPARE(world.dialogs.accountWait.waits, 1);
        QCOMPARE(world.dialogs.accountWait.ended, 1);
        // One message: first that the query was cancelled, then what the program needs.
        QCOMPARE(world.dialogs.messages.size(), 1);
        // Paragraphs are separated by a blank line.
        const QStringList paragraphs = world.dialogs.messages.first().split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.value(0),
                 QStringLiteral("Die Abfrage der Kontennamen wurde abgebrochen. Ohne Auftragskonto "
                                "kann das Programm keine Vorlagen schreiben und wird beendet."));
        QVERIFY(paragraphs.value(1).startsWith(QStringLiteral("Zuerst bitte Zaldora")));
        // The program asks to end with exit code 0.
        QCOMPARE(world.exitCode, std::optional<int>(0));
        QCOMPARE(combo(w, "pop_konten")->count(), 0);
        // Both the script and its background child must be gone, so none outlives the cancelled
        // query.
        QVERIFY(script.allEnded());
    }

    void theWaitWindowShowsAfterHalfASecondAndItsCancelEndsTheQuery()
    {
        HangingScript script;
        ScriptedWorld world;
        MainWindow w(world.services());
        w.show();
        QWidget* window = &w;
        // A real wait window, parented to the main window, instead of the scripted one.
        zaldora::QtAccountQueryWait wait(window);

        // Starts true, so if the wait window is never found the check that the window took no
        // input fails.
        bool windowTookInput = true;
        QString shownText;
        QTimer poll;
        poll.setInterval(50);
        // Every fifty milliseconds the timer looks for the visible wait dialog named "accountWait"
        // once the child is running, records whether the main window took input and the shown
        // text, and presses the cancel button.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(top);
                if (dialog == nullptr || dialog->objectName() != QLatin1String("accountWait")
                    || !dialog->isVisible() || !script.hasStartedItsChild())
                    continue;
                windowTookInput = w.isEnabled();
                shownText = dialog->labelText();
                auto* button = dialog->findChild<QPushButton*>();
                QVERIFY(button != nullptr);
                QCOMPARE(button->text(), QStringLiteral("Abbrechen"));
                // The timer stops before the click, so the handler acts once.
                poll.stop();
                button->click();
            }
        });
        poll.start();
        // Called directly, the query returns an empty string after the cancel.
        QCOMPARE(zaldora::Kontennamenermitteln({}, script.options(wait)), QString());

        QCOMPARE(shownText, QStringLiteral("Die Kontennamen werden von Zaldora abgefragt …"));
        // The main window was disabled while the wait window was up and is enabled again
        // afterwards.
        QVERIFY(!windowTookInput);
        QVERIFY(w.isEnabled());
        QVERIFY(script.allEnded());
        // The wait window no longer exists as a top-level widget once the query has ended.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(top->objectName() != QLatin1String("accountWait"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(HostileWindowTest)
#include "hostile_window_test.moc"
