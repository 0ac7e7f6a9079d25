// The save of templates with errors: the question before the save dialog with its three
// answers, the confirmation that counts the templates with errors, no question without
// errors; and the line under Datenanfang that tells which line is the heading and why.
#include "ScriptedServices.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"
#include "main_window/PreviewWindow.h"
#include "main_window/UserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using zaldora::ErrorsAnswer;
using zaldora::MainWindow;
using zaldora::testing::combo;
using zaldora::testing::ScriptedWorld;
namespace drive = zaldora::testing;

namespace {

// A preamble, the heading on line 2, twelve payments of which 5 and 9 are faulty: a German
// amount, and a zero amount.
QByteArray payments()
{
    QByteArray text = "Umsaetze Dezember\nName;IBAN;Betrag;Zweck\n";
    for (int i = 3; i <= 14; ++i) {
        const QByteArray amount = i == 5 ? "-62,3" : i == 9 ? "0.00" : QByteArray::number(i) + ".00";
        text += "Kunde " + QByteArray::number(i) + ";DE89370400440532013000;" + amount
                + ";Rechnung " + QByteArray::number(i) + "\n";
    }
    return text;
}

// A main window on scripted services with the payments file opened and every field mapped, ready
// for a save. `world` is declared before `window`, so its services exist when the window is built.
struct Loaded {
    ScriptedWorld world;
    MainWindow window{world.services()};
    QTemporaryDir dir;
    QString target;

    explicit Loaded(const QByteArray& content)
    {
        combo(window, "pop_konten")->addItems({QStringLiteral("Giro")});
        combo(window, "pop_konten")->setCurrentIndex(0);
        drive::type(window, "ed_separator", QStringLiteral(";"));
        drive::open(world, window, drive::writeFile(dir, QStringLiteral("quelle.csv"), content));
        // Fields are mapped by column number on the semicolon-split rows: 1 Name for template and
        // client, 2 IBAN, 3 Betrag, 4 Zweck.
        drive::type(window, "ed_vorlage", QStringLiteral("1"));
        drive::type(window, "ed_klient", QStringLiteral("1"));
        drive::type(window, "ed_iban", QStringLiteral("2"));
        drive::type(window, "ed_betrag", QStringLiteral("3"));
        drive::type(window, "ed_betreff", QStringLiteral("4"));
        drive::type(window, "ed_startpos", QStringLiteral("IBAN"));
        target = dir.filePath(QStringLiteral("Vorlagen.txt"));
        // The save dialog's answer is queued now but is taken only if a save dialog is shown.
        world.dialogs.saveAnswers.enqueue(target);
    }

    void save() { drive::click(window, "btn_save"); }
};

} // namespace

class SaveQuestionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode keeps QStandardPaths away from the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void templatesWithErrorsAreSavedOnlyWhenTheUserSaysSo_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("previewShown");
        // Each row gives the answer to the error question, whether the file then exists, and
        // whether the preview window opens.
        QTest::newRow("Vorschau zeigen") << int(ErrorsAnswer::ShowPreview) << false << true;
        QTest::newRow("Trotzdem speichern") << int(ErrorsAnswer::SaveAnyway) << true << false;
        QTest::newRow("Abbrechen") << int(ErrorsAnswer::Cancel) << false << false;
    }

    void templatesWithErrorsAreSavedOnlyWhenTheUserSaysSo()
    {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        QFETCH(bool, previewShown);
        Loaded loaded(payments());
        // The answer is queued before saving, because an empty queue would make the scripted
        // dialogs save anyway.
        loaded.world.dialogs.errorAnswers.enqueue(static_cast<ErrorsAnswer>(answer));
        loaded.save();

        QCOMPARE(loaded.world.dialogs.errorQuestions,
                 QStringList{QStringLiteral(
                     "2 von 12 Vorlagen haben Fehler (z. B. Zeile 5, Betrag „-62,3“: Betrag mit "
                     "Komma; erwartet wird die Form 1234.56 mit Punkt und ohne "
                     "Tausendertrennzeichen).")});
        // The question comes before the save dialog, which only saving anyway opens.
        QCOMPARE(loaded.world.dialogs.saveRequests.size(), saved ? 1 : 0);
        QCOMPARE(QFile::exists(loaded.target), saved);
        // Only saving anyway shows the confirmation, which reports all 12 templates, the bare file
        // name, and 2 of them with errors.
        QCOMPARE(loaded.world.dialogs.confirmations, saved ? 1 : 0);
        if (saved) {
            QCOMPARE(loaded.world.dialogs.confirmed, QStringList{"12|Vorlagen.txt"});
            QCOMPARE(loaded.world.dialogs.confirmedErrors, std::vector<std::size_t>{2});
        }
        zaldora::PreviewWindow* preview = loaded.window.preview();
        QCOMPARE(preview != nullptr, previewShown);
        if (preview != nullptr) {
            // The preview opens on the records with findings.
            QVERIFY(drive::control<QCheckBox>(*preview, "chk_findingsOnly")->isChecked());
            QVERIFY(drive::control<QLabel>(*preview, "lbl_summary")
                        ->text()
                        .startsWith(QStringLiteral("12 Vorlagen, davon 2 mit Fehlern")));
            QCOMPARE(drive::control<QLabel>(*preview, "lbl_heading")->text(),
                     QStringLiteral("Überschrift: Zeile 2, die Zeile mit „IBAN“ (Datenanfang)"));
        }
    }

    void withoutErrorsNothingIsAsked()
    {
        QByteArray clean = payments();
        clean.replace("-62,3", "62.30").replace(";0.00;", ";1.00;");
        Loaded loaded(clean);
        loaded.save();
        QVERIFY(loaded.world.dialogs.errorQuestions.isEmpty());
        QCOMPARE(loaded.world.dialogs.confirmed, QStringList{"12|Vorlagen.txt"});
        // Even with no question asked, the confirmation still reports a count of zero templates
        // with errors.
        QCOMPARE(loaded.world.dialogs.confirmedErrors, std::vector<std::size_t>{0});
    }

    void aDatenanfangInNoLineIsAnErrorNamedUnderTheFieldAndAsked()
    {
        Loaded loaded(payments());
        auto* line = drive::control<QLabel>(loaded.window, "lbl_datenanfang");
        // QTRY_COMPARE polls, so the label may be filled after the open has returned.
        QTRY_COMPARE(line->text(), QStringLiteral("Überschrift: Zeile 2, die Zeile mit „IBAN“ "
                                                  "(Datenanfang)"));
        drive::type(loaded.window, "ed_startpos", QStringLiteral("IBNA"));
        const QString missing = QStringLiteral("Datenanfang „IBNA“ steht in keiner Zeile der "
                                               "Datei; als Überschrift gilt Zeile 1. Bitte den "
                                               "Text unter Datenanfang prüfen.");
        QTRY_COMPARE(line->text(), missing);

        loaded.world.dialogs.errorAnswers.enqueue(ErrorsAnswer::Cancel);
        loaded.save();
        QCOMPARE(loaded.world.dialogs.errorQuestions.size(), 1);
        // The error question begins with the Datenanfang message, then a blank line before the
        // rest of the text.
        QVERIFY(loaded.world.dialogs.errorQuestions.front().startsWith(missing + "\n\n"));
        // Cancelling leaves no file written.
        QVERIFY(!QFile::exists(loaded.target));
    }
};

QTEST_MAIN(SaveQuestionTest)
#include "save_question_test.moc"
