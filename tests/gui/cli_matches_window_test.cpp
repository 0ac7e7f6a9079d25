// The command-line converter and the window write the same templates file: the same source
// file loaded through "CSV-Datei auswählen" and saved through "Vorlagendatei speichern", and
// given to zaldora-vorlagen with the same form as options, give the same bytes.
#include "ScriptedServices.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <array>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::click;
using zaldora::testing::combo;
using zaldora::testing::control;
using zaldora::testing::field;
using zaldora::testing::ScriptedWorld;
using zaldora::testing::type;

using namespace testfiles;

namespace {

const QString converter = QStringLiteral(ZALDORA_BIN_DIR "/zaldora-vorlagen");

// The converter's options for the twelve mapping fields, in the order of the form's fields.
const std::array<const char*, 12> columnOptions = {
    "--vorlagenname",  "--klientenname",     "--iban",
    "--bic",           "--betreff",          "--betrag",
    "--typ",           "--end2end-id",       "--mandats-referenz",
    "--mandats-datum", "--lastschriftfolge", "--creditor-id"};

const QStringList encodingNames = {QStringLiteral("ISOLatin1"), QStringLiteral("MacRoman"),
                                   QStringLiteral("UTF-8"),     QStringLiteral("UTF-16"),
                                   QStringLiteral("DOSLatin1"), QStringLiteral("WindowsANSI")};

std::array<QLineEdit*, 12> mappingFields(const MainWindow& w)
{
    return {field(w, "ed_vorlage"),   field(w, "ed_klient"),  field(w, "ed_iban"),
            field(w, "ed_bic"),       field(w, "ed_betreff"), field(w, "ed_betrag"),
            field(w, "ed_typ"),       field(w, "ed_end2end"), field(w, "ed_mandref"),
            field(w, "ed_manddatum"), field(w, "ed_folge"),   field(w, "ed_creditorid")};
}

// Loads `source` through the open button and saves the templates file at `target`.
void loadAndSave(ScriptedWorld& world, MainWindow& w, const QString& source, const QString& target)
{
    world.dialogs.openAnswers.enqueue(source);
    w.chooseFileClicked();
    world.dialogs.saveAnswers.enqueue(target);
    w.saveClicked();
}

} // namespace

// A line the converter writes beside the templates: a warning about the encoding, as the
// window asks, or the summary of what the checks found (the window asks about errors, and
// the test answers "Trotzdem speichern").
bool isWarningOrFinding(const QByteArray& line)
{
    static const QRegularExpression report(QStringLiteral(
        "^(Warnung: Die Datei |\\d+ von \\d+ Vorlagen? ha(t|ben) Fehler:$|  Zeile \\d+, "
        "|--pruefen zeigt alle\\.$|Fehler: |Hinweis: |Überschrift: |Datenanfang )"));
    return line.isEmpty() || report.match(QString::fromUtf8(line)).hasMatch();
}

class CliMatchesWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        QVERIFY(QFile::exists(converter));
    }

    void bothWriteTheSameBytes_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("encodingRow");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("ignore");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("account");

        // CR LF, a title above the heading, quotes around a separator and doubled quotes,
        // trailing blanks, a BIC of eight zeros, an empty and a short line, a tab in a field,
        // no line end after the last line.
        const QString latin1 = QStringLiteral("cli_zahlungen_latin1.csv");
        // A byte-order mark, tabs, empty fields at the ends of lines, letters beyond Latin 1.
        const QString utf8Tab = QStringLiteral("cli_zahlungen_utf8_tab.csv");

        QTest::newRow("Latin 1, heading by marker, ignored line, every column")
            << latin1 << ";" << 0 << "Vorlage;Name"
            << "STORNO" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "8", "2.9", "x", ""}
            << "Geschäftskonto Müller";
        QTest::newRow("Latin 1 read as MacRoman, first line the heading, columns reordered")
            << latin1 << ";" << 1 << ""
            << "" << QStringList{"5", "4", "3", "2", "1"} << "Girokonto";
        QTest::newRow("Latin 1 with a two-character separator")
            << latin1 << ";;" << 0 << ""
            << "" << QStringList{"1", "", "", "", "", "", "", "", "", "", "", "1"} << "Girokonto";
        QTest::newRow("UTF-8, tab as \\t, empty trailing fields")
            << utf8Tab << "\\t" << 2 << ""
            << "" << QStringList{"2", "1", "", "", "", "3", "", "4"} << "Girokonto";
        QTest::newRow("UTF-8 read as WindowsANSI, tab as \\T, marker in a later line")
            << utf8Tab << "\\T" << 5 << "V1"
            << "" << QStringList{"2", "1", "", "", "", "3"} << "Geschäftskonto Müller";
        QTest::newRow("Latin 1, fields joined from several columns and fixed values")
            << latin1 << ";" << 0 << "Vorlage;Name"
            << "" << QStringList{"1+2", "2+1", "3", "=GENODEF1", "5 + 4", "6+3", "=sepadebit",
                                 "", "=M-1", "=2025-01-31", "=RCUR", "=DE98ZZZ09999999999"}
            << "Girokonto";
    }

    void bothWriteTheSameBytes()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, separator);
        QFETCH(int, encodingRow);
        QFETCH(QString, marker);
        QFETCH(QString, ignore);
        QFETCH(QStringList, columns);
        QFETCH(QString, account);
        const QString source = QStringLiteral(ZALDORA_FIXTURES_DIR "/") + fixture;
        const QString fromWindow = dir.filePath(QStringLiteral("fenster.txt"));
        const QString fromConverter = dir.filePath(QStringLiteral("konverter.txt"));
        QFile::remove(fromWindow);
        QFile::remove(fromConverter);

        ScriptedWorld world;
        world.accountResult = QStringLiteral("Girokonto, Geschäftskonto Müller");
        MainWindow w(world.services());
        w.openWithSavedSettings();
        combo(w, "pop_konten")->setCurrentIndex(combo(w, "pop_konten")->findText(account));
        QCOMPARE(combo(w, "pop_konten")->currentText(), account);
        field(w, "ed_separator")->setText(separator);
        combo(w, "pop_Encoding")->setCurrentIndex(encodingRow);
        field(w, "ed_startpos")->setText(marker);
        field(w, "ed_ignore")->setText(ignore);
        const auto fields = mappingFields(w);
        for (qsizetype i = 0; i < columns.size(); ++i)
            fields[static_cast<std::size_t>(i)]->setText(columns[i]);
        loadAndSave(world, w, source, fromWindow);
        QCOMPARE(world.dialogs.messages, QStringList());
        QCOMPARE(world.dialogs.confirmations, 1);

        QStringList arguments = {source,
                                 QStringLiteral("--konto"),
                                 account,
                                 QStringLiteral("--trennzeichen"),
                                 separator,
                                 QStringLiteral("--encoding"),
                                 encodingNames[encodingRow],
                                 QStringLiteral("--datenanfang"),
                                 marker,
                                 QStringLiteral("--ignorieren"),
                                 ignore,
                                 QStringLiteral("-o"),
                                 fromConverter};
        for (std::size_t i = 0; i < columnOptions.size(); ++i) {
            arguments << QString::fromLatin1(columnOptions[i]) << fields[i]->text();
        }
        QProcess process;
        process.start(converter, arguments);
        QVERIFY(process.waitForFinished(60000));
        // A file read in an encoding it plainly is not gets a warning, as the window asks; the
        // records are written all the same.
        for (const QByteArray& line : process.readAllStandardError().split('\n'))
            QVERIFY2(isWarningOrFinding(line), line.constData());
        QCOMPARE(process.exitCode(), 0);

        const QByteArray windowBytes = readAll(fromWindow);
        QVERIFY(windowBytes.count('\n') >= 2);
        QCOMPARE(readAll(fromConverter), windowBytes);
    }

    // The window's form kept in its settings file at the end of a run gives the converter the
    // same column numbers and encoding: with --einstellungen it writes the window's bytes.
    void theWindowsSettingsGiveTheConverterTheSameForm()
    {
        const QString source = QStringLiteral(ZALDORA_FIXTURES_DIR "/cli_zahlungen_utf8_tab.csv");
        const QString fromWindow = dir.filePath(QStringLiteral("fenster-einstellungen.txt"));
        const QString fromConverter = dir.filePath(QStringLiteral("konverter-einstellungen.txt"));

        ScriptedWorld world;
        world.settingsPath = dir.filePath(QStringLiteral("csv-vorlagenimport.plist"));
        MainWindow w(world.services());
        w.openWithSavedSettings();
        field(w, "ed_separator")->setText(QStringLiteral("\\t"));
        combo(w, "pop_Encoding")->setCurrentIndex(2); // UTF-8, not the initial row
        const QStringList columns = {"2", "1", "", "", "", "3", "", "4", "", "", "", "1"};
        const auto fields = mappingFields(w);
        for (qsizetype i = 0; i < columns.size(); ++i)
            fields[static_cast<std::size_t>(i)]->setText(columns[i]);
        loadAndSave(world, w, source, fromWindow);
        QCOMPARE(world.dialogs.confirmations, 1);
        w.endProgram();
        QCOMPARE(world.exitCode, std::optional<int>(0));

        QProcess process;
        process.start(converter,
                      {source, QStringLiteral("--konto"), combo(w, "pop_konten")->currentText(),
                       QStringLiteral("--trennzeichen"), QStringLiteral("\\t"),
                       QStringLiteral("--einstellungen=") + world.settingsPath,
                       QStringLiteral("-o"), fromConverter});
        QVERIFY(process.waitForFinished(60000));
        // A file read in an encoding it plainly is not gets a warning, as the window asks; the
        // records are written all the same.
        for (const QByteArray& line : process.readAllStandardError().split('\n'))
            QVERIFY2(isWarningOrFinding(line), line.constData());
        QCOMPARE(process.exitCode(), 0);
        const QByteArray windowBytes = readAll(fromWindow);
        QVERIFY(windowBytes.contains("Łukasz"));
        QCOMPARE(readAll(fromConverter), windowBytes);
    }

    // After the account list changed in Zaldora, the window's next start and the converter
    // with the settings file and no --konto pick the same account: the one chosen last.
    void windowAndConverterAgreeOnTheSavedAccount()
    {
        const QString source = QStringLiteral(ZALDORA_FIXTURES_DIR "/cli_zahlungen_utf8_tab.csv");
        const QString fromWindow = dir.filePath(QStringLiteral("fenster-konto.txt"));
        const QString fromConverter = dir.filePath(QStringLiteral("konverter-konto.txt"));
        ScriptedWorld world;
        world.settingsPath = dir.filePath(QStringLiteral("konto.plist"));
        world.accountResult = QStringLiteral("Girokonto, Vereinskonto");
        {
            MainWindow first(world.services());
            first.openWithSavedSettings();
            control<QComboBox>(first, "pop_konten")->setCurrentIndex(1);
            type(first, "ed_separator", QStringLiteral("\\t"));
            type(first, "ed_vorlage", QStringLiteral("2"));
            type(first, "ed_klient", QStringLiteral("1"));
            first.endProgram();
        }

        world.accountResult = QStringLiteral("Tagesgeld, Girokonto, Vereinskonto");
        MainWindow next(world.services());
        next.openWithSavedSettings();
        QCOMPARE(control<QComboBox>(next, "pop_konten")->currentText(),
                 QStringLiteral("Vereinskonto"));
        type(next, "ed_separator", QStringLiteral("\\t"));
        zaldora::testing::open(world, next, source);
        world.dialogs.saveAnswers.enqueue(fromWindow);
        click(next, "btn_save");
        QCOMPARE(world.dialogs.confirmations, 1);

        QProcess process;
        process.start(converter, {source, QStringLiteral("--trennzeichen"), QStringLiteral("\\t"),
                                  QStringLiteral("--einstellungen=") + world.settingsPath,
                                  QStringLiteral("-o"), fromConverter});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray windowBytes = readAll(fromWindow);
        QVERIFY(windowBytes.startsWith("Vereinskonto\t"));
        QCOMPARE(readAll(fromConverter), windowBytes);
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(CliMatchesWindowTest)
#include "cli_matches_window_test.moc"
