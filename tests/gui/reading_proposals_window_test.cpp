// What the window asks after a load about reading a file: CSV quotes where quoted fields hold
// the separator, a separator that only stands inside a few fields, an encoding for bytes that
// are no UTF-8, and where the data stand (Datenanfang, Ignorieren, no heading line); and how
// the option "Datei hat keine Überschriftszeile" and a file without its separator are shown.
#include "ScriptedServices.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"
#include "main_window/LivePlan.h"

#include <QAction>
#include <QComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using MainWindow = zaldora::MainWindow;
using namespace zaldora::testing;

namespace {

// Every recorded question ends with this decline label, so the helper below can rebuild the whole
// record from the question text and the accept label alone.
const QString keep = QStringLiteral("|Wie eingestellt lassen");

// The scripted dialogs record each question as "text|accept label|decline label"; comparing
// against this form checks the wording and both button labels at once.
QString question(const QString& text, const QString& accept) { return text + '|' + accept + keep; }

bool optionOn(const MainWindow& w, const char* name)
{
    // A missing action reads as switched off rather than failing the lookup.
    const QAction* item = menuItem(w, QString::fromLatin1(name));
    return item != nullptr && item->isChecked();
}

QString encodingShown(const MainWindow& w)
{
    // Returns the visible text of the encoding combo, the name the window shows, such as "UTF-8"
    // or "WindowsANSI".
    return control<QComboBox>(w, "pop_Encoding")->currentText();
}

// What each loaded line becomes by the live plan: R a template, H the heading, - nothing.
QString roles(const MainWindow& w)
{
    // One character per grid row, in row order, so "---HRRR-" means rows 0 to 2 become nothing,
    // row 3 the heading, rows 4 to 6 templates and row 7 nothing.
    QString out;
    for (int row = 0; row < w.gridModel()->rowCount(); ++row) {
        switch (w.gridModel()->roleOfRow(row)) {
        case zaldora::LineRole::Record:
            out += 'R';
            break;
        case zaldora::LineRole::Heading:
            out += 'H';
            break;
        // Any role other than Record or Heading maps to '-'.
        default:
            out += '-';
        }
    }
    return out;
}

} // namespace

