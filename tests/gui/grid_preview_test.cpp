// The grid as a live preview: the headings name the fields a column feeds, each row shows
// what it becomes (heading, greyed with the reason when it gives no template), the cells of
// mapped columns show the record checks' findings, all following the form as the user types;
// and a heading's menu maps a field to its column.
#include "ScriptedServices.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"
#include "main_window/LivePlan.h"
#include "record_checks/GermanBanks.h"
#include "record_checks/RecordChecks.h"
#include "template_export/TemplateRecord.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <memory>

using MainWindow = zaldora::MainWindow;
using zaldora::LineRole;
using zaldora::LivePlan;
using zaldora::checks::Problem;
using zaldora::testing::click;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::grid;
using zaldora::testing::ScriptedWorld;

namespace {

// The fixture directory macro is a string literal, so the path is joined at compile time.
const QString fixture = QStringLiteral(ZALDORA_FIXTURES_DIR "/grid_vorschau_utf8.csv");
// This index of pop_Encoding is set before every load of the fixture.
constexpr int utf8Row = 2;

// The fixture's columns: Name, IBAN, BIC, Betrag, Verwendungszweck.
void mapFixture(MainWindow& w)
{
    // The numbers are 1-based, as the user types them: "1" is the fixture's first column, which
    // the grid heads "Spalte 1" at index 0.
    field(w, "ed_klient")->setText(QStringLiteral("1"));
    field(w, "ed_iban")->setText(QStringLiteral("2"));
    field(w, "ed_bic")->setText(QStringLiteral("3"));
    field(w, "ed_betrag")->setText(QStringLiteral("4"));
    field(w, "ed_betreff")->setText(QStringLiteral("5"));
}

// A shown window with the fixture loaded and mapped, the heading found by "Name" and the
// closing sum ignored.
std::unique_ptr<MainWindow> previewWindow(ScriptedWorld& world)
{
    // MainWindow is a QObject and cannot be copied or moved, so it is created on the heap and
    // handed back through a unique_ptr.
    auto w = std::make_unique<MainWindow>(world.services());
    combo(*w, "pop_Encoding")->setCurrentIndex(utf8Row);
    zaldora::testing::open(world, *w, fixture);
    mapFixture(*w);
    field(*w, "ed_startpos")->setText(QStringLiteral("Name"));
    field(*w, "ed_ignore")->setText(QStringLiteral("Summe"));
    // The field changes reach the grid here at once. Tests that skip this call wait for the grid
    // with QTRY_COMPARE instead.
    w->livePlan()->update();
    return w;
}

// Reads through the view's own model, so the test sees the same data and role the view would show.
QVariant cell(const MainWindow& w, int row, int column, int role)
{
    return grid(w)->model()->index(row, column).data(role);
}

// Display texts only: "Spalte n", with a second line naming the fields the column feeds.
QStringList headings(const MainWindow& w)
{
    QStringList texts;
    for (int c = 0; c < grid(w)->model()->columnCount(); ++c)
        texts.append(grid(w)->model()->headerData(c, Qt::Horizontal).toString());
    return texts;
}

// Builds the "Field: reason" text with which a finding's tooltip begins.
QString findingText(const char* field, Problem problem)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(field),
                                        QString::fromUtf8(zaldora::checks::reasonOf(problem)));
}

