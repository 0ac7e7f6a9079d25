// The window by keyboard: where typing starts, Tab from field to field past the buttons and
// out of the grid, and the buttons and menus reached by Alt and a letter where the platform
// has mnemonics.
#include "PlatformExpectations.h"
#include "ScriptedServices.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::button;
using zaldora::testing::field;
using zaldora::testing::grid;
using zaldora::testing::platformHasMnemonics;
using zaldora::testing::ScriptedWorld;

namespace {

// The one message the reload and choose buttons give in these tests, where no file is loaded.
const QString chooseFirst = QStringLiteral("Zuerst Datei auswählen");

// Key clicks go to the window, so it must be shown and active before any key is pressed.
void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// A key as the window system delivers it: to the window, and from there to the focus.
void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to the QWindow rather than to a widget, so shortcuts and the focus chain handle
    // it as with real input.
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("<none>");
}

// Loads a file of `rows` lines of three fields through "CSV-Datei auswählen".
void loadRows(ScriptedWorld& world, MainWindow& w, const QTemporaryDir& dir, int rows)
{
    // Each line is "i;b;c" with no header, so the grid must have exactly `rows` rows.
    const QString path = dir.filePath(QStringLiteral("zeilen.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < rows; ++i)
        file.write(QByteArray::number(i) + ";b;c\n");
    file.close();
    zaldora::testing::open(world, w, path);
    QVERIFY(world.dialogs.messages.isEmpty());
    QCOMPARE(grid(w)->model()->rowCount(), rows);
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typingStartsInTheFirstMappingFieldAndSpaceDoesNotQuit()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        showActive(w);
        // Focus is set after showing, so the check waits until it arrives.
        QTRY_COMPARE(focusName(), QStringLiteral("ed_vorlage"));

        // Space and Return must not press any button or quit while the focus is in a field.
        press(w, Qt::Key_Space);
        press(w, Qt::Key_Return);
        QTest::qWait(200); // a button pressed by Space would click after a short animation
        QCOMPARE(world.quitRequests, 0);
        // The space ended up as text, proving the key went to the field.
        QCOMPARE(field(w, "ed_vorlage")->text(), QStringLiteral(" "));
        QVERIFY(world.dialogs.messages.isEmpty());
    }

    void tabGoesFromFieldToFieldPastTheButtons()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        showActive(w);
        QTRY_COMPARE(focusName(), QStringLiteral("ed_vorlage"));
        const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
        // Tab comes before each digit but the first, so the four digits fill four successive
        // fields.
        for (std::size_t i = 0; i < std::size(digits); ++i) {
            if (i > 0)
                press(w, Qt::Key_Tab);
            press(w, digits[i]);
        }
        QCOMPARE(field(w, "ed_vorlage")->text(), QStringLiteral("1"));
        QCOMPARE(field(w, "ed_klient")->text(), QStringLiteral("2"));
        QCOMPARE(field(w, "ed_iban")->text(), QStringLiteral("3"));
        QCOMPARE(field(w, "ed_bic")->text(), QStringLiteral("4"));

        // Shift+Tab goes back the same way.
        press(w, Qt::Key_Backtab, Qt::ShiftModifier);
        // Shift+Tab from ed_bic lands on ed_iban.
        QCOMPARE(focusName(), QStringLiteral("ed_iban"));
        // A click on a button leaves the focus where the typing was.
        QTest::mouseClick(button(w, "PushButton1"), Qt::LeftButton);
        // Nothing is loaded, so reloading gives the "choose first" message.
        QCOMPARE(world.dialogs.messages, QStringList{chooseFirst});
        QCOMPARE(focusName(), QStringLiteral("ed_iban"));
    }

    void tabAndShiftTabLeaveALoadedGridAndArrowsMoveInside()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QTemporaryDir dir;
        // Fifty rows are loaded before showing, so Tab inside the grid has cells to move between.
        loadRows(world, w, dir, 50);
        showActive(w);
        // Starting in ed_separator, Tab leads into the grid, Listbox1.
        field(w, "ed_separator")->setFocus();
        press(w, Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("Listbox1"));
        // Arrows move from the current index, so one is set at (0,0).
        grid(w)->setCurrentIndex(grid(w)->model()->index(0, 0));
        press(w, Qt::Key_Down);
        press(w, Qt::Key_Right);
        // Down and then Right from (0,0) give (1,1), and the focus stays in the grid.
        QCOMPARE(grid(w)->currentIndex().row(), 1);
        QCOMPARE(grid(w)->currentIndex().column(), 1);
        QCOMPARE(focusName(), QStringLiteral("Listbox1"));

        // Tab leaves the grid for ed_ignore instead of moving between cells, and Shift+Tab goes
        // back the same way.
        press(w, Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("ed_ignore"));
        press(w, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("Listbox1"));
        press(w, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("ed_separator"));
        // The separator field still holds ";", so none of the keys typed into it.
        QCOMPARE(field(w, "ed_separator")->text(), QStringLiteral(";"));
    }

    void mnemonicsAreUniqueAndOnlyWhereThePlatformHasThem()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QStringList captions;
        // Every push button of the form except the load's cancel, plus every menu of the menu bar.
        for (auto* button : w.formArea()->findChildren<QPushButton*>()) {
            // The load's cancel shows only while a load runs, and Esc is its key.
            if (button->objectName() == QStringLiteral("btn_cancelLoad")) {
                QCOMPARE(button->shortcut(), QKeySequence(Qt::Key_Escape));
                continue;
            }
            captions.append(button->text());
        }
        for (QAction* menu : w.menuBar()->actions())
            captions.append(menu->text());
        // The form's four buttons and the profile's undo, and the four menus.
        QCOMPARE(captions.size(), 9);
        std::vector<QKeySequence> keys;
        for (const QString& caption : captions) {
            const QKeySequence key = QKeySequence::mnemonic(caption);
            // Each caption must yield a mnemonic where the platform has them and none where it
            // does not.
            QVERIFY2(key.isEmpty() != platformHasMnemonics, qPrintable(caption));
            if (!key.isEmpty()) {
                // Two captions sharing one letter fail here.
                QVERIFY2(std::find(keys.begin(), keys.end(), key) == keys.end(),
                         qPrintable(caption));
                keys.push_back(key);
            }
        }
    }

    // A field's label carries its letter: it must not take the letter of a button or a menu,
    // whose Alt key would then only move the focus.
    void labelLettersLeaveTheButtonsAndMenusTheirs()
    {
        if (!platformHasMnemonics)
            QSKIP("macOS has no mnemonics");
        ScriptedWorld world;
        MainWindow w(world.services());
        std::vector<QKeySequence> taken;
        // Here all buttons count, the load's cancel included, and so do the menus.
        for (auto* button : w.formArea()->findChildren<QPushButton*>())
            taken.push_back(QKeySequence::mnemonic(button->text()));
        for (QAction* menu : w.menuBar()->actions())
            taken.push_back(QKeySequence::mnemonic(menu->text()));
        int labelled = 0;
        for (auto* label : w.formArea()->findChildren<QLabel*>()) {
            // Only labels with a buddy field carry a letter for moving the focus.
            if (label->buddy() == nullptr)
                continue;
            ++labelled;
            const QKeySequence key = QKeySequence::mnemonic(label->text());
            // Each such label must have a letter, and it must not be one that a button or menu
            // already uses.
            QVERIFY2(!key.isEmpty(), qPrintable(label->text()));
            QVERIFY2(std::find(taken.begin(), taken.end(), key) == taken.end(),
                     qPrintable(label->text()));
        }
        QCOMPARE(labelled, 18); // the sixteen text fields and the two popups
    }

    // Alt and the underlined letter of a field's label moves there; a letter two labels share
    // goes to the one, then to the other.
    void altAndALabelsLetterMovesToItsField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("fields");
        // Each row gives a letter and every field that it reaches, in any order.
        const auto row = [](const char* name, Qt::Key key, QStringList fields) {
            QTest::newRow(name) << int(key) << fields;
        };
        row("Vorlagenname", Qt::Key_M, {"ed_vorlage"});
        // A letter shared by two labels lists both fields; pressing it twice must visit each once.
        row("Klientenname, Auftragskonto", Qt::Key_K, {"ed_klient", "pop_konten"});
        row("IBAN, Ignorieren", Qt::Key_I, {"ed_iban", "ed_ignore"});
        row("BIC/BLZ", Qt::Key_L, {"ed_bic"});
        row("Betreff", Qt::Key_F, {"ed_betreff"});
        row("Betrag", Qt::Key_G, {"ed_betrag"});
        row("Typ", Qt::Key_Y, {"ed_typ"});
        row("End2End-ID", Qt::Key_2, {"ed_end2end"});
        row("Mandats-Referenz", Qt::Key_Z, {"ed_mandref"});
        row("Mandats-Datum", Qt::Key_U, {"ed_manddatum"});
        row("Lastschriftfolge", Qt::Key_S, {"ed_folge"});
        row("Trennzeichen", Qt::Key_H, {"ed_separator"});
        row("Datenanfang, Encoding", Qt::Key_N, {"ed_startpos", "pop_Encoding"});
        row("Creditor-ID, Spaltenbreite", Qt::Key_T, {"ed_creditorid", "ed_breite"});
    }
    void altAndALabelsLetterMovesToItsField()
    {
        if (!platformHasMnemonics)
            QSKIP("macOS has no mnemonics");
        QFETCH(int, key);
        QFETCH(QStringList, fields);
        ScriptedWorld world;
        MainWindow w(world.services());
        showActive(w);
        QStringList visited;
        // The key is pressed as many times as there are fields, and the focus is recorded after
        // each press.
        for (qsizetype i = 0; i < fields.size(); ++i) {
            press(w, static_cast<Qt::Key>(key), Qt::AltModifier);
            // A short wait lets the focus change settle before it is read.
            QTest::qWait(10);
            visited.append(focusName());
        }
        // Both lists are sorted, so the order of the visits does not matter, but each field must
        // appear once.
        visited.sort();
        fields.sort();
        QCOMPARE(visited, fields);
        // The letter only moves the focus: nothing quits and no message shows.
        QCOMPARE(world.quitRequests, 0);
        QVERIFY(world.dialogs.messages.isEmpty());
    }

    void altAndALetterPressesTheButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("quits");
        // "Ende" asks to quit once and shows no message.
        QTest::newRow("Ende") << int(Qt::Key_E) << QStringLiteral("btn_quit") << QStringList() << 1;
        QTest::newRow("Datei erneut einlesen")
            << int(Qt::Key_D) << QStringLiteral("PushButton1") << QStringList{chooseFirst} << 0;
        QTest::newRow("CSV-Datei auswählen")
            << int(Qt::Key_C) << QStringLiteral("btn_datei") << QStringList{chooseFirst} << 0;
    }

    void altAndALetterPressesTheButton()
    {
        if (!platformHasMnemonics)
            QSKIP("macOS has no mnemonics");
        QFETCH(int, key);
        QFETCH(QString, button);
        QFETCH(QStringList, messages);
        QFETCH(int, quits);
        ScriptedWorld world;
        MainWindow w(world.services());
        showActive(w);
        int clicks = 0;
        // Counts the button's clicked signal to prove that the letter pressed the button.
        connect(w.formArea()->findChild<QPushButton*>(button), &QPushButton::clicked, this,
                [&clicks] { ++clicks; });
        press(w, static_cast<Qt::Key>(key), Qt::AltModifier);
        // The press may reach the button after a short animation, so the count is polled.
        QTRY_COMPARE(clicks, 1);
        QCOMPARE(world.dialogs.messages, messages);
        QCOMPARE(world.quitRequests, quits);
        // Pressing a button by its letter leaves the focus in the first mapping field.
        QCOMPARE(focusName(), QStringLiteral("ed_vorlage"));
    }

    void altAndALetterOpensAMenu()
    {
        if (!platformHasMnemonics)
            QSKIP("macOS has no mnemonics");
        ScriptedWorld world;
        MainWindow w(world.services());
        showActive(w);
        // The first action of the menu bar carries the "Ablage" menu.
        QMenu* ablage = w.menuBar()->actions().value(0)->menu();
        QVERIFY(ablage != nullptr);
        press(w, Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(ablage->isVisible());
        // Closed so the open menu does not remain after the test.
        ablage->close();
    }
};

// QTEST_MAIN provides the QApplication that focus and keyboard handling need.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
