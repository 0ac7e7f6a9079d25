// The menu bar: its menus and items, the commands of "Ablage" on the main window, and the
// editing commands on the focused text field.
#include "AboutWindows.h"
#include "AppTestMain.h"
#include "PlatformExpectations.h"
#include "ScriptedServices.h"
#include "WindowDriver.h"
#include "app/AboutWindow.h"
#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"
#include "main_window/MenuBar.h"
#include "main_window/PreviewWindow.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>

using zaldora::menuItem;
using zaldora::testing::aboutWindows;
using zaldora::testing::button;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::ScriptedWorld;
using zaldora::testing::shownCaption;

namespace {

// One expected menu entry. Empty text marks a separator line; shortcut is in portable text;
// checkable and checked default to false.
struct ExpectedItem {
    QString name;
    QString text; // empty for the separator line
    QString shortcut;
    QAction::MenuRole role;
    bool autoEnable;
    bool checkable = false;
    bool checked = false;
};

// One expected top-level menu: object name, title and its items in order.
struct ExpectedMenu {
    QString name;
    QString text;
    QList<ExpectedItem> items;
};

// Built once on first use and shared by all tests; list order is the order of the bar and of each
// menu. Titles with '&' go through shownCaption, while plain item texts are compared literally.
const QList<ExpectedMenu>& expectedMenus()
{
    static const QList<ExpectedMenu> menus{
        {QStringLiteral("UntitledMenu2"),
         shownCaption("&Ablage"),
         {
             {QStringLiteral("AblageÖffnen"), QStringLiteral("Öffnen"), QStringLiteral("Ctrl+O"),
              QAction::NoRole, true},
             {QStringLiteral("AblageVorschau"), QStringLiteral("Vorschau…"),
              QStringLiteral("Ctrl+P"), QAction::NoRole, true},
             {QStringLiteral("FileQuit"), QStringLiteral("Beenden"), QStringLiteral("Ctrl+Q"),
              QAction::QuitRole, true},
             {QStringLiteral("AboutMenue"), QStringLiteral("Über Zaldora CSV-Import"), QString(),
              QAction::AboutRole, true},
         }},
        {QStringLiteral("UntitledMenu0"),
         shownCaption("&Bearbeiten"),
         {
             {QStringLiteral("EditUndo"), QStringLiteral("Undo"), QStringLiteral("Ctrl+Z"),
              QAction::NoRole, false},
             {QStringLiteral("UntitledMenu1"), QString(), QString(), QAction::NoRole, false},
             {QStringLiteral("EditCut"), QStringLiteral("Ausschneiden"), QStringLiteral("Ctrl+X"),
              QAction::NoRole, false},
             {QStringLiteral("EditCopy"), QStringLiteral("Kopieren"), QStringLiteral("Ctrl+C"),
              QAction::NoRole, false},
             {QStringLiteral("EditPaste"), QStringLiteral("Einfügen"), QStringLiteral("Ctrl+V"),
              QAction::NoRole, false},
             {QStringLiteral("EditClear"), QStringLiteral("Löschen"), QString(), QAction::NoRole,
              false},
             {QStringLiteral("EditSeparatorProposal"), QString(), QString(), QAction::NoRole,
              false},
             {QStringLiteral("EditProposeMapping"), QStringLiteral("Zuordnung vorschlagen"),
              QString(), QAction::NoRole, true},
         }},
        {QStringLiteral("OptionenMenu"),
         shownCaption("&Optionen"),
         {
             {QStringLiteral("OptionCsvQuotes"), shownCaption("&Anführungszeichen beachten (CSV)"),
              QString(), QAction::NoRole, true, true, false},
             {QStringLiteral("OptionConvertAmounts"),
              shownCaption("&Beträge umwandeln (1.234,56 → 1234.56)"), QString(), QAction::NoRole,
              true, true, false},
             {QStringLiteral("OptionNoHeading"), shownCaption("&Datei hat keine Überschriftszeile"),
              QString(), QAction::NoRole, true, true, false},
             {QStringLiteral("OptionCheckSource"),
              shownCaption("&Encoding und Trennzeichen prüfen"), QString(), QAction::NoRole, true,
              true, true},
         }},
        // With no profiles, nothing stands between the two separators.
        {QStringLiteral("ProfileMenu"),
         shownCaption("&Profile"),
         {
             {QStringLiteral("ProfileSave"), QStringLiteral("Als Profil speichern…"), QString(),
              QAction::NoRole, true},
             {QStringLiteral("ProfileListStart"), QString(), QString(), QAction::NoRole, false},
             {QStringLiteral("ProfileListEnd"), QString(), QString(), QAction::NoRole, false},
             {QStringLiteral("ProfileAuto"), QStringLiteral("Profil automatisch wählen"), QString(),
              QAction::NoRole, true, true, true},
         }},
    };
    // Four menus, in the order the bar must show them.
    return menus;
}

// Compares the whole tree of `bar` with the table, in order.
void verifyMenuTree(const QMenuBar* bar)
{
    // A null bar ends this helper at once, with the failure recorded.
    QVERIFY(bar != nullptr);
    const QList<QAction*> menuActions = bar->actions();
    // Exactly as many top-level entries as table menus, so an extra or missing menu fails here.
    QCOMPARE(menuActions.size(), expectedMenus().size());
    for (qsizetype m = 0; m < menuActions.size(); ++m) {
        const ExpectedMenu& expected = expectedMenus()[m];
        QAction* menuAction = menuActions[m];
        QMenu* menu = menuAction->menu();
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->objectName(), expected.name);
        QCOMPARE(menu->title(), expected.text);
        // Top-level menu entries carry no shortcut and are not auto-enabled; only items can be.
        QVERIFY(menuAction->shortcut().isEmpty());
        QCOMPARE(menuAction->property(zaldora::autoEnableProperty).toBool(), false);
        QVERIFY(menuAction->isVisible());
        // menuItem finds menus by object name as well as items and must return the same action the
        // bar holds.
        QCOMPARE(menuItem(bar, expected.name), menuAction);

        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), expected.items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const ExpectedItem& want = expected.items[i];
            QAction* item = items[i];
            QCOMPARE(item->objectName(), want.name);
            // Separator exactly when the table text is empty, so a separator with text or an
            // unnamed command fails.
            QCOMPARE(item->isSeparator(), want.text.isEmpty());
            QCOMPARE(item->text(), want.text);
            // PortableText writes Ctrl+O the same way on every platform, so one table fits macOS
            // too, where Qt's Ctrl maps to Command.
            QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), want.shortcut);
            // One shortcut when one is expected and none otherwise, so no hidden second key
            // binding passes.
            QCOMPARE(item->shortcuts().size(), want.shortcut.isEmpty() ? 0 : 1);
            QCOMPARE(item->menuRole(), want.role);
            QCOMPARE(item->property(zaldora::autoEnableProperty).toBool(), want.autoEnable);
            QCOMPARE(item->isCheckable(), want.checkable);
            QCOMPARE(item->isChecked(), want.checked);
            QVERIFY(item->isVisible());
            QCOMPARE(menuItem(bar, want.name), item);
        }
    }
}