QList<int> selectedRows(const MainWindow& w)
{
    QList<int> rows;
    for (const QModelIndex& index : grid(w)->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

// Null when no popup is open or the open popup is not a QMenu.
QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

} // namespace

class GridPreviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void headingsNameTheFieldsTheirColumnFeeds()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        // Before any load the grid has a single heading with no text.
        QCOMPARE(headings(w), QStringList{QString()});
        combo(w, "pop_Encoding")->setCurrentIndex(utf8Row);
        zaldora::testing::open(world, w, fixture);
        QCOMPARE(headings(w),
                 (QStringList{"Spalte 1", "Spalte 2", "Spalte 3", "Spalte 4", "Spalte 5"}));

        field(w, "ed_vorlage")->setText(QStringLiteral("1"));
        field(w, "ed_klient")->setText(QStringLiteral("1"));
        field(w, "ed_iban")->setText(QStringLiteral("2"));
        // Creditor-ID "4" feeds the column at index 3.
        field(w, "ed_creditorid")->setText(QStringLiteral("4"));
        // A column beyond the file's feeds nothing shown.
        field(w, "ed_betrag")->setText(QStringLiteral("9"));
        w.livePlan()->update();
        // Column 1 feeds two fields, and both are listed on its heading, comma-separated. Betrag's
        // "9" is beyond the five columns, so no heading names it.
        QCOMPARE(headings(w), (QStringList{"Spalte 1\nVorlage, Klient", "Spalte 2\nIBAN",
                                           "Spalte 3", "Spalte 4\nCreditor-ID", "Spalte 5"}));
        const auto* model = grid(w)->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            // Only the fed columns, at indices 0, 1 and 3, get a background and a bold font.
            const bool fed = c == 0 || c == 1 || c == 3;
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::BackgroundRole).isValid(), fed);
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(), fed);
            // While a number does not fit, every heading says which.
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(),
                     QStringLiteral("Eintrag in Betrag zu groß, so viele Spalten gibt es nicht"));
        }

        // Clearing a field takes its name off the heading.
        field(w, "ed_vorlage")->clear();
        field(w, "ed_betrag")->clear();
        w.livePlan()->update();
        // With Vorlage cleared, only Klient is left on column 1.
        QCOMPARE(headings(w).first(), QStringLiteral("Spalte 1\nKlient"));
        // With Betrag cleared, no number is out of range any more, so the warning tooltip is gone.
        QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    void eachRowShowsWhatItBecomes()
    {
        ScriptedWorld world;
        const auto w = previewWindow(world);
        // One expected entry per line of the fixture, the empty line included. The heading's
        // tooltip says "Zeile 3" because row index 2 is the third line.
        const struct {
            LineRole role;
            bool greyed;
        } rows[] = {
            {LineRole::BeforeHeading, true}, {LineRole::BeforeHeading, true},
            {LineRole::Heading, false},      {LineRole::Record, false},
            {LineRole::Record, false},       {LineRole::Record, false},
            {LineRole::NoBic, true},         {LineRole::Empty, true},
            {LineRole::Ignored, true},
        };
        // The grid has exactly one row per fixture line.
        QCOMPARE(grid(*w)->model()->rowCount(), static_cast<int>(std::size(rows)));
        for (int r = 0; r < static_cast<int>(std::size(rows)); ++r) {
            const auto& expected = rows[r];
            QCOMPARE(w->gridModel()->roleOfRow(r), expected.role);
            for (int c = 0; c < 5; ++c) {
                // Greyed rows carry a foreground colour; rows that give a template carry none.
                QCOMPARE(cell(*w, r, c, Qt::ForegroundRole).isValid(), expected.greyed);
                // Only the heading row is shown in bold.
                QCOMPARE(cell(*w, r, c, Qt::FontRole).value<QFont>().bold(),
                         expected.role == LineRole::Heading);
                // The heading's row also says which line it is and why.
                if (expected.role == LineRole::Heading)
                    QCOMPARE(cell(*w, r, c, Qt::ToolTipRole).toString(),
                             zaldora::reasonForRole(expected.role)
                                 + QStringLiteral("\nÜberschrift: Zeile 3, die Zeile mit „Name“ "
                                                  "(Datenanfang)"));
                else if (expected.role != LineRole::Record)
                    QCOMPARE(cell(*w, r, c, Qt::ToolTipRole).toString(),
                             zaldora::reasonForRole(expected.role));
            }
        }
        // The cells still show the line's fields.
        QCOMPARE(cell(*w, 2, 1, Qt::DisplayRole).toString(), QStringLiteral("IBAN"));
        // The ignored sum line still shows its text in the first column.
        QCOMPARE(cell(*w, 8, 0, Qt::DisplayRole).toString(), QStringLiteral("Summe"));
    }

    void cellsShowTheFindingsOfTheFieldsTheyFeed()
    {
        ScriptedWorld world;
        const auto w = previewWindow(world);
        // The error colour is taken from a known faulty cell and then reused for the other errors.
        const QColor error = cell(*w, 4, 1, Qt::BackgroundRole).value<QColor>();
        // Row 4: an IBAN whose check digits do not fit.
        QVERIFY(error.isValid());
        QVERIFY(cell(*w, 4, 1, Qt::ToolTipRole)
                    .toString()
                    .startsWith(findingText("IBAN", Problem::IbanChecksum)));
        // Row 5: an amount written the German way, and negative.
        QCOMPARE(cell(*w, 5, 3, Qt::BackgroundRole).value<QColor>(), error);
        QVERIFY(cell(*w, 5, 3, Qt::ToolTipRole)
                    .toString()
                    .startsWith(findingText("Betrag", Problem::AmountComma)));
        // The tooltip names the option that fixes a decimal comma, until it is on.
        QVERIFY(cell(*w, 5, 3, Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("Abhilfe: Optionen › Beträge umwandeln")));
        // The option is chosen again below to switch it back, so the rest of the test runs with it
        // off.
        zaldora::testing::choose(*w, QStringLiteral("OptionConvertAmounts"));
        QVERIFY(!cell(*w, 5, 3, Qt::ToolTipRole).toString().contains(QStringLiteral("Abhilfe")));
        zaldora::testing::choose(*w, QStringLiteral("OptionConvertAmounts"));
        // A subject with a letter outside the SEPA set (é) is a hint, in another tint.
        const QColor hint = cell(*w, 5, 4, Qt::BackgroundRole).value<QColor>();
        QVERIFY(hint.isValid());
        QVERIFY(hint != error);
        QCOMPARE(cell(*w, 5, 4, Qt::ToolTipRole).toString(),
                 findingText("Betreff", Problem::TextCharacters));
        // Sound values show as they are.
        for (const auto& [row, column] : {std::pair{3, 1}, {3, 2}, {3, 3}, {4, 3}, {5, 2}}) {
            QVERIFY(!cell(*w, row, column, Qt::BackgroundRole).isValid());
            // A German IBAN's cell names its bank, where the bank directory is there.
            const QString bank = QString::fromStdString(
                zaldora::checks::bankOfIban(
                    cell(*w, row, column, Qt::DisplayRole).toString().toStdString()));
            // The expected tooltip is empty unless the cell is in the IBAN column and bankOfIban
            // returned a name, so this holds with or without the bank directory.
            QCOMPARE(cell(*w, row, column, Qt::ToolTipRole).toString(),
                     bank.isEmpty() || column != 1 ? QString() : QStringLiteral("Bank: ") + bank);
        }
        // A specific bank name is checked only when the directory can be read.
        if (zaldora::checks::bankDirectoryAvailable())
            QCOMPARE(cell(*w, 3, 1, Qt::ToolTipRole).toString(),
                     QStringLiteral("Bank: Commerzbank, Köln (COBADEFFXXX)"));
        // A column that feeds no field is not checked.
        field(*w, "ed_iban")->clear();
        // After IBAN is cleared, column index 1 feeds no field, so it loses both the finding
        // colour and the tooltip.
        w->livePlan()->update();
        QVERIFY(!cell(*w, 4, 1, Qt::BackgroundRole).isValid());
        QVERIFY(!cell(*w, 4, 1, Qt::ToolTipRole).isValid());
    }

    void rolesFollowDatenanfangAndIgnorierenAsTheUserTypes()
    {
        ScriptedWorld world;
        const auto w = previewWindow(world);
        // The spy shows that the role change reaches views through dataChanged.
        QSignalSpy changed(grid(*w)->model(), &QAbstractItemModel::dataChanged);
        // There is no update() call here, so the QTRY macros wait for the deferred refresh.
        field(*w, "ed_startpos")->setText(QStringLiteral("Erstellt"));
        QTRY_COMPARE(w->gridModel()->roleOfRow(1), LineRole::Heading);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(w->gridModel()->roleOfRow(0), LineRole::BeforeHeading);
        // The former heading line is a record now, with the findings of its texts.
        QCOMPARE(w->gridModel()->roleOfRow(2), LineRole::Record);
        // The line is not greyed, yet its texts, such as "IBAN" read as an IBAN, now carry
        // findings.
        QVERIFY(!cell(*w, 2, 1, Qt::ForegroundRole).isValid());
        QVERIFY(cell(*w, 2, 1, Qt::BackgroundRole).isValid());

        field(*w, "ed_ignore")->clear();
        // Without an Ignorieren text, the sum line is an ordinary record.
        QTRY_COMPARE(w->gridModel()->roleOfRow(8), LineRole::Record);

        // No Datenanfang: the first line is the heading.
        field(*w, "ed_startpos")->clear();
        // An empty Datenanfang makes row 0 the heading.
        QTRY_COMPARE(w->gridModel()->roleOfRow(0), LineRole::Heading);
        QCOMPARE(w->gridModel()->roleOfRow(1), LineRole::Record);
    }

    void aHeadingsMenuMapsAFieldToItsColumn()
    {
        ScriptedWorld world;
        const auto w = previewWindow(world);
        // The menu for index 1, "Spalte 2". The test owns the returned menu and deletes it.
        const std::unique_ptr<QMenu> menu(w->makeHeadingMenu(1));
        QStringList names;
        QStringList checked;
        for (const QAction* item : menu->actions()) {
            // Entries that open a submenu are skipped, so only the field entries are collected.
            if (item->menu() != nullptr)
                continue;
            names.append(item->text());
            if (item->isChecked())
                checked.append(item->text());
        }
        // All twelve fields are offered, in this fixed order.
        QCOMPARE(names, (QStringList{"Vorlage", "Klient", "IBAN", "BIC", "Betreff", "Betrag", "Typ",
                                     "End2End-ID", "Mandats-Referenz", "Mandats-Datum",
                                     "Lastschriftfolge", "Creditor-ID"}));
        // Only IBAN is mapped to column 2.
        QCOMPARE(checked, QStringList{"IBAN"});

        menu->findChild<QAction*>(QStringLiteral("headingMenu_ed_end2end"))->trigger();
        // Triggering an entry writes the 1-based column number: index 1 becomes "2".
        QCOMPARE(field(*w, "ed_end2end")->text(), QStringLiteral("2"));
        // Unchecking clears the field.
        menu->findChild<QAction*>(QStringLiteral("headingMenu_ed_iban"))->trigger();
        QCOMPARE(field(*w, "ed_iban")->text(), QString());
        // The heading follows the form after a deferred refresh, hence the QTRY.
        QTRY_COMPARE(headings(*w).at(1), QStringLiteral("Spalte 2\nEnd2End-ID"));
    }

    void aHeadingsMenuAddsItsColumnToAFieldAndTheGridFollows()
    {
        ScriptedWorld world;
        const auto w = previewWindow(world);
        // Subject from the purpose (column 5) and the name (column 1).
        const std::unique_ptr<QMenu> menu(w->makeHeadingMenu(0));
        // The adding submenu offers fields that would take this column in addition to others.
        auto* adding = menu->findChild<QMenu*>(QStringLiteral("headingMenuAdd"));
        QVERIFY(adding != nullptr);
        // Only fields that take another column are offered; Klient takes this one already.
        QVERIFY(adding->findChild<QAction*>(QStringLiteral("headingMenuAdd_ed_klient")) == nullptr);
        // Typ has no column yet, so it is not offered under adding.
        QVERIFY(adding->findChild<QAction*>(QStringLiteral("headingMenuAdd_ed_typ")) == nullptr);
        QAction* subject = adding->findChild<QAction*>(QStringLiteral("headingMenuAdd_ed_betreff"));
        QVERIFY(subject != nullptr);
        // The entry's text shows the field's resulting entry: its current "5" followed by "+1".
        QCOMPARE(subject->text(), QStringLiteral("Betreff: 5+1"));
        subject->trigger();
        QCOMPARE(field(*w, "ed_betreff")->text(), QStringLiteral("5+1"));
        QTRY_COMPARE(headings(*w).at(0), QStringLiteral("Spalte 1\nKlient, Betreff"));
        QCOMPARE(headings(*w).at(4), QStringLiteral("Spalte 5\nBetreff"));

        // Unticking Betreff under column 1 takes that column out and keeps the other.
        const std::unique_ptr<QMenu> again(w->makeHeadingMenu(0));
        QAction* betreff = again->findChild<QAction*>(QStringLiteral("headingMenu_ed_betreff"));
        QVERIFY(betreff->isChecked());
        betreff->trigger();
        // Unticking removes only "+1" and leaves "5" in the field.
        QCOMPARE(field(*w, "ed_betreff")->text(), QStringLiteral("5"));
        QTRY_COMPARE(headings(*w).at(0), QStringLiteral("Spalte 1\nKlient"));
    }

    void clickingAHeadingOpensItsMenuAndKeepsTheRowSelected()
    {
        ScriptedWorld world;
        const auto w = previewWindow(world);
        // The window must be shown and exposed for real mouse clicks on the header.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        grid(*w)->selectRow(4);
        QHeaderView* header = grid(*w)->horizontalHeader();
        // The point is 5 pixels inside the section at index 2 and at half the header's height.
        const QPoint onThirdHeading(header->sectionViewportPosition(2) + 5, header->height() / 2);

        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onThirdHeading);
        // The menu opens through the event loop, so the test polls until it is up.
        QTRY_VERIFY(openMenu() != nullptr);
        QCOMPARE(openMenu()->objectName(), QStringLiteral("headingMenu"));
        QAction* typ = openMenu()->findChild<QAction*>(QStringLiteral("headingMenu_ed_typ"));
        QVERIFY(!typ->isChecked());
        typ->trigger();
        openMenu()->close();
        // Typ gets "3", the 1-based number of the section at index 2.
        QCOMPARE(field(*w, "ed_typ")->text(), QStringLiteral("3"));
        // Clicking the heading must not change the selected row.
        QCOMPARE(selectedRows(*w), QList<int>{4});

        // The context menu of a heading is the same menu.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse,
                                     QPoint(header->sectionViewportPosition(0) + 5, 3),
                                     header->viewport()->mapToGlobal(QPoint(5, 3)));
        // The context menu event is sent straight to the header's viewport at a point inside the
        // first section.
        QApplication::sendEvent(header->viewport(), &rightClick);
        QTRY_VERIFY(openMenu() != nullptr);
        QAction* klient = openMenu()->findChild<QAction*>(QStringLiteral("headingMenu_ed_klient"));
        // Klient is mapped to column 1, so its entry shows ticked.
        QVERIFY(klient->isChecked());
        openMenu()->close();
        QCOMPARE(selectedRows(*w), QList<int>{4});
    }

    void beforeALoadAHeadingOpensNoMenu()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QHeaderView* header = grid(w)->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(5, header->height() / 2));
        // A short wait gives a menu the chance to open, if one would.
        QTest::qWait(50);
        QCOMPARE(openMenu(), nullptr);
    }

    void theModelKeepsTheRulesOfItemModelsThroughLoadsAndChanges()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        // The tester checks the model's consistency at each change it signals and reports any
        // breach as a QtTest failure.
        QAbstractItemModelTester tester(w.gridModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        combo(w, "pop_Encoding")->setCurrentIndex(utf8Row);
        zaldora::testing::open(world, w, fixture);
        mapFixture(w);
        field(w, "ed_startpos")->setText(QStringLiteral("Name"));
        w.livePlan()->update();
        field(w, "ed_iban")->setText(QStringLiteral("7"));
        w.livePlan()->update();
        // Splitting at "," gives lines with too few columns for the mapped numbers.
        field(w, "ed_separator")->setText(QStringLiteral(","));
        click(w, "PushButton1");
        // Split at "," the lines have two columns: the numbers up to 5 do not fit, and no
        // line shows a role until they do.
        QCOMPARE(w.session().currentPlan(), nullptr);
        QCOMPARE(w.gridModel()->roleOfRow(0), LineRole::Record);
        QVERIFY(!grid(w)->model()->index(1, 0).data(Qt::ForegroundRole).isValid());
        // Putting back ";" and a fitting IBAN, then pressing PushButton1 again, restores the
        // heading at row index 2.
        field(w, "ed_iban")->setText(QStringLiteral("2"));
        field(w, "ed_separator")->setText(QStringLiteral(";"));
        click(w, "PushButton1");
        QCOMPARE(w.gridModel()->roleOfRow(2), LineRole::Heading);
    }
};

QTEST_MAIN(GridPreviewTest)
#include "grid_preview_test.moc"
