// From a source file to the templates file through the window, as the user goes: choose the
// file with "CSV-Datei auswählen", type the column numbers, the start marker and the text to
// ignore, press "Vorlagendatei speichern", and get the file byte for byte as Zaldora reads it.
#include "ScriptedServices.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::click;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::ScriptedWorld;

using namespace testfiles;

namespace {

} // namespace

class ExportEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The source is ISO Latin 1 with CR LF line ends, a quoted field, trailing blanks, a tab
    // inside a field, a title line above the heading, a line whose BIC is "00000000" and a
    // closing sum line; the templates file is UTF-8 with LF.
    void aLoadedFileBecomesTheTemplatesFile()
    {
        ScriptedWorld world;
        world.accountResult = QStringLiteral("Girokonto, Tagesgeld");
        MainWindow w(world.services());
        w.openWithSavedSettings();
        QCOMPARE(combo(w, "pop_konten")->currentText(), QStringLiteral("Girokonto"));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        combo(w, "pop_Encoding")->setCurrentIndex(0); // ISOLatin1
        zaldora::testing::open(world, w,
                               QStringLiteral(ZALDORA_FIXTURES_DIR)
                                   + QStringLiteral("/export_source_latin1.csv"));
        QVERIFY2(world.dialogs.messages.isEmpty(), qPrintable(world.dialogs.messages.join('\n')));
        QCOMPARE(w.loadedColumnCount(), std::int64_t{7});

        const std::pair<QLineEdit*, const char*> typed[] = {
            {field(w, "ed_vorlage"), "7"},   {field(w, "ed_klient"), "1"},
            {field(w, "ed_iban"), "3"},      {field(w, "ed_bic"), "4"},
            {field(w, "ed_betreff"), "2"},   {field(w, "ed_betrag"), "5"},
            {field(w, "ed_manddatum"), "6"}, {field(w, "ed_startpos"), "Verwendungszweck"},
            {field(w, "ed_ignore"), "Summe"}};
        for (const auto& [field, text] : typed)
            QTest::keyClicks(field, QString::fromUtf8(text));

        const QString target = dir.filePath(QStringLiteral("Vorlagen.txt"));
        world.dialogs.saveAnswers.enqueue(target);
        click(w, "btn_save");

        QVERIFY2(world.dialogs.messages.isEmpty(), qPrintable(world.dialogs.messages.join('\n')));
        QCOMPARE(world.dialogs.saveRequests,
                 QStringList{QStringLiteral("Vorlagen.txt|text/plain")});
        QCOMPARE(world.dialogs.confirmations, 1);
        QCOMPARE(readAll(target), readAll(QStringLiteral(ZALDORA_FIXTURES_DIR)
                                          + QStringLiteral("/export_expected_vorlagen.txt")));
    }
};

QTEST_MAIN(ExportEndToEndTest)
#include "export_end_to_end_test.moc"
