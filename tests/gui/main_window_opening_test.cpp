// The main window's opening (the saved form, the account list, the saved account) and its
// end through "Ende" (the settings written, then the quit).
#include "ScriptedServices.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include "banking_bridge/ScriptLauncher.h"
#include "main_window/MainWindow.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::click;
using zaldora::testing::combo;
using zaldora::testing::control;
using zaldora::testing::field;
using zaldora::testing::ScriptedWorld;

using namespace testfiles;

namespace {

// Expected text of the one message shown when the account query returns nothing; the no-accounts
// test appends the platform hint after a blank line when the hint is not empty.
const QString noAccountsMessage = QStringLiteral(
    "Zuerst bitte Zaldora Plus starten und eine Kontenmappe öffnen. Da das Programm über "
    "AppleScript die Daten sendet, geht dies leider nicht mit der Basis-Version von Zaldora. Man "
    "kann für den Import aber auch die Demoversion der Plus verwenden. Die Daten stehen dann "
    "danach auch in der Basis-Version zur Verfügung.");

// Collects every item text of the popup in order, so that one comparison checks the count, the
// order, empty rows and duplicates together; an empty popup gives an empty list.
QStringList rows(const QComboBox* popup)
{
    QStringList texts;
    for (int i = 0; i < popup->count(); ++i)
        texts.append(popup->itemText(i));
    return texts;
}

// Replaces the file's contents with the given bytes; a failed QVERIFY or QCOMPARE here returns
// from this helper only, and the calling test goes on but is already marked as failed.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Comparing the written count with the size turns a short write into a failure instead of a
    // silently truncated settings file.
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each test function, and each data row, starts from a fresh temporary home and a fresh scripted
// world made in init(), so no settings file or recorded message carries over from one case to the
// next.
class MainWindowOpeningTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // Tests set accountResult and settingsPath before a window opens, then read back the recorded
    // messages, quit requests and exit code.
    std::unique_ptr<ScriptedWorld> world;

    // Opens a window and ends it with "Ende"; how many messages had been shown at the quit.
    qsizetype endAndCountMessagesAtQuit()
    {
        // Stays -1 if quit is never called, so a missing quit shows up as -1 instead of as a
        // message count.
        qsizetype messagesAtQuit = -1;
        auto services = world->services();
        // The replacement quit records how many messages exist at the moment of quitting; it
        // captures locals by reference, so it is only valid while this function runs, and it does
        // not count quit requests.
        services.quit = [&](int code) {
            messagesAtQuit = world->dialogs.messages.size();
            world->exitCode = code;
        };
        MainWindow window(std::move(services));
        // Opening and then ending at once, with no form change, makes the quit path write whatever
        // the opening read.
        window.openWithSavedSettings();
        window.endProgram();
        return messagesAtQuit;
    }

