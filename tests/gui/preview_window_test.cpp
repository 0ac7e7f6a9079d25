// The preview window: opened from "Ablage", the templates as a save would write them with
// their findings, the summary, the filter, going to a record's source line, the save command,
// following the form, and finding what the converter's check run finds.
#include "PlatformExpectations.h"
#include "ScriptedServices.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"
#include "main_window/FindingTints.h"
#include "main_window/MenuBar.h"
#include "main_window/PreviewModel.h"
#include "main_window/PreviewWindow.h"
#include "record_checks/GermanBanks.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <string>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using MainWindow = zaldora::MainWindow;
using zaldora::PreviewModel;
using zaldora::PreviewWindow;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::grid;
using zaldora::testing::ScriptedWorld;

using namespace testfiles;

namespace {

const QString converter = QStringLiteral(ZALDORA_BIN_DIR "/zaldora-vorlagen");

// A preamble, the heading on line 2, a line ignored, a blank line. The records: V1 clean,
// V2 a wrong IBAN check digit and a negative amount, V3 a tab in an unknown Typ and a negative
// amount, V4 a negative amount only.
const QByteArray payments = "Umsaetze Dezember\n"
                            "Vorlage;Name;IBAN;Betrag;Typ\n"
                            "V1;Meier;DE89370400440532013000;12.50;\n"
                            "V2;Schulz;DE88370400440532013000;-3.00;\n"
                            "Saldo;;;99.00;\n"
                            ";;;;\n"
                            "V3;Krause;DE89 3704 0044 0532 0130 00;-1.00;sepa\tdebit\n"
                            "V4;Lange;AT611904300234573201;-7.00;\n";
const QString paymentsSummary =
    QStringLiteral("4 Vorlagen, davon 2 mit Fehlern, 1 mit Hinweisen; 2 Zeilen übersprungen");

// The preview's columns: the account, then the twelve fields.
enum Column { Account, Vorlage, Klient, Iban, Bic, Betreff, Betrag, Typ };

// A window with the payments loaded and mapped: Vorlage 1, Klient 2, IBAN 3, Betrag 4, Typ 5.
// False when the file could not be written or loaded.
bool loadPayments(MainWindow& w, const QTemporaryDir& dir)
{
    const QString source = dir.filePath(QStringLiteral("zahlungen.csv"));
    if (!writeBytes(source, payments))
        return false;
    w.chooseSourceFile(source);
    field(w, "ed_separator")->setText(QStringLiteral(";"));
    w.loadFile();
    combo(w, "pop_konten")->addItems({QStringLiteral("Giro")});
    combo(w, "pop_konten")->setCurrentIndex(0);
    field(w, "ed_vorlage")->setText(QStringLiteral("1"));
    field(w, "ed_klient")->setText(QStringLiteral("2"));
    field(w, "ed_iban")->setText(QStringLiteral("3"));
    field(w, "ed_betrag")->setText(QStringLiteral("4"));
    field(w, "ed_typ")->setText(QStringLiteral("5"));
    field(w, "ed_startpos")->setText(QStringLiteral("IBAN"));
    field(w, "ed_ignore")->setText(QStringLiteral("Saldo"));
    return w.loadedLineCount() == 8;
}

PreviewWindow* openPreview(MainWindow& w)
{
    QAction* item = zaldora::menuItem(w.menuBar(), QStringLiteral("AblageVorschau"));
    if (item == nullptr)
        return nullptr;
    item->trigger();
    return w.preview();
}

// The payments loaded and mapped in a window, and its preview opened from the menu.
struct PaymentsPreview {
    ScriptedWorld world;
    MainWindow w{world.services()};
    QTemporaryDir dir;
    PreviewWindow* preview = nullptr;

    bool open()
    {
        if (!loadPayments(w, dir))
            return false;
        preview = openPreview(w);
        return preview != nullptr;
    }
};

QString cell(const PreviewWindow& preview, int row, int column, int role = Qt::DisplayRole)
{
    const QAbstractItemModel* model = preview.tbl_records->model();
    return model->data(model->index(row, column), role).toString();
}

QString rowHeading(const PreviewWindow& preview, int row)
{
    return preview.tbl_records->model()->headerData(row, Qt::Vertical).toString();
}

// Every finding the preview shows, as --pruefen lists it: line, field, value, reason.
QStringList findingLines(const PreviewWindow& preview)
{
    const QAbstractItemModel* model = preview.tbl_records->model();
    QStringList lines;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 1; column < model->columnCount(); ++column) {
            const QString reasons = cell(preview, row, column, Qt::ToolTipRole);
            if (reasons.isEmpty())
                continue;
            for (const QString& reason : reasons.split(QLatin1Char('\n'))) {
                // The IBAN's bank is no finding.
                if (reason.startsWith(QStringLiteral("Bank: ")))
                    continue;
                lines.append(QStringList{rowHeading(preview, row),
                                         model->headerData(column, Qt::Horizontal).toString(),
                                         cell(preview, row, column), reason}
                                 .join(QLatin1Char('\t')));
            }
        }
    }
    return lines;
}

} // namespace

class PreviewWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void theMenuItemOpensOneModelessWindowWithTheTemplatesAsWritten()
    {
        PaymentsPreview p;
        QVERIFY(p.open());
        MainWindow& w = p.w;
        PreviewWindow* preview = p.preview;
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->windowModality(), Qt::NonModal);
        QCOMPARE(openPreview(w), preview);

        const QAbstractItemModel* model = preview->tbl_records->model();
        QAbstractItemModelTester tester(preview->model());
        QStringList headings;
        for (int column = 0; column < model->columnCount(); ++column)
            headings.append(model->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headings,
                 (QStringList{"Auftragskonto", "Vorlagenname", "Klientenname", "IBAN", "BIC",
                              "Betreff", "Betrag", "Typ", "End2End-ID", "Mandats-Referenz",
                              "Mandats-Datum", "Lastschriftfolge", "Creditor-ID"}));

        QCOMPARE(model->rowCount(), 4);
        QStringList sourceLines;
        for (int row = 0; row < model->rowCount(); ++row)
            sourceLines.append(rowHeading(*preview, row));
        QCOMPARE(sourceLines, (QStringList{"3", "4", "7", "8"}));
        QCOMPARE(cell(*preview, 0, Account), QStringLiteral("Giro"));
        QCOMPARE(cell(*preview, 0, Vorlage), QStringLiteral("V1"));
        QCOMPARE(cell(*preview, 2, Iban), QStringLiteral("DE89 3704 0044 0532 0130 00"));
        QCOMPARE(cell(*preview, 2, Typ), QStringLiteral("sepa debit")); // a tab is written so
        QCOMPARE(cell(*preview, 0, Bic), QString());

        QCOMPARE(preview->lbl_summary->text(), paymentsSummary);
    }

    // A value of megabytes is cut for its cell as in the grid, and the tooltip tells its whole
    // length: laid out whole, it froze the window for seconds and took a gigabyte.
    void aLongValueIsCutForItsCellWithItsLengthInTheTooltip()
    {
        zaldora::SourceLines made;
        made.appendLine("Vorlage;Betreff");
        made.appendLine("V1;" + std::string(5'000'000, 'x'));
        zaldora::PiecedLines lines;
        lines.append(std::move(made));
        zaldora::ExportPlan plan;
        plan.columns[0] = 1;
        plan.columns[4] = 2;
        plan.separator = ";";
        plan.accountName = std::string(10'000, 'G');
        PreviewModel model;
        model.show(&lines, plan);
        model.completeNow();
        QCOMPARE(model.rowCount(), 1);
        for (const auto& [column, length] :
             {std::pair{Betreff, QStringLiteral("5.000.000")}, std::pair{Account, QStringLiteral("10.000")}}) {
            const QString shown = model.data(model.index(0, column)).toString();
            QCOMPARE(shown.size(), 4001);
            QVERIFY(shown.endsWith(QChar(0x2026)));
            const QString tip = model.data(model.index(0, column), Qt::ToolTipRole).toString();
            QVERIFY2(tip.endsWith(QStringLiteral("Der Wert hat %1 Zeichen; gezeigt werden die "
                                                 "ersten 4000.").arg(length)),
                     qPrintable(tip));
        }
        QCOMPARE(model.data(model.index(0, Vorlage)).toString(), QStringLiteral("V1"));
        QCOMPARE(model.data(model.index(0, Vorlage), Qt::ToolTipRole), QVariant());
    }

    void findingsAreTintedAndGiveTheirReasons()
    {
        PaymentsPreview p;
        QVERIFY(p.open());
        PreviewWindow* preview = p.preview;
        const QAbstractItemModel* model = preview->tbl_records->model();
        const auto tint = [&](int row, int column) {
            return model->data(model->index(row, column), Qt::BackgroundRole);
        };
        const QVariant error = zaldora::findingTint(zaldora::checks::Severity::Error);
        const QVariant hint = zaldora::findingTint(zaldora::checks::Severity::Hint);
        QCOMPARE(tint(1, Iban), error);
        QVERIFY(cell(*preview, 1, Iban, Qt::ToolTipRole)
                    .startsWith(QStringLiteral("Prüfziffer der IBAN stimmt nicht")));
        QCOMPARE(tint(1, Betrag), hint);
        QCOMPARE(cell(*preview, 1, Betrag, Qt::ToolTipRole), QStringLiteral("Betrag ist negativ"));
        QCOMPARE(tint(2, Typ), error);
        for (const int column : {Account, Vorlage, Klient, Iban, Betrag, Typ}) {
            QCOMPARE(tint(0, column), QVariant());
            // A German IBAN's cell names its bank, where the bank directory is there.
            const bool bank = column == Iban && zaldora::checks::bankDirectoryAvailable();
            QCOMPARE(cell(*preview, 0, column, Qt::ToolTipRole),
                     bank ? QStringLiteral("Bank: Commerzbank, Köln (COBADEFFXXX)") : QString());
        }
    }

    void theFilterShowsOnlyTheRecordsWithFindings()
    {
        PaymentsPreview p;
        QVERIFY(p.open());
        PreviewWindow* preview = p.preview;
        QAbstractItemModelTester tester(preview->model());
        preview->chk_findingsOnly->setChecked(true);
        QCOMPARE(preview->tbl_records->model()->rowCount(), 3);
        QCOMPARE((QStringList{rowHeading(*preview, 0), rowHeading(*preview, 1),
                              rowHeading(*preview, 2)}),
                 (QStringList{"4", "7", "8"}));
        QCOMPARE(cell(*preview, 0, Vorlage), QStringLiteral("V2"));
        // The summary counts every record, whatever is shown.
        QCOMPARE(preview->lbl_summary->text(), paymentsSummary);
        preview->chk_findingsOnly->setChecked(false);
        QCOMPARE(preview->tbl_records->model()->rowCount(), 4);
    }

    void doubleClickingARecordSelectsItsSourceLineInTheGrid()
    {
        PaymentsPreview p;
        QVERIFY(p.open());
        MainWindow& w = p.w;
        PreviewWindow* preview = p.preview;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        const QModelIndex v3 = preview->tbl_records->model()->index(2, Vorlage);
        // A double click is a click and a second press that the view takes as the double.
        const QPoint at = preview->tbl_records->visualRect(v3).center();
        QTest::mouseClick(preview->tbl_records->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(preview->tbl_records->viewport(), Qt::LeftButton, {}, at);
        const QModelIndexList selected = grid(w)->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front().row(), 6);
        QCOMPARE(grid(w)->currentIndex().row(), 6);
    }

    // Going to a record's line does not bury the preview under its main window, not even a
    // maximised one: it stays in front with the keyboard, ready for the next double click.
    void thePreviewStaysInFrontOfAMaximisedMainWindowAfterADoubleClick()
    {
        PaymentsPreview p;
        QVERIFY(p.open());
        MainWindow& w = p.w;
        PreviewWindow* preview = p.preview;
        w.showMaximized();
        preview->show();
        preview->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        const QPoint at =
            preview->tbl_records->visualRect(preview->tbl_records->model()->index(1, Vorlage))
                .center();
        QTest::mouseClick(preview->tbl_records->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(preview->tbl_records->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(zaldora::testing::control<QTableView>(w, "Listbox1")->currentIndex().row(), 3);
        QTest::qWait(50);
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(preview));
        QVERIFY(preview->isVisible());
    }

    // Off macOS the save button has its Alt key, the main window's letter; Esc closes it.
    void altWithTheLetterSavesAndEscCloses()
    {
        PaymentsPreview p;
        QVERIFY(p.open());
        QPointer<PreviewWindow> preview = p.preview;
        preview->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        if (zaldora::testing::platformHasMnemonics) {
            p.world.dialogs.saveAnswers.enqueue(p.dir.filePath(QStringLiteral("Vorlagen.txt")));
            QTest::keyClick(preview, Qt::Key_V, Qt::AltModifier);
            QTRY_COMPARE(p.world.dialogs.confirmations, 1);
        }
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY(preview.isNull() || !preview->isVisible());
        QVERIFY(p.w.preview() == nullptr || !p.w.preview()->isVisible());
    }

    void theSaveButtonRunsTheSaveCommand()
    {
        PaymentsPreview p;
        QVERIFY(p.open());
        PreviewWindow* preview = p.preview;
        const QString target = p.dir.filePath(QStringLiteral("Vorlagen.txt"));
        p.world.dialogs.saveAnswers.enqueue(target);
        preview->btn_save->click();
        QCOMPARE(p.world.dialogs.confirmations, 1);
        // What the preview showed is what was written, record by record.
        const QList<QByteArray> written = readAll(target).split('\n');
        const QAbstractItemModel* model = preview->tbl_records->model();
        QCOMPARE(written.size(), model->rowCount() + 1); // the last line end
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList shown;
            for (int column = 0; column < model->columnCount(); ++column)
                shown.append(cell(*preview, row, column));
            QCOMPARE(QString::fromUtf8(written[row]), shown.join(QLatin1Char('\t')));
        }
    }

    void thePreviewFollowsTheForm()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir dir;
        loadPayments(w, dir);
        PreviewWindow* preview = openPreview(w);
        QVERIFY(preview != nullptr);
        QCOMPARE(cell(*preview, 0, Betrag), QStringLiteral("12.50"));

        // The amount's column unmapped: no amount and no hint about it.
        field(w, "ed_betrag")->setText(QString());
        QTRY_COMPARE(cell(*preview, 0, Betrag), QString());
        QCOMPARE(preview->lbl_summary->text(),
                 QStringLiteral(
                     "4 Vorlagen, davon 2 mit Fehlern, 0 mit Hinweisen; 2 Zeilen übersprungen"));

        // Datenanfang gone: the first line is the heading, the old heading a record.
        field(w, "ed_startpos")->setText(QString());
        QTRY_COMPARE(preview->tbl_records->model()->rowCount(), 5);
        QCOMPARE(cell(*preview, 0, Vorlage), QStringLiteral("Vorlage"));

        // A column beyond the last: its message instead of the records.
        field(w, "ed_creditorid")->setText(QStringLiteral("9"));
        QTRY_COMPARE(preview->tbl_records->model()->rowCount(), 0);
        QCOMPARE(preview->lbl_summary->text(),
                 QStringLiteral("Eintrag in Creditor-ID zu groß, so viele Spalten gibt es nicht"));
    }

    // The preview and zaldora-vorlagen --pruefen list the same findings and the same summary.
    void thePreviewFindsWhatTheConverterFinds()
    {
        PaymentsPreview p;
        QVERIFY(p.open());
        MainWindow& w = p.w;
        PreviewWindow* preview = p.preview;

        QProcess process;
        process.start(converter, {w.sourceFile(), "--pruefen", "--datenanfang", "IBAN",
                                  "--ignorieren", "Saldo", "--vorlagenname", "1", "--klientenname",
                                  "2", "--iban", "3", "--betrag", "4", "--typ", "5"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 5);
        QStringList listed =
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(listed.takeLast(), QString()); // after the last line end
        QCOMPARE(listed.takeLast(), preview->lbl_summary->text());
        QCOMPARE(findingLines(*preview), listed);
        QCOMPARE(listed.size(), 5);
    }

    // A large file's records are found over several turns of the event loop; the rows and the
    // counts come out as when they are all found at once.
    void aLargeFileIsLookedAtInSlicesThatAddUpToTheWhole()
    {
        zaldora::SourceLines made;
        made.appendLine("Vorlage;Betrag;IBAN;Betreff");
        for (int i = 0; i < 60000; ++i) {
            const std::string subject = ";DE89370400440532013000;R" + std::to_string(i);
            made.appendLine(i % 3 == 0 ? "V;-1.00" + subject
                                        : (i % 7 == 0 ? ";;;" : "V;2.00" + subject));
        }
        zaldora::PiecedLines lines;
        lines.append(std::move(made));
        zaldora::ExportPlan plan;
        plan.columns[zaldora::indexOf(zaldora::Field::TemplateName)] = 1;
        plan.columns[zaldora::indexOf(zaldora::Field::ClientName)] = 1;
        plan.columns[zaldora::indexOf(zaldora::Field::Amount)] = 2;
        plan.columns[zaldora::indexOf(zaldora::Field::Iban)] = 3;
        plan.columns[zaldora::indexOf(zaldora::Field::Purpose)] = 4;
        plan.separator = ";";

        PreviewModel whole;
        whole.show(&lines, plan);
        whole.completeNow();
        QVERIFY(whole.complete());

        PreviewModel sliced;
        QAbstractItemModelTester tester(&sliced);
        QSignalSpy progressed(&sliced, &PreviewModel::progressed);
        sliced.setOnlyWithFindings(true);
        sliced.show(&lines, plan);
        QTRY_VERIFY_WITH_TIMEOUT(sliced.complete(), 60000);
        QVERIFY(progressed.size() >= 1);
        QCOMPARE(sliced.tally(), whole.tally());
        QCOMPARE(sliced.tally().records.withHints, std::size_t{20000});
        whole.setOnlyWithFindings(true);
        QCOMPARE(sliced.rowCount(), whole.rowCount());
        QCOMPARE(sliced.rowCount(), 20000);
        for (const int row : {0, 1, 9999, 19999})
            QCOMPARE(sliced.sourceRow(row), whole.sourceRow(row));
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "preview_window_test.moc"