// Shows the window and waits until it is active, so key clicks sent afterwards reach it; a failed
// wait ends only this helper.
void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

// Covers the menu tree, how it is rebuilt for a new window, keyboard access, auto-enabling, and
// the commands of Ablage and Bearbeiten.
class MenuBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // About windows outlive a test's window; closing them after each test keeps aboutWindows()
    // counting from zero.
    void cleanup() { zaldora::testing::closeAboutWindows(); }

    void menusAndItemsFollowTheTable()
    {
        ScriptedWorld world;
        zaldora::MainWindow w(world.services());
        // The window's bar is the shared bar, not a copy.
        QCOMPARE(w.menuBar(), static_cast<QMenuBar*>(::sharedMenuBar()));
        verifyMenuTree(w.menuBar());
    }

    // The window that carried the bar deletes it; the next window gets a fresh, complete bar
    // whose commands reach that window and the application.
    void aNewWindowGetsAFreshCompleteBar()
    {
        // QPointer turns null when the bar is destroyed, which shows that the window took it down.
        QPointer<QMenuBar> firstBar;
        {
            ScriptedWorld world;
            zaldora::MainWindow first(world.services());
            firstBar = first.menuBar();
        }
        QVERIFY(firstBar.isNull());

        ScriptedWorld world;
        zaldora::MainWindow second(world.services());
        QVERIFY(second.menuBar() != nullptr);
        // The second window again carries the shared bar, rebuilt in full as the tree check shows.
        QCOMPARE(second.menuBar(), static_cast<QMenuBar*>(::sharedMenuBar()));
        verifyMenuTree(second.menuBar());

        // With no file chosen, Öffnen answers with its message; seeing it proves the command
        // reaches the second window.
        menuItem(second.menuBar(), QStringLiteral("AblageÖffnen"))->trigger();
        QCOMPARE(world.dialogs.messages, QStringList{QStringLiteral("Zuerst Datei auswählen")});

        // About opens exactly one visible window.
        menuItem(second.menuBar(), QStringLiteral("AboutMenue"))->trigger();
        QCOMPARE(aboutWindows().size(), 1);
        QVERIFY(aboutWindows().constFirst()->isVisible());
    }

    // Off macOS the options are reached from the keyboard like the rest of the bar: Alt+O
    // opens the menu, an item's underlined letter chooses it.
    void optionsAreChosenWithAltAndTheirLetters_data()
    {
        // The key is stored as int so it can be fetched from the data table and cast back.
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("letter");
        QTest::newRow("Anführungszeichen") << QStringLiteral("OptionCsvQuotes") << int(Qt::Key_A);
        QTest::newRow("Beträge") << QStringLiteral("OptionConvertAmounts") << int(Qt::Key_B);
        QTest::newRow("Encoding") << QStringLiteral("OptionCheckSource") << int(Qt::Key_E);
    }
    void optionsAreChosenWithAltAndTheirLetters()
    {
        // Without mnemonics there is nothing to press, so the test is skipped, not failed.
        if (!zaldora::testing::platformHasMnemonics)
            QSKIP("macOS has no Alt keys for menus");
        QFETCH(QString, item);
        QFETCH(int, letter);
        ScriptedWorld world;
        zaldora::MainWindow w(world.services());
        showActive(w);
        QAction* option = menuItem(w.menuBar(), item);
        // The state before is kept so the toggle is checked whichever way it starts.
        const bool before = option->isChecked();
        QMenu* menu = menuItem(w.menuBar(), QStringLiteral("OptionenMenu"))->menu();
        // Alt+O opens Optionen through the '&' before its O.
        QTest::keyClick(&w, Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        // The underlined letter chooses the item and closes the menu; QTRY waits for the event
        // loop to do both.
        QTest::keyClick(menu, static_cast<Qt::Key>(letter));
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(option->isChecked(), !before);
    }

    void enableMenuItemsRunsBeforeAMenuOpens_data()
    {
        QTest::addColumn<QString>("menuName");
        QTest::newRow("Ablage") << QStringLiteral("UntitledMenu2");
        QTest::newRow("Bearbeiten") << QStringLiteral("UntitledMenu0");
    }

    // All four Ablage items are disabled by hand; opening either menu, even Bearbeiten which does
    // not hold them, must enable all of them again before the menu shows.
    void enableMenuItemsRunsBeforeAMenuOpens()
    {
        QFETCH(QString, menuName);
        ScriptedWorld world;
        zaldora::MainWindow w(world.services());
        showActive(w);
        const QStringList ownItems{QStringLiteral("AblageÖffnen"), QStringLiteral("AblageVorschau"),
                                   QStringLiteral("FileQuit"), QStringLiteral("AboutMenue")};
        for (const QString& name : ownItems)
            menuItem(w.menuBar(), name)->setEnabled(false);

        QMenu* menu = menuItem(w.menuBar(), menuName)->menu();
        // The point is mapped from window to screen coordinates, so the popup opens over the
        // window.
        menu->popup(w.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        for (const QString& name : ownItems)
            QVERIFY2(menuItem(w.menuBar(), name)->isEnabled(), qPrintable(name));
        // Hiding the menu keeps it from staying open into the next data row.
        menu->hide();
    }

    // Ctrl+P (Cmd+P on macOS) opens the one preview window; pressed again it stays the one.
    void previewShortcutOpensOneModelessPreviewWindow()
    {
        ScriptedWorld world;
        zaldora::MainWindow w(world.services());
        showActive(w);
        // No preview exists before the shortcut.
        QVERIFY(w.preview() == nullptr);

        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        // QPointer tracks the preview, so its deletion after close can be seen.
        QPointer<zaldora::PreviewWindow> preview = w.preview();
        QVERIFY(preview != nullptr);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->windowModality(), Qt::NonModal);
        QVERIFY(world.dialogs.messages.isEmpty());

        // The preview took activation; the main window is activated again so the second Ctrl+P
        // reaches it.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(w.preview(), preview.data());
        // Still a single preview child, so the second press did not open another one.
        QCOMPARE(w.findChildren<zaldora::PreviewWindow*>().size(), 1);

        // Closed, it is gone; the next command opens a new one.
        preview->close();
        // QTRY_VERIFY processes events while it waits, so a deletion that happens after close
        // returns is still seen.
        QTRY_VERIFY(preview.isNull());
        QVERIFY(w.preview() == nullptr);
        menuItem(w.menuBar(), QStringLiteral("AblageVorschau"))->trigger();
        QVERIFY(w.preview() != nullptr);
    }

    // Ctrl+O without a chosen file only shows the message; the queued answer is a trap for a file
    // dialog.
    void openShortcutWithoutAFileAsksForOne()
    {
        ScriptedWorld world;
        world.dialogs.openAnswers.enqueue(QStringLiteral("/nowhere/never-asked.csv"));
        zaldora::MainWindow w(world.services());
        showActive(w);

        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);

        QCOMPARE(world.dialogs.messages, QStringList{QStringLiteral("Zuerst Datei auswählen")});
        // The answer is still queued, so no file dialog was shown.
        QCOMPARE(world.dialogs.openAnswers.size(), 1); // no open dialog
        QVERIFY(w.sourceFile().isEmpty());
        QVERIFY(w.loadedLines().empty());
        QCOMPARE(w.loadedLineCount(), 0);
    }

    // Each row loads the file with ";" and encoding row 0, then changes the form and reloads with
    // Ctrl+O. For "a;b,c", column 1 is "b,c" at first and "c" after ","; a typed backslash-t
    // becomes one tab byte, so "a;b\tc" gives "c"; the last row rereads the same bytes with
    // encoding row 2.
    void openShortcutReloadsWithTheFormAsItIsNow_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("separatorAfter");
        QTest::addColumn<int>("encodingAfter");
        QTest::addColumn<QByteArray>("trennzeichenAfter");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("cellAfter");

        // Loaded first with ";" as ISOLatin1 (row 0), then the form is changed.
        QTest::newRow("separator changed since")
            << QByteArray("a;b,c\nd;e\n") << "," << 0 << QByteArray(",") << 1 << "c";
        QTest::newRow("tab written as \\t")
            << QByteArray("a;b\tc\n") << "\\t" << 0 << QByteArray("\t") << 1 << "c";
        QTest::newRow("encoding changed since")
            << QByteArray("M\xc3\xbcller;x\n") << ";" << 2 << QByteArray(";") << 0 << "Müller";
    }

    void openShortcutReloadsWithTheFormAsItIsNow()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, separatorAfter);
        QFETCH(int, encodingAfter);
        QFETCH(QByteArray, trennzeichenAfter);
        QFETCH(int, column);
        QFETCH(QString, cellAfter);

        // Each row gets its own directory and file, so rows do not share a loaded file.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("umsaetze.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        ScriptedWorld world;
        // Any file dialog would consume this answer; the count at the end shows none was opened.
        world.dialogs.openAnswers.enqueue(QStringLiteral("/nowhere/never-asked.csv"));
        zaldora::MainWindow w(world.services());
        showActive(w);
        field(w, "ed_separator")->setText(QStringLiteral(";"));
        combo(w, "pop_Encoding")->setCurrentIndex(0);
        w.chooseSourceFile(path);
        w.loadFile();
        // Reads a cell through the grid model's display data, as the grid shows it.
        const auto cell = [&w](int row, int col) {
            return w.gridModel()->data(w.gridModel()->index(row, col)).toString();
        };
        const QString cellBefore = cell(0, column);
        const qint64 linesBefore = w.loadedLineCount();

        field(w, "ed_separator")->setText(separatorAfter);
        combo(w, "pop_Encoding")->setCurrentIndex(encodingAfter);
        // Ctrl+O reloads the chosen file with the separator and encoding the form holds now.
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);

        // loadSeparator reports the bytes the reload split at, after converting the typed text.
        QCOMPARE(QByteArray::fromStdString(w.loadSeparator()), trennzeichenAfter);
        QCOMPARE(cell(0, column), cellAfter);
        QVERIFY(cellBefore != cellAfter);
        // The line count stays the same; only the splitting and decoding of each line change.
        QCOMPARE(w.loadedLineCount(), linesBefore);
        QCOMPARE(w.sourceFile(), path);
        QVERIFY(world.dialogs.messages.isEmpty());
        QCOMPARE(world.dialogs.openAnswers.size(), 1); // no open dialog
    }

    // After the file is removed, Ctrl+O reports it missing by name and keeps the one line loaded
    // before.
    void openShortcutForAVanishedFileTellsSo()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("weg.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a;b\n");
        file.close();

        ScriptedWorld world;
        zaldora::MainWindow w(world.services());
        showActive(w);
        w.chooseSourceFile(path);
        w.loadFile();
        QVERIFY(QFile::remove(path));

        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);

        QCOMPARE(world.dialogs.messages.size(), 1);
        const QString message = world.dialogs.messages.constFirst();
        QVERIFY2(message.startsWith(QStringLiteral("Datei "))
                     && message.contains(QStringLiteral("weg.csv"))
                     && message.endsWith(QStringLiteral(" ist nicht vorhanden")),
                 qPrintable(message));
        QCOMPARE(w.loadedLineCount(), 1);
    }

    // "Beenden" (Ctrl+Q) ends the program exactly like the button "Ende": the same settings
    // file, written once, and one quit request with exit code 0.
    void quitShortcutEndsLikeTheEndButton()
    {
        // Both endings share one home but write different files, named after how they end.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        struct Ending {
            QByteArray settings;
            std::optional<int> exitCode;
            int quitRequests = 0;
        };
        // Each call builds its own world and window, fills the same form, ends by button or by
        // Ctrl+Q, and reads back what was written.
        const auto endWith = [&home](const QString& how) {
            ScriptedWorld world;
            world.settingsPath = home.filePath(how + QStringLiteral(".plist"));
            zaldora::MainWindow w(world.services());
            showActive(w);
            field(w, "ed_vorlage")->setText(QStringLiteral("4"));
            field(w, "ed_betrag")->setText(QStringLiteral("7"));
            combo(w, "pop_Encoding")->setCurrentIndex(2);
            if (how == QLatin1String("Ende"))
                QTest::mouseClick(button(w, "btn_quit"), Qt::LeftButton);
            else
                QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
            QFile file(world.settingsPath);
            Ending ending;
            // A missing file leaves settings empty, and the checks below then fail.
            if (file.open(QIODevice::ReadOnly))
                ending.settings = file.readAll();
            ending.exitCode = world.exitCode;
            ending.quitRequests = world.quitRequests;
            return ending;
        };

        const Ending byButton = endWith(QStringLiteral("Ende"));
        const Ending byMenu = endWith(QStringLiteral("Beenden"));

        // Requiring "4" and "7" makes sure the form itself was written; two empty files would
        // otherwise compare equal.
        QVERIFY2(byMenu.settings.contains("4") && byMenu.settings.contains("7"),
                 byMenu.settings.constData());
        QCOMPARE(byMenu.settings, byButton.settings);
        QCOMPARE(byMenu.exitCode, std::optional<int>(0));
        QCOMPARE(byMenu.quitRequests, 1);
        QCOMPARE(byButton.exitCode, std::optional<int>(0));
        QCOMPARE(byButton.quitRequests, 1);
    }

    // Typed text goes into the undo history; a selection length of 0 puts the cursor after the
    // typed text. Example, cut: "12345" with 1 and 2 selects "23", leaving "145" and "23" on the
    // clipboard; paste over the same selection gives "1clip45".
    void editingCommandsActOnTheFocusedField_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedClipboard");

        QTest::newRow("undo takes back the typing") << "EditUndo"
                                                    << "12"
                                                    << "3" << 0 << 0 << "12"
                                                    << "clip";
        QTest::newRow("cut moves the selection to the clipboard") << "EditCut"
                                                                  << "12345"
                                                                  << "" << 1 << 2 << "145"
                                                                  << "23";
        QTest::newRow("copy leaves the text") << "EditCopy"
                                              << "12345"
                                              << "" << 1 << 2 << "12345"
                                              << "23";
        QTest::newRow("paste replaces the selection") << "EditPaste"
                                                      << "12345"
                                                      << "" << 1 << 2 << "1clip45"
                                                      << "clip";
        QTest::newRow("delete removes the selection only") << "EditClear"
                                                           << "12345"
                                                           << "" << 1 << 2 << "145"
                                                           << "clip";
        QTest::newRow("delete without a selection removes nothing") << "EditClear"
                                                                    << "12345"
                                                                    << "" << 1 << 0 << "12345"
                                                                    << "clip";
    }

    void editingCommandsActOnTheFocusedField()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(QString, expectedText);
        QFETCH(QString, expectedClipboard);

        ScriptedWorld world;
        zaldora::MainWindow w(world.services());
        showActive(w);
        // A known clipboard text shows whether a command changed it.
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        // A second field that must stay "untouched" shows that the commands act on the focused
        // field only.
        field(w, "ed_betrag")->setText(QStringLiteral("untouched"));
        field(w, "ed_vorlage")->setText(text);
        field(w, "ed_vorlage")->setFocus();
        // QTRY_COMPARE waits until focus has really moved to the field.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field(w, "ed_vorlage")));
        // Typing by key goes into the undo history, while setText clears it, so undo takes back
        // only the typed part.
        QTest::keyClicks(field(w, "ed_vorlage"), typed);
        if (selectionLength > 0)
            field(w, "ed_vorlage")->setSelection(selectionStart, selectionLength);
        else
            field(w, "ed_vorlage")
                ->setCursorPosition(selectionStart + static_cast<int>(typed.size()));

        menuItem(w.menuBar(), command)->trigger();

        QCOMPARE(field(w, "ed_vorlage")->text(), expectedText);
        QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
        QCOMPARE(field(w, "ed_betrag")->text(), QStringLiteral("untouched"));
    }

    // With focus on the encoding popup, none of the five commands may change the field, the
    // clipboard or the popup.
    void editingCommandsDoNothingWithoutAFocusedField()
    {
        ScriptedWorld world;
        zaldora::MainWindow w(world.services());
        showActive(w);
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        field(w, "ed_vorlage")->setText(QStringLiteral("12345"));
        field(w, "ed_vorlage")->setFocus();
        // The typed "6" and the select-all give undo, cut, copy and clear something they could act
        // on if they wrongly reached the field.
        QTest::keyClicks(field(w, "ed_vorlage"), QStringLiteral("6"));
        field(w, "ed_vorlage")->selectAll();
        combo(w, "pop_Encoding")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(combo(w, "pop_Encoding")));

        // Each command is triggered once, in turn, against the unfocused field.
        for (const char* command : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear"})
            menuItem(w.menuBar(), QString::fromUtf8(command))->trigger();

        QCOMPARE(field(w, "ed_vorlage")->text(), QStringLiteral("123456"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
        QCOMPARE(combo(w, "pop_Encoding")->currentIndex(), 0);
    }
};

ZALDORA_APP_TEST_MAIN(MenuBarTest)
#include "menu_bar_test.moc"