    // Heap allocation lets a test either keep the window to the end or destroy it at the close of
    // an inner block, as the tests that open a second window do.
    std::unique_ptr<MainWindow> openWindow()
    {
        auto window = std::make_unique<MainWindow>(world->services());
        window->openWithSavedSettings();
        return window;
    }

private Q_SLOTS:
    // Test mode makes QStandardPaths return test locations, so anything resolved through them
    // stays out of the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        // isValid is false when the temporary directory could not be created; nothing below would
        // mean anything then.
        QVERIFY(home->isValid());
        world = std::make_unique<ScriptedWorld>();
        // The file does not exist yet, so a window opened without writeAll sees a first start.
        world->settingsPath = home->filePath(QStringLiteral("csv-vorlagenimport.plist"));
    }

    // Without a settings file, "A, B, C" is split at each ", " into three rows, row 0 is selected,
    // the encoding popup shows row 0 "ISOLatin1", and savedAccountRow stays empty because nothing
    // was read.
    void firstStartListsTheAccountsAndSelectsTheFirst()
    {
        world->accountResult = QStringLiteral("A, B, C");
        const auto window = openWindow();
        QCOMPARE(rows(combo(*window, "pop_konten")), (QStringList{"A", "B", "C"}));
        QCOMPARE(combo(*window, "pop_konten")->currentIndex(), 0);
        QCOMPARE(combo(*window, "pop_Encoding")->currentText(), QStringLiteral("ISOLatin1"));
        QCOMPARE(field(*window, "ed_iban")->text(), QString());
        QCOMPARE(window->savedAccountRow(), QString());
        // One entry per account query; a single empty string means it was asked exactly once,
        // without parameters.
        QCOMPARE(world->accountQueries, QStringList{QString()}); // asked once, no parameters
        QVERIFY(world->dialogs.messages.isEmpty());
        QCOMPARE(world->quitRequests, 0);
    }

    void savedFormIsRestored()
    {
        // Values are taken verbatim after the colon: "Betrag: 5" keeps its leading blank, "Typ:"
        // gives an empty field, and the closing "\r\n" still yields "12", so the carriage return
        // is not kept in the value.
        writeAll(world->settingsPath, "IBAN:3\nTyp:\nBetrag: 5\nvorlagenname:1\nEncoding:2\n"
                                      "Trennzeichen:;\nKontoname:1\nCreditor-ID:12\r\n");
        const auto window = openWindow();
        QCOMPARE(field(*window, "ed_iban")->text(), QStringLiteral("3"));
        QCOMPARE(field(*window, "ed_typ")->text(), QString());
        QCOMPARE(field(*window, "ed_betrag")->text(), QStringLiteral(" 5"));
        QCOMPARE(field(*window, "ed_vorlage")->text(), QStringLiteral("1"));
        QCOMPARE(field(*window, "ed_creditorid")->text(), QStringLiteral("12"));
        QCOMPARE(combo(*window, "pop_Encoding")->currentIndex(), 2);
        // A window that is constructed but never opened shows the default separator; comparing
        // with it proves the stored "Trennzeichen:;" is ignored.
        const MainWindow untouched(world->services());
        QCOMPARE(field(*window, "ed_separator")->text(),
                 field(untouched, "ed_separator")->text()); // never stored
        // savedAccountRow is the raw Kontoname text; with the scripted default account list, row 1
        // holds "Tagesgeld".
        QCOMPARE(window->savedAccountRow(), QStringLiteral("1"));
        QCOMPARE(combo(*window, "pop_konten")->currentText(), QStringLiteral("Tagesgeld"));
    }

    // The Encoding value becomes the popup row: "2.9" is cut to 2, text gives 0, 5 is the last of
    // six rows, and -1, anything from 6 up, anything below -1 and a value too large for int all
    // leave no row selected.
    void encodingRowFromTheFile_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("row");
        QTest::newRow("fraction cut") << QByteArray("2.9") << 2;
        QTest::newRow("not a number") << QByteArray("abc") << 0;
        QTest::newRow("last row") << QByteArray("5") << 5;
        QTest::newRow("no row") << QByteArray("-1") << -1;
        QTest::newRow("beyond the rows") << QByteArray("6") << -1;
        QTest::newRow("below -1") << QByteArray("-7") << -1;
        QTest::newRow("huge") << QByteArray("99999999999") << -1;
    }
    void encodingRowFromTheFile()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, row);
        writeAll(world->settingsPath, "Encoding:" + value + "\n");
        const auto window = openWindow();
        QCOMPARE(combo(*window, "pop_Encoding")->currentIndex(), row);
        // The row count stays six for every value, so a bad value never adds or removes encodings.
        QCOMPARE(combo(*window, "pop_Encoding")->count(), 6);
    }

    // The account list is split only at comma plus blank: "A,B" stays one row, and ", A, , A, "
    // gives five rows with empty pieces and duplicates kept. Kontoname follows the same number
    // rules as Encoding, and a file without Kontoname selects row 0, as on a first start.
    void savedAccountIsSelectedByPosition_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("accounts");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("selected");
        const QStringList abc{"A", "B", "C"};
        QTest::newRow("third of three") << QByteArray("Kontoname:2") << "A, B, C" << abc << 2;
        QTest::newRow("none saved") << QByteArray("IBAN:1") << "A, B, C" << abc << 0;
        QTest::newRow("-1 selects none") << QByteArray("Kontoname:-1") << "A, B, C" << abc << -1;
        QTest::newRow("beyond the list") << QByteArray("Kontoname:3") << "A, B, C" << abc << -1;
        QTest::newRow("below -1") << QByteArray("Kontoname:-2") << "A, B, C" << abc << -1;
        QTest::newRow("not a number") << QByteArray("Kontoname:x") << "A, B, C" << abc << 0;
        QTest::newRow("fraction cut") << QByteArray("Kontoname:1.7") << "A, B, C" << abc << 1;
        QTest::newRow("one account, 0")
            << QByteArray("Kontoname:0") << "A" << QStringList{"A"} << 0;
        QTest::newRow("one account, none saved") << QByteArray() << "A" << QStringList{"A"} << 0;
        QTest::newRow("name with comma blank")
            << QByteArray() << "Giro, privat, Depot" << QStringList{"Giro", "privat", "Depot"} << 0;
        QTest::newRow("empty pieces and duplicates")
            << QByteArray("Kontoname:1") << ", A, , A, " << QStringList{"", "A", "", "A", ""} << 1;
        QTest::newRow("comma without blank") << QByteArray() << "A,B" << QStringList{"A,B"} << 0;
    }
    void savedAccountIsSelectedByPosition()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, accounts);
        QFETCH(QStringList, rows);
        QFETCH(int, selected);
        // An empty settings value means no file at all, so that row tests the first-start path.
        if (!settings.isEmpty())
            writeAll(world->settingsPath, settings + "\n");
        world->accountResult = accounts;
        const auto window = openWindow();
        QCOMPARE(::rows(combo(*window, "pop_konten")), rows);
        QCOMPARE(combo(*window, "pop_konten")->currentIndex(), selected);
        QCOMPARE(world->quitRequests, 0);
    }

    // Accounts added or removed in Zaldora between two runs move the saved account to
    // another row; the name finds it there.
    void theAccountChosenLastIsFoundByNameInAChangedList()
    {
        // First run: Vereinskonto is row 1; ending the program writes row 1 together with that
        // name.
        world->accountResult = QStringLiteral("Girokonto, Vereinskonto");
        {
            // The inner block destroys the first window before the second opens, so the second
            // reads only what endProgram wrote.
            const auto window = openWindow();
            control<QComboBox>(*window, "pop_konten")->setCurrentIndex(1);
            window->endProgram();
        }
        // The new account at the top moves Vereinskonto to row 2 while the saved row 1 now holds
        // Girokonto; selecting Vereinskonto proves that the name wins over the position.
        world->accountResult = QStringLiteral("Neues Konto, Girokonto, Vereinskonto");
        const auto next = openWindow();
        QCOMPARE(control<QComboBox>(*next, "pop_konten")->currentText(),
                 QStringLiteral("Vereinskonto"));
        // The name was found, so there is nothing to warn about.
        QVERIFY(world->dialogs.messages.isEmpty());
    }

    // Auftragskonto is looked up by exact, case-sensitive name first; among equal names the saved
    // position decides, for example row 3 of "A, B, C, A". Without the name line the position is
    // used silently; with a name that is gone, the position is used and a message names the row
    // chosen instead, or asks for a choice when the position is out of range. In the last row the
    // saved name keeps its trailing blank, so it matches row 1 only, although the saved position
    // is 0.
    void savedAccountByNameWithPositionAsFallback_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("accounts");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("name moved up")
            << QByteArray("Kontoname:2\nAuftragskonto:Depot") << "Depot, A, B" << 0
            << QString();
        QTest::newRow("name in other letter case is another account")
            << QByteArray("Kontoname:0\nAuftragskonto:depot") << "Depot, A" << 0
            << QStringLiteral("Das zuletzt gewählte Auftragskonto „depot“ ist nicht mehr in der "
                              "Liste der Konten. Gewählt ist jetzt „Depot“; bitte prüfen Sie das "
                              "Auftragskonto, bevor Sie speichern.");
        QTest::newRow("equal names: the saved position among them")
            << QByteArray("Kontoname:3\nAuftragskonto:A") << "A, B, C, A" << 3 << QString();
        QTest::newRow("older file without the name: position, silently")
            << QByteArray("Kontoname:1") << "A, B, C" << 1 << QString();
        QTest::newRow("name gone: position, and which was selected")
            << QByteArray("Kontoname:1\nAuftragskonto:Vereinskonto") << "A, B, C" << 1
            << QStringLiteral("Das zuletzt gewählte Auftragskonto „Vereinskonto“ ist nicht mehr "
                              "in der Liste der Konten. Gewählt ist jetzt „B“; bitte prüfen Sie "
                              "das Auftragskonto, bevor Sie speichern.");
        QTest::newRow("name gone and position beyond the list")
            << QByteArray("Kontoname:5\nAuftragskonto:Vereinskonto") << "A, B" << -1
            << QStringLiteral("Das zuletzt gewählte Auftragskonto „Vereinskonto“ ist nicht mehr "
                              "in der Liste der Konten. Bitte wählen Sie das Auftragskonto aus.");
        QTest::newRow("umlauts and blanks kept")
            << QByteArray("Kontoname:0\nAuftragskonto:Geschäftskonto Müller ")
            << "A, Geschäftskonto Müller , Geschäftskonto Müller" << 1 << QString();
    }
    void savedAccountByNameWithPositionAsFallback()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, accounts);
        QFETCH(int, selected);
        QFETCH(QString, message);
        // Every row here writes a file, so the name rules are always exercised after reading.
        writeAll(world->settingsPath, settings + "\n");
        world->accountResult = accounts;
        const auto window = openWindow();
        const auto* popup = control<QComboBox>(*window, "pop_konten");
        QCOMPARE(popup->currentIndex(), selected);
        // The expected dialog list is either empty or exactly one message, never more.
        QCOMPARE(world->dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(world->quitRequests, 0);
    }

    // Choosing a row by hand neither rereads nor rewrites anything: the rows stay, savedAccountRow
    // still reflects the (absent) file, and no message or quit follows.
    void choosingAnotherAccountChangesNothingElse()
    {
        world->accountResult = QStringLiteral("A, B");
        const auto window = openWindow();
        combo(*window, "pop_konten")->setCurrentIndex(1);
        QCOMPARE(rows(combo(*window, "pop_konten")), (QStringList{"A", "B"}));
        QCOMPARE(window->savedAccountRow(), QString());
        QVERIFY(world->dialogs.messages.isEmpty());
        QCOMPARE(world->quitRequests, 0);
    }

    void noAccountsShowsTheMessageAndQuitsWithoutWriting()
    {
        // The file content is kept in hand so the test can check at the end that it is byte for
        // byte unchanged.
        const QByteArray before = "IBAN:3\nEncoding:1\nKontoname:1\n";
        writeAll(world->settingsPath, before);
        world->accountResult.clear();
        qsizetype messagesAtQuit = -1;
        auto services = world->services();
        // This quit also counts requests, so both the order of message and quit and the single
        // quit can be checked.
        services.quit = [&](int code) {
            messagesAtQuit = world->dialogs.messages.size();
            ++world->quitRequests;
            world->exitCode = code;
        };
        MainWindow window(std::move(services));
        window.openWithSavedSettings();
        // Where the platform names the file of the names, that follows as a paragraph of its own.
        const QString hint = zaldora::accountListHint();
        QCOMPARE(world->dialogs.messages,
                 QStringList{hint.isEmpty() ? noAccountsMessage
                                            : noAccountsMessage + QStringLiteral("\n\n") + hint});
        QCOMPARE(messagesAtQuit, 1); // the message comes before the quit
        QCOMPARE(world->quitRequests, 1);
        QCOMPARE(world->exitCode, 0);
        QCOMPARE(combo(window, "pop_konten")->count(), 0);
        // An unchanged file shows that the no-accounts path quits without saving the form it read.
        QCOMPARE(readAll(world->settingsPath), before);
    }

    // The file holds fourteen form lines, then the four option lines, then the selected account's
    // name.
    void endeWritesFourteenLinesAndTheOptionsThenQuits()
    {
        world->accountResult = QStringLiteral("Girokonto, Tagesgeld, Depot");
        {
            const auto window = openWindow();
            field(*window, "ed_iban")->setText(QStringLiteral("3"));
            field(*window, "ed_betreff")->setText(QStringLiteral(" 7"));
            combo(*window, "pop_Encoding")->setCurrentIndex(2);
            combo(*window, "pop_konten")->setCurrentIndex(1);
            // The button writes the settings and quits; the block closes the window before the
            // file is read.
            click(*window, "btn_quit");
        }
        QCOMPARE(world->quitRequests, 1);
        QCOMPARE(world->exitCode, 0);
        QVERIFY(world->dialogs.messages.isEmpty());
        // Betreff keeps its leading blank, Encoding and Kontoname are popup indices,
        // Quelle-pruefen is the one option on here, and Auftragskonto carries the selected row's
        // text.
        QCOMPARE(readAll(world->settingsPath),
                 QByteArray("Vorlagenname:\nKlientenname:\nIBAN:3\nBIC:\nBetreff: 7\nBetrag:\n"
                            "Typ:\nEnd2End-ID:\nMandats-Referenz:\nMandats-Datum:\n"
                            "Lastschriftfolge:\nCreditor-ID:\nEncoding:2\nKontoname:1\n"
                            "CSV-Anfuehrungszeichen:0\nBetraege-umwandeln:0\nQuelle-pruefen:1\n"
                            "Ohne-Ueberschrift:0\nAuftragskonto:Tagesgeld\n"));

        // The next start restores all three.
        const auto next = openWindow();
        QCOMPARE(field(*next, "ed_iban")->text(), QStringLiteral("3"));
        QCOMPARE(field(*next, "ed_betreff")->text(), QStringLiteral(" 7"));
        QCOMPARE(combo(*next, "pop_Encoding")->currentIndex(), 2);
        QCOMPARE(combo(*next, "pop_konten")->currentText(), QStringLiteral("Tagesgeld"));
    }

    void endeWithoutSelectedRowsWritesMinusOne()
    {
        {
            const auto window = openWindow();
            combo(*window, "pop_Encoding")->setCurrentIndex(-1);
            combo(*window, "pop_konten")->setCurrentIndex(-1);
            window->endProgram();
        }
        // Splitting at '\n' gives one empty piece after the final line end, so 19 pieces mean
        // eighteen lines: one fewer than when an account is selected, because the Auftragskonto
        // line is missing.
        const QList<QByteArray> lines = readAll(world->settingsPath).split('\n');
        // Fourteen lines and the four options, each ending with its line end.
        QCOMPARE(lines.size(), 19);
        // Pieces 12 and 13 are the thirteenth and fourteenth lines, the two popup rows, each
        // written as -1.
        QCOMPARE(lines[12], QByteArray("Encoding:-1"));
        QCOMPARE(lines[13], QByteArray("Kontoname:-1"));
        // A -1 read back selects no row in either popup, so "none" survives a restart.
        const auto next = openWindow();
        QCOMPARE(combo(*next, "pop_konten")->currentIndex(), -1);
        QCOMPARE(combo(*next, "pop_Encoding")->currentIndex(), -1);
    }

    void failedWriteIsReportedOnceAndStillQuits()
    {
        // A regular file named "file" sits where the settings path expects a directory, so the
        // write below it fails.
        writeAll(home->filePath(QStringLiteral("file")), "x");
        world->settingsPath = home->filePath(QStringLiteral("file/csv-vorlagenimport.plist"));
        // The window only opens and ends; the failing write happens on the quit path.
        const qsizetype messagesAtQuit = endAndCountMessagesAtQuit();
        QCOMPARE(world->dialogs.messages.size(), 1);
        QVERIFY2(world->dialogs.messages.constFirst().startsWith(
                     QStringLiteral("Die Einstellungen konnten nicht gespeichert werden")),
                 qPrintable(world->dialogs.messages.constFirst()));
        // One message, shown before the quit, and the program still quits with code 0.
        QCOMPARE(messagesAtQuit, 1);
        QCOMPARE(world->exitCode, 0);
    }

    // Something of the user's at the settings place that the reader refuses (here a large
    // file) is never overwritten: the quit says so, and still quits.
    void aFileTooLargeForSettingsIsKeptAndReportedAndStillQuits()
    {
        world->settingsPath = home->filePath(QStringLiteral("csv-vorlagenimport.plist"));
        // Three GiB, that is 3 × 2^30 bytes; resize extends the file past its six written bytes.
        const qint64 large = qint64{3} << 30; // sparse: no disk space taken
        {
            QFile file(world->settingsPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("Fotos\n"), qint64{6});
            QVERIFY(file.resize(large));
        }
        const qsizetype messagesAtQuit = endAndCountMessagesAtQuit();
        QCOMPARE(world->dialogs.messages.size(), 1);
        QVERIFY2(world->dialogs.messages.constFirst().contains(QStringLiteral("zu groß")),
                 qPrintable(world->dialogs.messages.constFirst()));
        QCOMPARE(messagesAtQuit, 1);
        QCOMPARE(world->exitCode, 0);
        // The size and the first six bytes are unchanged, so the refused file was never
        // overwritten.
        QCOMPARE(QFileInfo(world->settingsPath).size(), large);
        QFile file(world->settingsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(6), QByteArray("Fotos\n"));
    }

    // With an empty settings path nothing is read or written: the account row is 0 as on a first
    // start, and the temporary home stays empty.
    void noSettingsPlaceReadsAndWritesNothing()
    {
        world->settingsPath.clear();
        const auto window = openWindow();
        QCOMPARE(combo(*window, "pop_konten")->currentIndex(), 0);
        window->endProgram();
        QVERIFY(world->dialogs.messages.isEmpty());
        QCOMPARE(world->exitCode, 0);
        QVERIFY(QDir(home->path()).isEmpty());
    }
};

// QTEST_MAIN provides main, creating the application object and running the slots; the moc include
// is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MainWindowOpeningTest)
#include "main_window_opening_test.moc"
