// The reading options in the window: the "Optionen" menu's check marks, the questions after a
// load when the file does not fit the chosen encoding or separator, CSV quotes and converted
// amounts in the export, and the options kept in the settings file.
#include "ScriptedServices.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"
#include "main_window/LivePlan.h"
#include "main_window/MenuBar.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::click;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::open;
using zaldora::testing::ScriptedWorld;

using namespace testfiles;

namespace {

// Second answer button of every load question, the one that keeps the current settings.
const QString keep = QStringLiteral("Wie eingestellt lassen");

// Every loaded line, decoded as UTF-8, in load order.
QStringList storedLines(const MainWindow& w)
{
    QStringList lines;
    for (std::size_t i = 0; i < w.loadedLines().size(); ++i) {
        const auto line = w.loadedLines()[i];
        lines.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    return lines;
}

// Menu action by object name, taking a C string.
QAction* item(const MainWindow& w, const char* name)
{
    return zaldora::testing::menuItem(w, QString::fromUtf8(name));
}

// Chooses a menu action by object name, taking a C string. It shadows the driver's choose inside
// this file.
void choose(const MainWindow& w, const char* name)
{
    zaldora::testing::choose(w, QString::fromUtf8(name));
}

} // namespace

// Each test builds its own ScriptedWorld and window. Only the temporary folder is shared, and each
// test writes its own file names into it.
class ReadingOptionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The folder is created once for the whole class, so its validity is checked once here.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
    }

    // Defaults are quotes off, amount conversion off and source check on. Each choose toggles one
    // option, and formSettings reflects the check marks at once.
    void theOptionsStartAsDefaultsAndReachTheSettings()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QVERIFY(!w.formSettings().csvQuotes);
        QVERIFY(!w.formSettings().convertAmounts);
        QVERIFY(w.formSettings().checkSource);
        QVERIFY(item(w, "OptionCheckSource")->isChecked());

        choose(w, "OptionConvertAmounts");
        choose(w, "OptionCheckSource");
        QVERIFY(w.formSettings().convertAmounts);
        QVERIFY(!w.formSettings().checkSource);
        QVERIFY(!w.formSettings().csvQuotes);

        // showSettings pushes a settings value into the form, check marks included. checkSource
        // stays false because the copy came from the form after it was toggled off.
        zaldora::ConversionSettings shown = w.formSettings();
        shown.csvQuotes = true;
        shown.convertAmounts = false;
        w.showSettings(shown);
        QVERIFY(item(w, "OptionCsvQuotes")->isChecked());
        QVERIFY(!item(w, "OptionConvertAmounts")->isChecked());
        QVERIFY(!item(w, "OptionCheckSource")->isChecked());
        QCOMPARE(w.formSettings().csvQuotes, true);
    }

    // Row names are the two answer buttons; the accept column says which one is pressed.
    void theEncodingQuestionSwitchesAndReloadsOnlyWhenAccepted_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("Mit UTF-8 einlesen") << true;
        QTest::newRow("Wie eingestellt lassen") << false;
    }

    // The file holds UTF-8 bytes for "ü" and "€", while the window starts with ISOLatin1.
    void theEncodingQuestionSwitchesAndReloadsOnlyWhenAccepted()
    {
        QFETCH(bool, accept);
        const QString path = dir.filePath(QStringLiteral("utf8.csv"));
        QVERIFY(writeBytes(path, QStringLiteral("Name;Betrag\nMüller;5 €\n").toUtf8()));
        ScriptedWorld world;
        world.dialogs.questionAnswers.enqueue(accept);
        MainWindow w(world.services());
        QCOMPARE(combo(w, "pop_Encoding")->currentText(), QStringLiteral("ISOLatin1"));
        open(world, w, path);

        // The question string has three parts split by "|": the question, the accepting button and
        // the keeping button.
        QCOMPARE(world.dialogs.questions,
                 QStringList{QStringLiteral("Die Datei scheint UTF-8 zu sein; eingestellt ist "
                                            "ISOLatin1. Mit UTF-8 einlesen?|Mit UTF-8 einlesen|")
                             + keep});
        QVERIFY(world.dialogs.messages.isEmpty());
        const QString line = QStringLiteral("Müller;5 €");
        // Accepted: the combo box switches to UTF-8 and the file is read again.
        if (accept) {
            QCOMPARE(combo(w, "pop_Encoding")->currentText(), QStringLiteral("UTF-8"));
            QCOMPARE(storedLines(w).value(1), line);
        } else {
            QCOMPARE(combo(w, "pop_Encoding")->currentText(), QStringLiteral("ISOLatin1"));
            // Kept: each UTF-8 byte is read as one Latin-1 character, which is what the expected
            // string builds by decoding the UTF-8 bytes as Latin-1.
            QCOMPARE(storedLines(w).value(1), QString::fromLatin1(line.toUtf8()));
        }

        // Loading the same file with the same settings again does not ask again.
        click(w, "PushButton1");
        QCOMPARE(world.dialogs.questions.size(), 1);
        QCOMPARE(w.loadedLineCount(), 2);
    }

    // Byte 0xFC is "ü" in ISO 8859-1, so the file fits the default encoding and nothing is asked.
    void aFileThatFitsIsLoadedWithoutAQuestion()
    {
        const QString path = dir.filePath(QStringLiteral("latin1.csv"));
        QVERIFY(writeBytes(path, QByteArray("Name;Betrag\nM\xFCller;5\n")));
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, path);
        QVERIFY(world.dialogs.questions.isEmpty());
        QCOMPARE(storedLines(w).value(1), QStringLiteral("Müller;5"));
    }

    void theSeparatorQuestionFillsTheSeparatorOnlyWhenAccepted_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("kept") << false;
    }

    // A comma-separated file whose quoted amount "1,50" holds a comma, so the question offers the
    // comma together with quote handling.
    void theSeparatorQuestionFillsTheSeparatorOnlyWhenAccepted()
    {
        QFETCH(bool, accept);
        const QString path = dir.filePath(QStringLiteral("komma.csv"));
        QVERIFY(writeBytes(path, "Datum,Name,Betrag\n01.02.,Meier,\"1,50\"\n02.02.,Kurz,3\n"));
        ScriptedWorld world;
        world.dialogs.questionAnswers.enqueue(accept);
        MainWindow w(world.services());
        open(world, w, path);

        // The quoted amount holds the comma: taken alone, the separator would split it.
        QCOMPARE(world.dialogs.questions,
                 QStringList{QStringLiteral("Die Datei scheint das Trennzeichen „,“ zu haben; "
                                            "eingestellt ist „;“. Felder in Anführungszeichen "
                                            "enthalten es. Mit „,“ und Anführungszeichen "
                                            "einlesen?|Mit „,“ und Anführungszeichen einlesen|")
                             + keep});
        // Accepting sets both the separator and the quote option, which gives 3 columns. Keeping
        // ";" finds it in no line, so each line is one column.
        QCOMPARE(field(w, "ed_separator")->text(),
                 accept ? QStringLiteral(",") : QStringLiteral(";"));
        QCOMPARE(w.formSettings().csvQuotes, accept);
        QCOMPARE(w.loadedColumnCount(), accept ? 3 : 1);
    }

    // A tab is shown and written in the separator field as the two characters backslash and t.
    void aTabIsSuggestedAsItIsTyped()
    {
        const QString path = dir.filePath(QStringLiteral("tab.csv"));
        QVERIFY(writeBytes(path, "Datum\tName\n01.02.\tMeier\n"));
        ScriptedWorld world;
        world.dialogs.questionAnswers.enqueue(true);
        MainWindow w(world.services());
        open(world, w, path);
        QCOMPARE(world.dialogs.questions.size(), 1);
        QVERIFY(world.dialogs.questions.front().contains(QStringLiteral("Mit „\\t“ einlesen?")));
        QCOMPARE(field(w, "ed_separator")->text(), QStringLiteral("\\t"));
        QCOMPARE(w.loadedColumnCount(), 2);
    }

    // The encoding question comes first and the separator question second; two true answers are
    // queued for them.
    void bothQuestionsComeOneAfterTheOther()
    {
        const QString path = dir.filePath(QStringLiteral("beides.csv"));
        QVERIFY(writeBytes(path, QStringLiteral("Name,Ort\nMüller,Köln\nGroß,Jena\n").toUtf8()));
        ScriptedWorld world;
        world.dialogs.questionAnswers << true << true;
        MainWindow w(world.services());
        open(world, w, path);
        QCOMPARE(world.dialogs.questions.size(), 2);
        QVERIFY(world.dialogs.questions[0].startsWith(QStringLiteral("Die Datei scheint UTF-8")));
        QVERIFY(world.dialogs.questions[1].contains(QStringLiteral("Trennzeichen „,“")));
        QCOMPARE(combo(w, "pop_Encoding")->currentText(), QStringLiteral("UTF-8"));
        QCOMPARE(storedLines(w).value(2), QStringLiteral("Groß,Jena"));
        QCOMPARE(w.loadedColumnCount(), 2);
    }

    // With the source check off, the queued answers stay unused and the encoding stays ISOLatin1.
    void withTheCheckOffNothingIsAsked()
    {
        const QString path = dir.filePath(QStringLiteral("ungeprueft.csv"));
        QVERIFY(writeBytes(path, QStringLiteral("Name,Ort\nMüller,Köln\n").toUtf8()));
        ScriptedWorld world;
        world.dialogs.questionAnswers << true << true;
        MainWindow w(world.services());
        choose(w, "OptionCheckSource");
        open(world, w, path);
        QVERIFY(world.dialogs.questions.isEmpty());
        QCOMPARE(combo(w, "pop_Encoding")->currentText(), QStringLiteral("ISOLatin1"));
    }

    // Client, amount and purpose columns are set before loading, so the later export has fields to
    // fill.
    void csvQuotesReloadAndReachTheExport()
    {
        const QString path = dir.filePath(QStringLiteral("quotes.csv"));
        QVERIFY(writeBytes(path, "Umsatzliste\nName;Betrag;Zweck\n\"Meier; "
                                 "Anna\";\"1.234,56\";\"Miete \"\"Mai\"\"\"\n"));
        ScriptedWorld world;
        MainWindow w(world.services());
        field(w, "ed_klient")->setText(QStringLiteral("1"));
        field(w, "ed_betrag")->setText(QStringLiteral("2"));
        field(w, "ed_betreff")->setText(QStringLiteral("3"));
        open(world, w, path);
        // Without quote handling, "Meier; Anna" is split at its inner ";", so the data line has 4
        // fields.
        QCOMPARE(w.loadedColumnCount(), 4); // the separator inside quotes divides
        QCOMPARE(world.dialogs.questions,
                 QStringList{QStringLiteral("Die Datei hat Felder in Anführungszeichen, die das "
                                            "Trennzeichen enthalten. Anführungszeichen beachten?|"
                                            "Anführungszeichen beachten|")
                             + keep});

        // Toggling the quote option reloads the file: the three quoted fields now give 3 columns.
        choose(w, "OptionCsvQuotes"); // reloads
        QCOMPARE(w.loadedColumnCount(), 3);
        // With quotes on, loaded lines are joined by csvFieldSeparator, and loadSeparator reports
        // it instead of ";".
        const std::string unit(1, zaldora::csvFieldSeparator);
        QCOMPARE(w.loadSeparator(), unit);
        // The quotes are removed and the doubled quote in "Miete ""Mai""" becomes a single one.
        QCOMPARE(storedLines(w).value(2), QString::fromStdString("Meier; Anna" + unit + "1.234,56"
                                                                 + unit + "Miete \"Mai\""));

        // The plan the grid and the export follow seeks Datenanfang in the stored lines.
        field(w, "ed_startpos")->setText(QStringLiteral("Name;Betrag"));
        w.livePlan()->update();
        QVERIFY(w.session().currentPlan() != nullptr);
        QCOMPARE(w.session().currentPlan()->startRow, std::size_t{1});
        QVERIFY(!w.session().currentPlan()->convertAmounts);

        // Amount conversion changes only the plan, so the column count stays 3.
        choose(w, "OptionConvertAmounts"); // no reload needed, but the plan converts
        QCOMPARE(w.loadedColumnCount(), 3);
        QVERIFY(w.session().currentPlan()->convertAmounts);
        // An account is added and selected so the save has one to write.
        combo(w, "pop_konten")->addItem(QStringLiteral("Giro"));
        combo(w, "pop_konten")->setCurrentIndex(0);
        const QString target = dir.filePath(QStringLiteral("Vorlagen.txt"));
        // Queued answer for the save dialog's path; one confirmation is then expected.
        world.dialogs.saveAnswers.enqueue(target);
        click(w, "btn_save");
        QVERIFY2(world.dialogs.messages.isEmpty(), qPrintable(world.dialogs.messages.join('\n')));
        QCOMPARE(world.dialogs.confirmations, 1);
        // Tab-separated export line with the account first. The converted amount 1.234,56 drops
        // the thousands dot and turns the decimal comma into a dot, giving 1234.56.
        QCOMPARE(readAll(target),
                 QByteArray("Giro\t\tMeier; Anna\t\t\tMiete \"Mai\"\t1234.56\t\t\t\t\t\t\n"));

        // Toggling quotes off reloads with ";" again, which gives 4 columns.
        choose(w, "OptionCsvQuotes"); // back to deleting every quote
        QCOMPARE(w.loadSeparator(), std::string(";"));
        QCOMPARE(w.loadedColumnCount(), 4);
    }

    // The grid shows the lines as they were read: a separator typed without reading the file
    // again changes neither where the Datenanfang and Ignorieren texts are found nor the
    // records, until the next load.
    void aSeparatorTypedWithoutReloadingKeepsTheHeadingAndTheRecords()
    {
        using zaldora::LineRole;
        using zaldora::testing::click;
        using zaldora::testing::control;
        using zaldora::testing::type;
        // The heading and the "Saldo" line are found by texts containing ";", and the record's
        // quoted field holds a ";".
        const QString path = dir.filePath(QStringLiteral("getippt.csv"));
        QVERIFY(writeBytes(path, "Umsatzliste\nName;Betrag\n\"Meier; Anna\";\"1,00\"\n"
                                 "Saldo;\"9,00\"\n"));
        ScriptedWorld world;
        MainWindow w(world.services());
        // Quotes are switched on before loading, so the record is one line with 2 fields.
        choose(w, "OptionCsvQuotes");
        type(w, "ed_klient", QStringLiteral("1"));
        type(w, "ed_betrag", QStringLiteral("2"));
        type(w, "ed_startpos", QStringLiteral("Name;Betrag"));
        type(w, "ed_ignore", QStringLiteral("Saldo;"));
        open(world, w, path);
        // QTRY waits because the grid roles come from the live plan, which is rebuilt after a
        // pause.
        QTRY_COMPARE(w.gridModel()->roleOfRow(1), LineRole::Heading);
        QCOMPARE(w.gridModel()->roleOfRow(3), LineRole::Ignored);

        // A comma typed into the separator field does not reload the file.
        type(w, "ed_separator", QStringLiteral(","));
        // Changing another field makes the live plan run again with the typed comma in the form.
        type(w, "ed_betreff", QStringLiteral("2")); // the plan is made again
        // Waiting three pauses lets the pending update run; updatePending confirms it has.
        QTest::qWait(3 * zaldora::LivePlan::pauseMs);
        QVERIFY(!w.livePlan()->updatePending());
        // All four roles are unchanged, as the plan still works on the lines as they were read.
        QCOMPARE(w.gridModel()->roleOfRow(0), LineRole::BeforeHeading);
        QCOMPARE(w.gridModel()->roleOfRow(1), LineRole::Heading);
        QCOMPARE(w.gridModel()->roleOfRow(2), LineRole::Record);
        QCOMPARE(w.gridModel()->roleOfRow(3), LineRole::Ignored);

        // The save writes what the grid shows: the one record.
        QComboBox* accounts = control<QComboBox>(w, "pop_konten");
        accounts->addItem(QStringLiteral("Giro"));
        accounts->setCurrentIndex(0);
        const QString target = dir.filePath(QStringLiteral("getippt-Vorlagen.txt"));
        world.dialogs.saveAnswers.enqueue(target);
        click(w, "btn_save");
        QVERIFY2(world.dialogs.messages.isEmpty(), qPrintable(world.dialogs.messages.join('\n')));
        // Purpose and amount both use column 2, so "1,00" appears twice. Conversion is off, so the
        // comma stays.
        QCOMPARE(readAll(target),
                 QByteArray("Giro\t\tMeier; Anna\t\t\t1,00\t1,00\t\t\t\t\t\t\n"));
    }

    void anUnclosedQuoteIsReported()
    {
        const QString path = dir.filePath(QStringLiteral("offen.csv"));
        QVERIFY(writeBytes(path, "a;b\n\"offen;c\nd;e\n"));
        ScriptedWorld world;
        MainWindow w(world.services());
        choose(w, "OptionCsvQuotes");
        open(world, w, path);
        QCOMPARE(
            world.dialogs.messages,
            QStringList{QStringLiteral("Ein Anführungszeichen in Zeile 2 ist bis zum Ende der "
                                       "Datei nicht geschlossen; der Rest der Datei wurde als "
                                       "ein Feld gelesen.")});
        QCOMPARE(w.loadedLineCount(), 2);
    }

    void theOptionsAreKeptInTheSettingsFile()
    {
        // The first window lives in its own block and is gone before the file is read.
        const QString settingsPath =
            dir.filePath(QStringLiteral("config/csv-vorlagenimport.plist"));
        {
            ScriptedWorld world;
            world.settingsPath = settingsPath;
            MainWindow w(world.services());
            field(w, "ed_iban")->setText(QStringLiteral("4"));
            choose(w, "OptionCsvQuotes");
            choose(w, "OptionConvertAmounts");
            choose(w, "OptionCheckSource");
            // endProgram writes the settings and requests quitting exactly once.
            w.endProgram();
            QCOMPARE(world.quitRequests, 1);
        }
        const QByteArray written = readAll(settingsPath);
        // The file holds "Key:value" lines; the options are written as 1 or 0 after the account
        // line.
        QVERIFY(written.startsWith("Vorlagenname:\nKlientenname:\nIBAN:4\n"));
        QVERIFY(written.endsWith("Kontoname:-1\nCSV-Anfuehrungszeichen:1\nBetraege-umwandeln:1\n"
                                 "Quelle-pruefen:0\nOhne-Ueberschrift:0\n"));

        // A fresh window reading the same file gets back the IBAN, all three options and their
        // check marks.
        ScriptedWorld world;
        world.settingsPath = settingsPath;
        MainWindow w(world.services());
        w.openWithSavedSettings();
        QCOMPARE(field(w, "ed_iban")->text(), QStringLiteral("4"));
        QVERIFY(w.formSettings().csvQuotes);
        QVERIFY(w.formSettings().convertAmounts);
        QVERIFY(!w.formSettings().checkSource);
        QVERIFY(item(w, "OptionCsvQuotes")->isChecked());
        QVERIFY(item(w, "OptionConvertAmounts")->isChecked());
        QVERIFY(!item(w, "OptionCheckSource")->isChecked());
    }

    void aSettingsFileWithoutTheOptionsGivesTheDefaults()
    {
        // A file holding only older keys: Encoding:2 is expected to select UTF-8, and each missing
        // option takes its default.
        const QString settingsPath = dir.filePath(QStringLiteral("alt.plist"));
        QVERIFY(writeBytes(settingsPath, "IBAN:3\nEncoding:2\nKontoname:0\n"));
        ScriptedWorld world;
        world.settingsPath = settingsPath;
        MainWindow w(world.services());
        w.openWithSavedSettings();
        QCOMPARE(combo(w, "pop_Encoding")->currentText(), QStringLiteral("UTF-8"));
        QVERIFY(!w.formSettings().csvQuotes);
        QVERIFY(!w.formSettings().convertAmounts);
        QVERIFY(w.formSettings().checkSource);
        QVERIFY(item(w, "OptionCheckSource")->isChecked());
    }

private:
    // One folder for all tests, created with the test object and removed with it.
    QTemporaryDir dir;
};

QTEST_MAIN(ReadingOptionsTest)
#include "reading_options_test.moc"
