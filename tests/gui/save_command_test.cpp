// The save command "Vorlagendatei speichern": its checks in order, the export behind it with
// the save dialog, and the confirmation window "Bestätigung".
#include "ScriptedServices.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"
#include "main_window/UserDialogs.h"
#include "main_window/ConfirmationWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::click;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::ScriptedWorld;

using namespace testfiles;

namespace {

// Both texts are compared word for word with the recorded messages.
constexpr auto accountMessage = "Es muss ein Auftragskonto eingestellt werden";
constexpr auto fileMessage = "Zuerst Datei auswählen";
// Save requests are recorded as "suggested name|MIME type".
const QString offeredName = QStringLiteral("Vorlagen.txt|text/plain");

// Takes a full path, unlike the folder-and-name helper from testfiles, and checks that the file
// opens and that every byte is written.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A window as a completed load of `lines` leaves it, with the accounts of the list and the
// first of them chosen. The source file exists in `dir`.
void loadDirectly(MainWindow& w, const QTemporaryDir& dir,
                  std::initializer_list<std::string_view> lines, std::int64_t columns)
{
    QByteArray content;
    // Every line, the last included, gets a trailing '\n'.
    for (const auto line : lines)
        content.append(line.data(), static_cast<qsizetype>(line.size())).append('\n');
    // The path is chosen before the file is written, and the file is then written to the very path
    // the window holds.
    w.chooseSourceFile(dir.filePath(QStringLiteral("quelle.csv")));
    writeFile(w.sourceFile(), content);
    // The separator is set straight on the field, and loadFile is called directly instead of
    // through the open helper.
    field(w, "ed_separator")->setText(QStringLiteral(";"));
    w.loadFile();
    // Both the line count and the column count are checked, so each test starts from a known load.
    QCOMPARE(w.loadedLineCount(), static_cast<std::int64_t>(lines.size()));
    QCOMPARE(w.loadedColumnCount(), columns);
    // Accounts are added after the load, and the first, "Giro", is chosen.
    combo(w, "pop_konten")->addItems({QStringLiteral("Giro"), QStringLiteral("Tagesgeld")});
    combo(w, "pop_konten")->setCurrentIndex(0);
}

} // namespace

class SaveCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
    }

    void checksComeInOrderAndStopTheCommand_data()
    {
        // File codes: 0 means no file is chosen, 1 means the loaded file is still there, 2 means
        // it was deleted after loading.
        QTest::addColumn<QString>("account"); // "-": no account in the list at all
        QTest::addColumn<int>("file");        // 0 none chosen, 1 chosen and there, 2 deleted
        QTest::addColumn<QString>("message");
        // With an account of "Unbekannt" and no file, the account message comes first, which shows
        // that the account check runs before the file check; "UNBEKANNT" shows that letter case is
        // ignored.
        QTest::newRow("Unbekannt before the file") << "Unbekannt" << 0 << accountMessage;
        QTest::newRow("letter case does not count") << "UNBEKANNT" << 1 << accountMessage;
        QTest::newRow("no account selected") << "-" << 1 << accountMessage;
        QTest::newRow("no file chosen") << "Giro" << 0 << fileMessage;
        QTest::newRow("file deleted since loading") << "Giro" << 2 << fileMessage;
    }

    void checksComeInOrderAndStopTheCommand()
    {
        QFETCH(QString, account);
        QFETCH(int, file);
        QFETCH(QString, message);
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir sourceDir;
        loadDirectly(w, sourceDir, {"Vorlage;Kunde", "V1;Meier"}, 2);
        field(w, "ed_vorlage")->setText(QStringLiteral("1"));
        // The list is emptied, so only the data row's account, or none at all for "-", is left in
        // it.
        combo(w, "pop_konten")->clear();
        if (account != QLatin1String("-")) {
            combo(w, "pop_konten")->addItem(account);
            combo(w, "pop_konten")->setCurrentIndex(0);
        }
        if (file == 0)
            w.chooseSourceFile(QString());
        if (file == 2)
            QVERIFY(QFile::remove(w.sourceFile()));
        // An answer is queued so that a save dialog reached by mistake would create nie.txt; the
        // checks below prove that it never appears.
        world.dialogs.saveAnswers.enqueue(dir.filePath(QStringLiteral("nie.txt")));

        click(w, "btn_save");

        // Exactly one message is shown, with no save dialog, no confirmation and no change to the
        // typed template column.
        QCOMPARE(world.dialogs.messages, QStringList{message});
        QVERIFY(world.dialogs.saveRequests.isEmpty());
        QCOMPARE(world.dialogs.confirmations, 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("nie.txt"))));
        QCOMPARE(field(w, "ed_vorlage")->text(), QStringLiteral("1"));
    }

    void aFailedColumnCheckShowsItsMessageBeforeAnyDialog_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Only 2 columns are loaded, so Betrag "3" names a column that does not exist.
        QTest::newRow("too large") << "ed_betrag"
                                   << "3"
                                   << "Eintrag in Betrag zu groß, so viele Spalten gibt es nicht";
        QTest::newRow("negative") << "ed_creditorid"
                                  << "-1"
                                  << "Eintrag in Creditor-ID ist negativ, so eine Spalte gibt es "
                                     "nicht";
    }

    void aFailedColumnCheckShowsItsMessageBeforeAnyDialog()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir sourceDir;
        loadDirectly(w, sourceDir, {"Vorlage;Kunde", "V1;Meier"}, 2);
        // The line edit is looked up by the object name from the data row.
        w.findChild<QLineEdit*>(field)->setText(typed);

        // Called directly, writeTemplates answers "Fehler" and shows the message once; the button
        // then shows it again, so two equal messages come before any dialog.
        QCOMPARE(w.writeTemplates(), QStringLiteral("Fehler"));
        click(w, "btn_save");

        QCOMPARE(world.dialogs.messages, (QStringList{message, message}));
        QVERIFY(world.dialogs.saveRequests.isEmpty());
        QCOMPARE(world.dialogs.confirmations, 0);
        // The faulty entry is left exactly as typed.
        QCOMPARE(w.findChild<QLineEdit*>(field)->text(), typed);
    }

    void aWrittenFileIsConfirmed()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir sourceDir;
        loadDirectly(w, sourceDir, {"Vorlage;Kunde;BIC", "V1;Meier;X", "V2;Schulz;00000000"}, 3);
        field(w, "ed_vorlage")->setText(QStringLiteral("1"));
        field(w, "ed_klient")->setText(QStringLiteral("2"));
        field(w, "ed_bic")->setText(QStringLiteral("3"));
        // Index 1 chooses "Tagesgeld", which shows up in field 0 of the written line.
        combo(w, "pop_konten")->setCurrentIndex(1);
        // Typed after the load: the lines stay split as they were loaded.
        field(w, "ed_separator")->setText(QStringLiteral(","));
        const QString target = dir.filePath(QStringLiteral("geschrieben.txt"));
        world.dialogs.saveAnswers.enqueue(target);

        click(w, "btn_save");

        QVERIFY(world.dialogs.messages.isEmpty());
        // Exactly one save dialog is asked for, offering Vorlagen.txt as plain text.
        QCOMPARE(world.dialogs.saveRequests, QStringList{offeredName});
        QCOMPARE(world.dialogs.confirmations, 1);
        // The line with the BIC 00000000 gave none of the templates counted.
        QCOMPARE(world.dialogs.confirmed, QStringList{QStringLiteral("1|geschrieben.txt")});
        // Field layout: Vorlage column 1 goes to field 1, Kunde column 2 to field 2 and BIC column
        // 3 to field 4; neither the heading line nor the V2 line is written.
        QCOMPARE(readAll(target), QByteArray("Tagesgeld\tV1\tMeier\t\tX\t\t\t\t\t\t\t\t\n"));
        // The export changes none of the window's state.
        QCOMPARE(w.loadedLines().size(), std::size_t{3});
        // The separator typed after the load does not change the one the lines were loaded with.
        QCOMPARE(w.loadSeparator(), std::string(";"));
    }

    // A failed load attempt takes over the typed separator, but the lines on show were split
    // at the one they were loaded with, and the export splits them there again.
    void aFailedLoadWithANewSeparatorKeepsTheExportOnTheLoadedLines()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir sourceDir;
        // With ";" the second line loads as two fields, "V1,a" and "Meier,b", commas kept.
        loadDirectly(w, sourceDir, {"Vorlage;Kunde", "V1,a;Meier,b"}, 2);
        field(w, "ed_vorlage")->setText(QStringLiteral("1"));
        field(w, "ed_klient")->setText(QStringLiteral("2"));
        const QString loaded = w.sourceFile();
        const QString pipe = sourceDir.filePath(QStringLiteral("pipe.csv"));
        // A named pipe stands in the source folder as the next source; loading it fails with
        // exactly one message.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        field(w, "ed_separator")->setText(QStringLiteral(","));
        w.chooseSourceFile(pipe);
        w.loadFile();
        QCOMPARE(world.dialogs.messages.size(), 1);
        QCOMPARE(w.loadSeparator(), std::string(","));
        // After the failure the load separator is ",", but the source file is still the one loaded
        // before.
        QCOMPARE(w.sourceFile(), loaded);
        // Cleared so that the check after the save sees only messages from the export.
        world.dialogs.messages.clear();
        const QString target = dir.filePath(QStringLiteral("nach-fehlschlag.txt"));
        world.dialogs.saveAnswers.enqueue(target);

        click(w, "btn_save");

        QVERIFY(world.dialogs.messages.isEmpty());
        // The export splits the loaded lines at ";" again, so "V1,a" and "Meier,b" reach the file
        // whole.
        QCOMPARE(readAll(target), QByteArray("Giro\tV1,a\tMeier,b\t\t\t\t\t\t\t\t\t\t\n"));
    }

    void anEmptyTemplatesFileIsConfirmedToo()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir sourceDir;
        // Only the heading line is loaded, so there are no templates to write.
        loadDirectly(w, sourceDir, {"Vorlage;Kunde"}, 2);
        const QString target = dir.filePath(QStringLiteral("leer.txt"));
        world.dialogs.saveAnswers.enqueue(target);

        click(w, "btn_save");

        QCOMPARE(world.dialogs.confirmations, 1);
        QCOMPARE(world.dialogs.confirmed, QStringList{QStringLiteral("0|leer.txt")});
        QVERIFY(QFile::exists(target));
        // The file is still created, empty, and the confirmation reports 0.
        QCOMPARE(readAll(target), QByteArray());
    }

    void aCancelledSaveDialogWritesNothingAndConfirmsNothing()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir sourceDir;
        loadDirectly(w, sourceDir, {"Vorlage;Kunde", "V1;Meier"}, 2);
        // The folder's files are listed first, so any file a cancelled save might leave would
        // show.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);

        click(w, "btn_save"); // the empty answer queue cancels the dialog

        // The dialog was still requested, so the checks ran and passed before the cancel.
        QCOMPARE(world.dialogs.saveRequests, QStringList{offeredName});
        QVERIFY(world.dialogs.messages.isEmpty());
        QCOMPARE(world.dialogs.confirmations, 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    }

    // A descriptor's name in the window names one of its own connections (the display's
    // among them): the save is refused with a message, and nothing goes there.
    void aDescriptorsNameIsRefusedWithAMessage()
    {
        using namespace zaldora::testing;
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir sourceDir;
        // Here the window is driven through typing and the open helper, with the path that
        // testfiles' writeFile returns.
        type(w, "ed_separator", QStringLiteral(";"));
        type(w, "ed_vorlage", QStringLiteral("1"));
        open(world, w, writeFile(sourceDir, QStringLiteral("q.csv"), "Vorlage;Kunde\nV1;Meier\n"));
        auto* accounts = control<QComboBox>(w, "pop_konten");
        accounts->addItems({QStringLiteral("Giro")});
        accounts->setCurrentIndex(0);
        const QString held = sourceDir.filePath(QStringLiteral("gehalten.txt"));
        writeFile(held, "");
        // Opens the held file for writing, giving this process a descriptor that points at it.
        const int fd = ::open(QFile::encodeName(held).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // "/dev/fd/N" names that descriptor from inside this process, so a save that went there
        // would land in the held file.
        world.dialogs.saveAnswers.enqueue(QStringLiteral("/dev/fd/%1").arg(fd));

        click(w, "btn_save");
        ::close(fd);

        // One message names the program's own descriptor, no confirmation follows, and the held
        // file stays empty.
        QCOMPARE(world.dialogs.messages.size(), 1);
        QVERIFY2(world.dialogs.messages.constFirst().contains(
                     QStringLiteral("Dateideskriptor des Programms selbst")),
                 qPrintable(world.dialogs.messages.constFirst()));
        QCOMPARE(world.dialogs.confirmations, 0);
        QCOMPARE(readAll(held), QByteArray());
    }

    void aFailedWriteShowsItsMessageAndNoConfirmation()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir sourceDir;
        loadDirectly(w, sourceDir, {"Vorlage;Kunde", "V1;Meier"}, 2);
        // A folder below a regular file cannot be created, also not by the superuser.
        const QString blocker = dir.filePath(QStringLiteral("datei"));
        writeFile(blocker, "bleibt");
        // The target lies below a regular file, so its folder cannot exist.
        const QString target = blocker + QStringLiteral("/Vorlagen.txt");
        world.dialogs.saveAnswers.enqueue(target);

        click(w, "btn_save");

        QCOMPARE(world.dialogs.messages.size(), 1);
        // The message opens with the fixed text and then the target in native separators.
        QVERIFY2(world.dialogs.messages.constFirst().startsWith(
                     QStringLiteral("Die Vorlagendatei konnte nicht gespeichert werden:\n")
                     + QDir::toNativeSeparators(target)),
                 qPrintable(world.dialogs.messages.constFirst()));
        QCOMPARE(world.dialogs.confirmations, 0);
        // The blocking file keeps its content.
        QCOMPARE(readAll(blocker), QByteArray("bleibt"));
    }

    void theConfirmationWindowAsDrawn()
    {
        // The QPointer turns null if the instance is deleted; the second call must return the same
        // window.
        QPointer<zaldora::ConfirmationWindow> window = ::confirmationWindow();
        QCOMPARE(::confirmationWindow(), window.data()); // one shared instance
        QCOMPARE(window->objectName(), QStringLiteral("wBestaetigung"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Bestätigung"));
        QCOMPARE(window->size(), QSize(302, 133));
        QCOMPARE(window->minimumSize(), QSize(64, 64));
        QCOMPARE(window->maximumSize(), QSize(32000, 32000));
        const auto flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));

        QCOMPARE(window->StaticText1->objectName(), QStringLiteral("StaticText1"));
        QCOMPARE(window->StaticText1->text(), QStringLiteral("Umwandlung durchgeführt"));
        QCOMPARE(window->StaticText1->geometry(), QRect(20, 19, 262, 30));
        QCOMPARE(window->StaticText1->font().family(), QStringLiteral("Geneva"));
        QCOMPARE(window->StaticText1->font().pixelSize(), 16);
        QCOMPARE(window->StaticText1->alignment(), Qt::AlignCenter);
        QCOMPARE(window->StaticText1->textInteractionFlags(), Qt::NoTextInteraction);

        // The line of what happened sits between the heading and OK, smaller than the heading.
        QCOMPARE(window->resultText->objectName(), QStringLiteral("resultText"));
        const QRect result = window->resultText->geometry();
        // pbOK's top edge is at 72, so the result line sits between the heading's bottom and the
        // button.
        QVERIFY(result.top() >= window->StaticText1->geometry().bottom());
        QVERIFY(result.bottom() < 72);
        // It stays inside the 302-pixel width of the window.
        QVERIFY(result.left() >= 0 && result.right() < 302);
        QVERIFY(window->resultText->font().pixelSize() < 16);
        QCOMPARE(window->resultText->textInteractionFlags(), Qt::NoTextInteraction);

        QCOMPARE(window->pbOK->objectName(), QStringLiteral("pbOK"));
        QCOMPARE(window->pbOK->text(), QStringLiteral("OK"));
        QCOMPARE(window->pbOK->geometry(), QRect(116, 72, 69, 20));
        QCOMPARE(window->pbOK->font().family(), QStringLiteral("Geneva"));
        QCOMPARE(window->pbOK->font().pixelSize(), 10);
        QVERIFY(window->pbOK->isDefault());
        // Deleted so that the next test gets a fresh instance.
        delete window.data();
    }

    void theConfirmationTellsHowManyTemplatesWentIntoWhichFile_data()
    {
        QTest::addColumn<qulonglong>("count");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("line");
        // The word is singular only for 1; 0 and larger counts take "Vorlagen".
        QTest::newRow("several") << 3ULL << QStringLiteral("Vorlagen.txt")
                                 << QStringLiteral("3 Vorlagen in Vorlagen.txt");
        QTest::newRow("one") << 1ULL << QStringLiteral("Vorlagen.txt")
                             << QStringLiteral("1 Vorlage in Vorlagen.txt");
        QTest::newRow("none") << 0ULL << QStringLiteral("leer.txt")
                              << QStringLiteral("0 Vorlagen in leer.txt");
        // 1234567 is shown with "." grouping thousands: "1.234.567".
        QTest::newRow("a million, grouped") << 1234567ULL << QStringLiteral("groß.txt")
                                            << QStringLiteral("1.234.567 Vorlagen in groß.txt");
    }

    void theConfirmationTellsHowManyTemplatesWentIntoWhichFile()
    {
        QFETCH(qulonglong, count);
        QFETCH(QString, fileName);
        QFETCH(QString, line);
        QPointer<zaldora::ConfirmationWindow> window = ::confirmationWindow();
        window->showResult(count, fileName);
        QCOMPARE(window->resultText->text(), line);
        // A line that fits gets no tooltip.
        QCOMPARE(window->resultText->toolTip(), QString());
        QCOMPARE(window->StaticText1->text(), QStringLiteral("Umwandlung durchgeführt"));
        delete window.data();
    }

    void aLongFileNameInTheConfirmationKeepsItsEnds()
    {
        QPointer<zaldora::ConfirmationWindow> window = ::confirmationWindow();
        // 24 + 80 + 13 characters, far wider than the label.
        const QString name = QStringLiteral("Vorlagen für den Verein ") + QString(80, u'x')
                             + QStringLiteral(" Dezember.txt");
        window->showResult(12, name);
        const QString shown = window->resultText->text();
        QVERIFY2(shown.startsWith(QStringLiteral("12 Vorlagen in Vorl")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("Dezember.txt")), qPrintable(shown));
        // The name is cut in the middle with U+2026, keeping both ends, and the shortened text
        // fits the label's width.
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(window->resultText->fontMetrics().horizontalAdvance(shown)
                <= window->resultText->width());
        // The tooltip carries the full, unshortened line.
        QCOMPARE(window->resultText->toolTip(), QStringLiteral("12 Vorlagen in ") + name);
        delete window.data();
    }

    void theConfirmationStaysUntilOkReturnOrClose_data()
    {
        QTest::addColumn<int>("how"); // 0 OK, 1 Return, 2 close button
        QTest::newRow("OK") << 0;
        QTest::newRow("Return") << 1;
        QTest::newRow("close") << 2;
    }

    void theConfirmationStaysUntilOkReturnOrClose()
    {
        QFETCH(int, how);
        QPointer<zaldora::ConfirmationWindow> shown;
        bool stayedOpenAfterEscape = false;
        QString shownLine;
        // A zero timer fires only once the event loop runs, which here is the modal loop inside
        // showConfirmation, so the window already exists.
        QTimer::singleShot(0, this, [&] {
            shown = ::confirmationWindow();
            shownLine = shown->resultText->text();
            // Escape must not close it: the window has to be visible and modal afterwards.
            QTest::keyClick(shown.data(), Qt::Key_Escape);
            stayedOpenAfterEscape = shown->isVisible() && shown->isModal();
            if (how == 0)
                shown->pbOK->click();
            else if (how == 1)
                QTest::keyClick(shown.data(), Qt::Key_Return);
            else
                shown->close();
        });
        // Should the way under test fail to close the window, the test still ends.
        bool closedByGuard = false;
        QTimer guard;
        guard.setSingleShot(true);
        // If the way under test leaves the window open, this closes it after 5 seconds and records
        // that it had to.
        connect(&guard, &QTimer::timeout, this, [&] {
            closedByGuard = !shown.isNull();
            if (shown)
                shown->close();
        });
        guard.start(5000);
        zaldora::QtUserDialogs dialogs;
        // Blocks until the window is closed; the count 2 shows up in the line as "2 Vorlagen".
        dialogs.showConfirmation(2, 0, QStringLiteral("Vorlagen.txt")); // modal: returns once closed
        QVERIFY(!closedByGuard);
        QVERIFY(stayedOpenAfterEscape);
        QCOMPARE(shownLine, QStringLiteral("2 Vorlagen in Vorlagen.txt"));
        // Runs pending deferred deletions, so a window that deletes itself on closing is gone and
        // the QPointer becomes null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown.isNull()); // closing ends the instance; the next one is new
    }

private:
    // One folder for every save target of this class, kept until the test object ends.
    QTemporaryDir dir;
};

// QTEST_MAIN starts the application that the widgets and the modal loop need.
QTEST_MAIN(SaveCommandTest)
#include "save_command_test.moc"
