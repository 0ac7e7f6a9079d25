// The live plan: the plan a save would write by, made again a short pause after the user
// changes a column number, Datenanfang, Ignorieren or the account, and at once after a load.
#include "ScriptedServices.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"
#include "main_window/LivePlan.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using MainWindow = zaldora::MainWindow;
using zaldora::LivePlan;
using zaldora::testing::click;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::ScriptedWorld;

namespace {

// Tests of the live plan drive a MainWindow built on ScriptedWorld services, setting fields and
// popups by object name. After a change, a test either calls live.update() to rebuild at once or
// waits on the changed signal for the pause to pass. It then reads the result through
// live.session(): the current plan, the prepared error, and the lines, separator and column count
// on show. Loads go through load(), which picks the encoding row before opening the fixture, so
// the fixture is split by whatever ed_separator holds, ";" on a fresh window.
const QString fixture = QStringLiteral(ZALDORA_FIXTURES_DIR "/grid_vorschau_utf8.csv");
// Row 2 of pop_Encoding is "UTF-8", the third of the rows that initialValues in the form test
// expects.
constexpr int utf8Row = 2;

// A window with the fixture loaded as UTF-8 with ";".
void load(ScriptedWorld& world, MainWindow& w)
{
    // Set before opening, so this row is already chosen when the file is read.
    combo(w, "pop_Encoding")->setCurrentIndex(utf8Row);
    zaldora::testing::open(world, w, fixture);
}

} // namespace

class LivePlanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void beforeALoadThereIsNoPlan()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        LivePlan& live = *w.livePlan();
        QSignalSpy changed(&live, &LivePlan::changed);
        // A column number typed before any load: update() still makes no plan and emits nothing,
        // since no lines are loaded.
        field(w, "ed_vorlage")->setText(QStringLiteral("1"));
        live.update();
        QCOMPARE(changed.count(), 0);
        QVERIFY(!live.session().hasLinesOnShow());
        QCOMPARE(live.session().currentPlan(), nullptr);
        QCOMPARE(live.session().linesOnShow().size(), std::size_t{0});
    }

    void aLoadMakesThePlanAtOnce()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        LivePlan& live = *w.livePlan();
        QSignalSpy changed(&live, &LivePlan::changed);
        // Datenanfang is set before the load, so the plan the load makes at once already uses it:
        // "Name" puts the heading at row 2.
        field(w, "ed_startpos")->setText(QStringLiteral("Name"));
        load(world, w);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!live.updatePending());
        QVERIFY(live.session().currentPlan() != nullptr);
        QCOMPARE(live.session().currentPlan()->startRow, std::size_t{2});
        // Compared by address: the session shows the window's own loaded lines, the very object
        // loadedLines() returns.
        QCOMPARE(&live.session().linesOnShow(), &w.loadedLines());
        QCOMPARE(live.session().linesOnShow().size(), std::size_t{9});
        QCOMPARE(live.session().specOnShow().storedSeparator(), std::string(";"));
        QCOMPARE(live.session().columnCountOnShow(), 5);

        // A reload with another separator splits as that load did.
        field(w, "ed_separator")->setText(QStringLiteral(","));
        // PushButton1 is "Datei erneut einlesen"; the reload splits the same fixture by ","
        // instead of ";", so its 5 columns become 2.
        click(w, "PushButton1");
        QCOMPARE(live.session().specOnShow().storedSeparator(), std::string(","));
        QCOMPARE(live.session().columnCountOnShow(), 2);
    }

    void datenanfangMovesTheHeadingAfterAPause_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<int>("startRow");
        // Each row pairs a Datenanfang text with the heading row it should give; a text found on
        // no line, or differing only in letter case, leaves startRow at 0.
        QTest::newRow("heading") << QStringLiteral("Name") << 2;
        QTest::newRow("second line") << QStringLiteral("Erstellt") << 1;
        QTest::newRow("last of several") << QStringLiteral("GmbH") << 0;
        QTest::newRow("last line") << QStringLiteral("Summe") << 8;
        QTest::newRow("in a record") << QStringLiteral("Weiß") << 4;
        QTest::newRow("nowhere") << QStringLiteral("fehlt") << 0;
        QTest::newRow("letter case counts") << QStringLiteral("name") << 0;
    }

    void datenanfangMovesTheHeadingAfterAPause()
    {
        QFETCH(QString, marker);
        QFETCH(int, startRow);
        ScriptedWorld world;
        MainWindow w(world.services());
        load(world, w);
        LivePlan& live = *w.livePlan();
        // Starts from a settled plan whose heading row is 2, so each data row's marker is a change
        // the pause has to pick up.
        field(w, "ed_startpos")->setText(QStringLiteral("Betrag"));
        live.update();
        QCOMPARE(live.session().currentPlan()->startRow, std::size_t{2});

        QSignalSpy changed(&live, &LivePlan::changed);
        field(w, "ed_startpos")->setText(marker);
        // Not before the pause: typing on stays fluent.
        QVERIFY(live.updatePending());
        QCOMPARE(changed.count(), 0);
        // Waits up to 2000 ms for the timed rebuild; one signal, and only one, must arrive.
        QVERIFY(changed.wait(2000));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(live.session().currentPlan()->startRow, static_cast<std::size_t>(startRow));
    }

    void aBurstOfKeystrokesMakesThePlanOnce()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        load(world, w);
        LivePlan& live = *w.livePlan();
        QSignalSpy changed(&live, &LivePlan::changed);
        // Keystrokes closer together than the pause.
        QTest::keyClicks(field(w, "ed_startpos"), QStringLiteral("IBAN"), Qt::NoModifier,
                         LivePlan::pauseMs / 5);
        // Each keystroke, in this field or the next ones, restarts the same pause, so all three
        // fields fold into a single rebuild.
        QTest::keyClicks(field(w, "ed_iban"), QStringLiteral("2"));
        QTest::keyClicks(field(w, "ed_ignore"), QStringLiteral("Summe"));
        QVERIFY(changed.wait(2000));
        // Three further pauses with no input show that no second rebuild follows the first.
        QTest::qWait(3 * LivePlan::pauseMs);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(live.session().currentPlan()->startRow, std::size_t{2});
        // columns follows the record order of the mapping fields, so index 2 is ed_iban's number.
        QCOMPARE(live.session().currentPlan()->columns[2], 2);
        QCOMPARE(live.session().currentPlan()->ignoreText, std::string("Summe"));
    }

    void followsEveryValueThatShapesTheTemplates()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        load(world, w);
        LivePlan& live = *w.livePlan();
        const auto fields = w.mappingFields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // i % 5 + 1 cycles 1 to 5 and stays within the fixture's 5 columns, so every step
            // yields a plan; the seventh field, i = 6, gets column 2.
            const QString column = QString::number(i % 5 + 1);
            fields[i]->setText(column);
            QVERIFY2(live.updatePending(), qPrintable(fields[i]->objectName()));
            live.update();
            QCOMPARE(live.session().currentPlan()->columns[i], static_cast<std::int64_t>(i % 5 + 1));
        }
        field(w, "ed_ignore")->setText(QStringLiteral("Summe"));
        QVERIFY(live.updatePending());
        live.update();
        QCOMPARE(live.session().currentPlan()->ignoreText, std::string("Summe"));

        combo(w, "pop_konten")
            ->addItems({QStringLiteral("Girokonto"), QStringLiteral("Tagesgeld")});
        combo(w, "pop_konten")->setCurrentIndex(1);
        QVERIFY(live.updatePending());
        live.update();
        QCOMPARE(live.session().currentPlan()->accountName, std::string("Tagesgeld"));

        // The column width and the separator shape the grid or the next load, not the plan.
        live.update();
        field(w, "ed_breite")->setText(QStringLiteral("80"));
        field(w, "ed_separator")->setText(QStringLiteral(","));
        QVERIFY(!live.updatePending());
    }

    void aColumnBeyondTheLoadGivesItsMessageAndNoPlan()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        load(world, w);
        LivePlan& live = *w.livePlan();
        // Column 1 for ed_klient fits; column 6 for ed_iban exceeds the 5 columns of the load, so
        // the plan is refused with a message naming IBAN.
        field(w, "ed_klient")->setText(QStringLiteral("1"));
        field(w, "ed_iban")->setText(QStringLiteral("6"));
        live.update();
        QCOMPARE(live.session().currentPlan(), nullptr);
        QCOMPARE(live.session().prepared().error,
                 QStringLiteral("Eintrag in IBAN zu groß, so viele Spalten gibt es nicht"));
        // The numbers as typed stay known, for the headings.
        QCOMPARE(live.session().prepared().plan.columns[1], 1);
        QCOMPARE(live.session().prepared().plan.columns[2], 6);

        field(w, "ed_iban")->setText(QStringLiteral("2"));
        live.update();
        QVERIFY(live.session().currentPlan() != nullptr);
        QVERIFY(live.session().prepared().error.isEmpty());
    }
};

// QTEST_MAIN supplies main(), which runs every private slot of LivePlanTest in turn.
QTEST_MAIN(LivePlanTest)
#include "live_plan_test.moc"
