// The mapping proposal in the window: shown after a load while all twelve fields are empty
// and by "Zuordnung vorschlagen" at any time, each field can be unticked, accepting fills the
// fields and the grid shows the result at once; then the question whether to convert German
// amounts, asked once per file.
#include "ScriptedServices.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using MainWindow = zaldora::MainWindow;
using zaldora::ProposalRow;
using zaldora::testing::choose;
using zaldora::testing::control;
using zaldora::testing::field;
using zaldora::testing::open;
using zaldora::testing::ScriptedWorld;
using zaldora::testing::writeFile;

namespace {

// A payment list with the own account first, as German banks export it.
const QByteArray paymentList =
    "Auftragskonto;Verwendungszweck;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;Betrag\n"
    "DE44500105175407324931;Miete Januar;Hausverwaltung Nord;DE89370400440532013000;-850,00\n"
    "DE44500105175407324931;Strom;Stadtwerke;DE02120300000000202051;-1.234,56\n"
    "DE44500105175407324931;Erstattung;Anna Maier;DE02100100100006820101;12,50\n";

const char* const fieldNames[] = {"ed_vorlage", "ed_klient",    "ed_iban",  "ed_bic",
                                  "ed_betreff", "ed_betrag",    "ed_typ",   "ed_end2end",
                                  "ed_mandref", "ed_manddatum", "ed_folge", "ed_creditorid"};

QStringList typedFields(const MainWindow& w)
{
    QStringList texts;
    for (const char* name : fieldNames)
        texts.append(field(w, name)->text());
    return texts;
}

QString heading(const MainWindow& w, int column)
{
    return control<QTableView>(w, "Listbox1")
        ->model()
        ->headerData(column, Qt::Horizontal)
        .toString();
}

QString shownCell(const MainWindow& w, int row, int column)
{
    const QAbstractItemModel* model = control<QTableView>(w, "Listbox1")->model();
    return model->index(row, column).data().toString();
}

std::vector<bool> allTicked() { return std::vector<bool>(12, true); }

const QString amountQuestion = QStringLiteral(
    "Die Beträge in Spalte 5 haben die Form 1.234,56; Zaldora erwartet 1234.56. Beträge "
    "umwandeln?|Beträge umwandeln|Wie eingestellt lassen");

} // namespace

class MappingProposalWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString list;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        list = writeFile(dir, QStringLiteral("zahlungen.csv"), paymentList);
    }

    void afterALoadWithEmptyFieldsTheProposalFillsTheTickedFields()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        std::vector<bool> ticks = allTicked();
        ticks[4] = false; // Betreff unticked: stays as it is
        world.dialogs.proposalAnswers.enqueue(ticks);
        open(world, w, list);

        QCOMPARE(world.dialogs.proposals.size(), std::size_t{1});
        const std::vector<ProposalRow>& rows = world.dialogs.proposals.front();
        QCOMPARE(rows.size(), std::size_t{12});
        QCOMPARE(rows[2].field, QStringLiteral("IBAN"));
        QCOMPARE(rows[2].columns, QStringLiteral("4"));
        QCOMPARE(rows[2].heading, QStringLiteral("IBAN Zahlungsbeteiligter"));
        QVERIFY(rows[2].reason.contains(QStringLiteral("eigenen Konto")));
        QVERIFY(rows[2].offered);
        // A field with no fitting column is shown, says so and cannot be ticked.
        QCOMPARE(rows[6].field, QStringLiteral("Typ"));
        QVERIFY(!rows[6].offered);
        QCOMPARE(rows[6].columns, QString());
        QCOMPARE(rows[6].reason, QStringLiteral("keine passende Spalte"));

        QCOMPARE(typedFields(w), (QStringList{"3", "3", "4", "", "", "5", "", "", "", "", "", ""}));
        // The grid shows the mapping without waiting for the typing pause.
        QCOMPARE(heading(w, 3), QStringLiteral("Spalte 4\nIBAN"));
        QCOMPARE(heading(w, 0), QStringLiteral("Spalte 1"));

        // Then the amount question, once: accepting switches the option on.
        QCOMPARE(world.dialogs.questions, QStringList{amountQuestion});
    }

    void theAmountQuestionSwitchesConversionOnAndIsAskedOncePerFile()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        world.dialogs.proposalAnswers.enqueue(allTicked());
        world.dialogs.questionAnswers.enqueue(true);
        open(world, w, list);
        QCOMPARE(world.dialogs.questions, QStringList{amountQuestion});
        QVERIFY(zaldora::testing::menuItem(w, QStringLiteral("OptionConvertAmounts"))->isChecked());
        QCOMPARE(shownCell(w, 2, 4), QStringLiteral("-1.234,56"));
        const QString tip = control<QTableView>(w, "Listbox1")
                                ->model()
                                ->index(2, 4)
                                .data(Qt::ToolTipRole)
                                .toString();
        QVERIFY2(!tip.contains(QStringLiteral("Komma")), qPrintable(tip));

        // Switched off again by the user, the same file does not ask again.
        choose(w, QStringLiteral("OptionConvertAmounts"));
        zaldora::testing::click(w, "PushButton1");
        QCOMPARE(world.dialogs.questions.size(), 1);
        // The fields are filled now: no proposal after this load.
        QCOMPARE(world.dialogs.proposals.size(), std::size_t{1});
    }

    void aCancelledProposalLeavesTheFieldsAndTheCommandShowsItAnyTime()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, list);
        QCOMPARE(world.dialogs.proposals.size(), std::size_t{1});
        QCOMPARE(typedFields(w), QStringList(12, QString()));
        QCOMPARE(world.dialogs.questions, QStringList());

        zaldora::testing::type(w, "ed_betrag", QStringLiteral("5"));
        zaldora::testing::type(w, "ed_typ", QStringLiteral("=sepatransfer"));
        std::vector<bool> ticks(12, false);
        ticks[2] = true; // IBAN only
        world.dialogs.proposalAnswers.enqueue(ticks);
        choose(w, QStringLiteral("EditProposeMapping"));
        QCOMPARE(world.dialogs.proposals.size(), std::size_t{2});
        QCOMPARE(typedFields(w),
                 (QStringList{"", "", "4", "", "", "5", "=sepatransfer", "", "", "", "", ""}));
    }

    // A load that fails keeps the lines before it, and the proposal splits them where they
    // were split when loaded, whatever separator the failed load was given.
    void afterAFailedLoadTheProposalSplitsTheLinesAtTheirOwnSeparator()
    {
        const QString gone = writeFile(dir, QStringLiteral("verschwindet.csv"), paymentList);
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, gone);
        QCOMPARE(world.dialogs.proposals.size(), std::size_t{1});
        QVERIFY(QFile::remove(gone));
        zaldora::testing::type(w, "ed_separator", QStringLiteral(","));
        zaldora::testing::click(w, "PushButton1");
        QCOMPARE(world.dialogs.messages.size(), qsizetype{1});
        QCOMPARE(w.loadedLineCount(), std::int64_t{4});

        choose(w, QStringLiteral("EditProposeMapping"));
        QCOMPARE(world.dialogs.proposals.size(), std::size_t{2});
        QCOMPARE(world.dialogs.proposals.back()[2].columns, QStringLiteral("4"));
        QCOMPARE(world.dialogs.proposals.back()[5].columns, QStringLiteral("5"));
    }

    void withoutALoadTheCommandAsksForAFile()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        choose(w, QStringLiteral("EditProposeMapping"));
        QCOMPARE(world.dialogs.messages, QStringList{QStringLiteral("Zuerst Datei auswählen")});
        QVERIFY(world.dialogs.proposals.empty());
    }
};

QTEST_MAIN(MappingProposalWindowTest)
#include "mapping_proposal_window_test.moc"