// All slots share the one temporary folder below, so each test writes its source under a name of
// its own.
class ReadingProposalsWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps QStandardPaths on test locations, so anything the window stores stays out of the
        // user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        // Fails the run at once when the shared folder could not be created, before any test
        // writes into it.
        QVERIFY(dir.isValid());
    }

    void quotedFieldsHoldingTheSeparatorBringTheQuoteQuestion_data()
    {
        QTest::addColumn<bool>("accept");
        // A true row answers the question with its accept button, a false row with "Wie
        // eingestellt lassen".
        QTest::newRow("Anführungszeichen beachten") << true;
        QTest::newRow("Wie eingestellt lassen") << false;
    }

    void quotedFieldsHoldingTheSeparatorBringTheQuoteQuestion()
    {
        QFETCH(bool, accept);
        const QString path = writeFile(dir, QStringLiteral("komma.csv"),
                                       "Datum,Name,Betrag,Zweck\n01.02.2024,Meier,\"-6,19\",Brot\n"
                                       "02.02.2024,Kurz,\"12,00\",Miete\n");
        ScriptedWorld world;
        // Answers are taken from this queue in the order the questions come; only the quotes
        // question is answered here.
        world.dialogs.questionAnswers.enqueue(accept);
        MainWindow w(world.services());
        type(w, "ed_separator", QStringLiteral(","));
        // Typed column numbers count from 1: Betrag "3" is the third field, which the grid holds
        // at index 2.
        type(w, "ed_betrag", QStringLiteral("3"));
        open(world, w, path);

        QCOMPARE(world.dialogs.questions.value(0),
                 question(QStringLiteral("Die Datei hat Felder in Anführungszeichen, die das "
                                         "Trennzeichen enthalten. Anführungszeichen beachten?"),
                          QStringLiteral("Anführungszeichen beachten")));
        QCOMPARE(optionOn(w, "OptionCsvQuotes"), accept);
        QCOMPARE(w.loadedColumnCount(), accept ? 4 : 5);
        QCOMPARE(w.gridModel()->data(w.gridModel()->index(1, 2)).toString(),
                 accept ? QStringLiteral("-6,19") : QStringLiteral("-6"));

        // Asked once for the same file and settings (the amounts' question may follow it).
        const qsizetype asked = world.dialogs.questions.size();
        // A second press of PushButton1 with the same file and settings must add no question to
        // the ones already asked.
        click(w, "PushButton1");
        QCOMPARE(world.dialogs.questions.size(), asked);
    }

    void theSeparatorQuestionTakesTheQuotesAlongWhereTheyAreTheFix()
    {
        const QString path = writeFile(dir, QStringLiteral("komma2.csv"),
                                       "Datum,Name,Betrag\n01.02.2024,Meier,\"-6,19\"\n"
                                       "02.02.2024,Kurz,\"12,00\"\n");
        ScriptedWorld world;
        world.dialogs.questionAnswers.enqueue(true);
        // No separator is typed, so the window's own ";" stands, as the expected question states.
        MainWindow w(world.services());
        open(world, w, path);

        // The whole list is compared: exactly one question asks about both the separator and the
        // quotes, not two in a row.
        QCOMPARE(world.dialogs.questions,
                 QStringList{question(
                     QStringLiteral("Die Datei scheint das Trennzeichen „,“ zu haben; eingestellt "
                                    "ist „;“. Felder in Anführungszeichen enthalten es. Mit „,“ "
                                    "und Anführungszeichen einlesen?"),
                     QStringLiteral("Mit „,“ und Anführungszeichen einlesen"))});
        // Accepting writes "," into the separator field and switches quotes on, so the quoted
        // amounts stay one field each and 3 columns result.
        QCOMPARE(field(w, "ed_separator")->text(), QStringLiteral(","));
        QVERIFY(optionOn(w, "OptionCsvQuotes"));
        QCOMPARE(w.loadedColumnCount(), 3);
    }

    void aSeparatorKeptFromTheFileBeforeThatStandsInAFewFieldsIsAskedAbout()
    {
        // The commas of a few purposes, where the file divides its fields by semicolons.
        const QString path =
            writeFile(dir, QStringLiteral("semikolon.csv"),
                      "Datum;Name;Zweck;Betrag\n01.02.2024;Meier;Miete, Mai;-6.19\n"
                      "02.02.2024;Kurz;Strom;-12.00\n03.02.2024;Lang;Gas;-3.00\n"
                      "04.02.2024;Jung;Lohn;2000.00\n05.02.2024;Alt;Wasser;-1.00\n");
        ScriptedWorld world;
        world.dialogs.questionAnswers.enqueue(true);
        MainWindow w(world.services());
        // Semicolons stand in every line, while the comma typed here stands only inside "Miete,
        // Mai", one of the five records.
        type(w, "ed_separator", QStringLiteral(","));
        open(world, w, path);
        // Only the opening is fixed, since more text may follow it; on failure every question
        // asked is printed.
        QVERIFY2(world.dialogs.questions.value(0).startsWith(
                     QStringLiteral("Die Datei scheint das Trennzeichen „;“ zu haben; eingestellt "
                                    "ist „,“. Mit „;“ einlesen?")),
                 qPrintable(world.dialogs.questions.join('\n')));
        QCOMPARE(field(w, "ed_separator")->text(), QStringLiteral(";"));
        // Four columns show that the comma inside "Miete, Mai" no longer splits the purpose.
        QCOMPARE(w.loadedColumnCount(), 4);
    }

    void bytesThatAreNoUtf8UnderUtf8AlwaysBringTheEncodingQuestion()
    {
        // One accented letter: too little to tell the code pages apart, but plainly no UTF-8.
        const QString path =
            writeFile(dir, QStringLiteral("ansi.csv"), "Name;Betrag\nCaf\xE9 Krause;12.50\n");
        ScriptedWorld world;
        world.dialogs.questionAnswers.enqueue(true);
        MainWindow w(world.services());
        // UTF-8 is set by hand so that the lone byte after "Caf" clashes with the chosen encoding.
        control<QComboBox>(w, "pop_Encoding")->setCurrentText(QStringLiteral("UTF-8"));
        open(world, w, path);
        QCOMPARE(world.dialogs.questions.value(0),
                 question(QStringLiteral("Die Datei scheint WindowsANSI zu sein; eingestellt ist "
                                         "UTF-8. Mit WindowsANSI einlesen?"),
                          QStringLiteral("Mit WindowsANSI einlesen")));
        QCOMPARE(encodingShown(w), QStringLiteral("WindowsANSI"));
        // Row 0 is the heading; row 1 column 0 shows the byte read under WindowsANSI as "é".
        QCOMPARE(w.gridModel()->data(w.gridModel()->index(1, 0)).toString(),
                 QStringLiteral("Café Krause"));
    }

    void aHeadingAfterAPreambleAndALineOfTotalsAreFilledInWhenAccepted()
    {
        const QString path =
            writeFile(dir, QStringLiteral("auszug.csv"),
                      "Kontoauszug bis: 31.12.2023;;;\n;;;\nKontonummer: 110123-4567;;;\n"
                      "Datum;Buchungstext;Betrag;Valuta\n28.02.23;Kaffee;-0.50;28.02.23\n"
                      "27.02.23;Abendessen;-116.30;27.02.23\n30.01.23;Miete;-1482.50;30.01.23\n"
                      "Total;;-1599.30;\n");
        ScriptedWorld world;
        world.dialogs.questionAnswers.enqueue(true);
        MainWindow w(world.services());
        type(w, "ed_betreff", QStringLiteral("2"));
        type(w, "ed_betrag", QStringLiteral("3"));
        open(world, w, path);
        // A single question with the accept label "Übernehmen" covers both the heading position
        // and the totals line.
        QCOMPARE(world.dialogs.questions,
                 QStringList{question(
                     QStringLiteral("Die Überschrift scheint in Zeile 4 zu stehen, davor Vorspann. "
                                    "Die letzte Zeile ist keine Buchung. Datenanfang „Datum“ und "
                                    "Ignorieren „Total“ eintragen?"),
                     QStringLiteral("Übernehmen"))});
        QCOMPARE(field(w, "ed_startpos")->text(), QStringLiteral("Datum"));
        QCOMPARE(field(w, "ed_ignore")->text(), QStringLiteral("Total"));
        // Rows 0 to 2 are preamble, row 3 is the heading found by "Datum", rows 4 to 6 are the
        // bookings, and row 7 is dropped by Ignorieren "Total".
        QCOMPARE(roles(w), QStringLiteral("---HRRR-"));
    }

    void theProposalLeavesWhatIsTypedAlone()
    {
        const QString path = writeFile(dir, QStringLiteral("auszug2.csv"),
                                       "Konto 4711;;\nDatum;Text;Betrag\n01.02.2024;Brot;-3.00\n"
                                       "02.02.2024;Milch;-1.00\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        // A Datenanfang typed before loading means no proposal is made, so no question is asked
        // and the field keeps the typed text.
        type(w, "ed_startpos", QStringLiteral("Text"));
        open(world, w, path);
        QVERIFY2(world.dialogs.questions.isEmpty(), qPrintable(world.dialogs.questions.join('\n')));
        QCOMPARE(field(w, "ed_startpos")->text(), QStringLiteral("Text"));
    }

    void aFileWithoutAHeadingLineKeepsItsFirstRecord()
    {
        const QString path = writeFile(dir, QStringLiteral("ohne.csv"),
                                       "02.01.2023;Strom;-56.90\n03.01.2023;Gas;-24.83\n"
                                       "12.01.2023;Lohn;500.00\n");
        ScriptedWorld world;
        world.dialogs.questionAnswers.enqueue(false);
        MainWindow w(world.services());
        type(w, "ed_betreff", QStringLiteral("2"));
        type(w, "ed_betrag", QStringLiteral("3"));
        open(world, w, path);
        QCOMPARE(world.dialogs.questions,
                 QStringList{question(QStringLiteral("Die Datei scheint keine Überschriftszeile zu "
                                                     "haben: schon Zeile 1 enthält Werte. „Datei "
                                                     "hat keine Überschriftszeile“ einschalten?"),
                                      QStringLiteral("Einschalten"))});
        QVERIFY(!optionOn(w, "OptionNoHeading"));
        // Declined, the option stays off and the first record becomes the heading: "HRR".
        QCOMPARE(roles(w), QStringLiteral("HRR"));

        // The option, chosen by hand, makes line 1 a template at once.
        choose(w, "OptionNoHeading");
        QVERIFY(w.formSettings().noHeading);
        QCOMPARE(roles(w), QStringLiteral("RRR"));

        // With Datenanfang, the line it finds is the first template.
        type(w, "ed_startpos", QStringLiteral("Gas"));
        // The plan is updated by hand here before its roles are read.
        w.livePlan()->update();
        // "Gas" is found in row 1, which becomes the first template; row 0 before it becomes
        // nothing.
        QCOMPARE(roles(w), QStringLiteral("-RR"));

        auto* accounts = control<QComboBox>(w, "pop_konten");
        // An account is needed before saving, so "Giro" is added and chosen.
        accounts->addItem(QStringLiteral("Giro"));
        accounts->setCurrentText(QStringLiteral("Giro"));
        const QString target = dir.filePath(QStringLiteral("ohne-vorlagen.txt"));
        // The save dialog returns this queued path.
        world.dialogs.saveAnswers.enqueue(target);
        click(w, "btn_save");
        // Only rows 1 and 2 are written: the account fills field 0, Betreff column 2 fills field 5
        // and Betrag column 3 fills field 6, giving 13 tab-separated fields per line.
        QCOMPARE(testfiles::readAll(target),
                 QByteArray("Giro\t\t\t\t\tGas\t-24.83\t\t\t\t\t\t\n"
                            "Giro\t\t\t\t\tLohn\t500.00\t\t\t\t\t\t\n"));
    }

    void acceptingTheNoHeadingQuestionSwitchesTheOptionOn()
    {
        const QString path = writeFile(dir, QStringLiteral("ohne2.csv"),
                                       "02.01.2023;Strom;-56.90\n03.01.2023;Gas;-24.83\n");
        ScriptedWorld world;
        world.dialogs.questionAnswers.enqueue(true);
        MainWindow w(world.services());
        type(w, "ed_betrag", QStringLiteral("3"));
        open(world, w, path);
        // Accepting the question switches the option on, so both lines become templates: "RR".
        QVERIFY(optionOn(w, "OptionNoHeading"));
        QCOMPARE(roles(w), QStringLiteral("RR"));
    }

    void aFileWhoseSeparatorIsInNoLineIsOneColumn()
    {
        // No line holds ";", the window's separator, so each line loads as one whole field.
        const QString path = writeFile(dir, QStringLiteral("liste.txt"),
                                       "DE89370400440532013000\nDE02120300000000202051\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, path);
        auto* grid = control<QTableView>(w, "Listbox1");
        // The grid shows a single column, headed "Spalte 1".
        QCOMPARE(grid->model()->columnCount(), 1);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Spalte 1"));
        QCOMPARE(grid->model()->data(grid->model()->index(1, 0)).toString(),
                 QStringLiteral("DE02120300000000202051"));
        // Column 1 can be mapped: the line is its one field.
        type(w, "ed_iban", QStringLiteral("1"));
        w.livePlan()->update();
        QVERIFY2(w.session().prepared().error.isEmpty(), qPrintable(w.session().prepared().error));
    }

private:
    // Lives as long as the test object, so files from every slot stay until the run ends.
    QTemporaryDir dir;
};

// The class is declared in this .cpp, so its moc output is included here.
QTEST_MAIN(ReadingProposalsWindowTest)
#include "reading_proposals_window_test.moc"
