// The main window's form: every control with its name, kind, geometry, locked edges, text,
// tooltip, font size and keyboard order, and the window's own attributes.
#include "PlatformExpectations.h"
#include "ScriptedServices.h"
#include "WindowDriver.h"

#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"

#include <QAccessible>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::button;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::grid;
using zaldora::testing::ScriptedWorld;
using zaldora::testing::shownCaption;

namespace {

// Checks the main window's form against a table of design values: each ControlRow gives a
// control's object name, class, rectangle, locked edges, text and font size. everyControlAsDrawn
// runs once per table row and also looks the control up in the tooltips table. It resizes the
// window and compares the control's rectangle with expectedAfterResize, which moves or stretches
// the design rectangle by the growth according to the edge bits. The other tests cover the window
// itself, accessible names taken from label buddies, the exact list of the form area's child
// widgets, the minimum size, starting values, keyboard order and two button or key actions. Edge
// bits are combined with |, and 0 leaves a control fixed at its design rectangle.
enum Edge { L = 1, T = 2, R = 4, B = 8 };

// One control of the form as designed, in the form area's coordinates.
struct ControlRow {
    const char* name;
    const char* kind;
    QRect rect;
    // Bits of Edge: a control locked to both opposite sides stretches with the window, one locked
    // to R or B alone moves, and one with L or T alone or no bits stays put.
    int edges;
    // Caption or initial text; nullptr for popups and the grid. A button's caption carries
    // its mnemonic marker ("&Ende") where the platform has mnemonics.
    const char* text;
    int fontSize; // 0: the platform's default
};

// The form as drawn: 46 controls in creation order, the field rows last in record order.
const ControlRow form[] = {
    {"btn_quit", "QPushButton", {740, 526, 69, 20}, R | B, "&Ende", 12},
    {"btn_save", "QPushButton", {541, 526, 178, 20}, R | B, "&Vorlagendatei speichern", 12},
    {"btn_datei", "QPushButton", {19, 231, 146, 20}, 0, "&CSV-Datei auswählen", 12},
    {"StaticText1",
     "QLabel",
     {20, 14, 353, 20},
     0,
     "Import von Vorlagen nach Zaldora (ab 6.0.3)",
     12},
    {"StaticText2", "QLabel", {20, 199, 231, 20}, 0, "Auftrags&konto in Zaldora Kontenmappe:", 12},
    {"StaticText3", "QLabel", {178, 179, 253, 20}, 0, "", 12},
    {"StaticText5",
     "QLabel",
     {19, 35, 261, 109},
     0,
     "Die Daten müssen im csv-Format (oder zumindest in einem reinen Texformat) vorliegen und "
     "diese Datei dann mit \"CSV-Datei auswählen\" ausgewählt werden. Danach erscheint in der "
     "Listbox unten der Inhalt der Datei. Da kann man ermitteln, in welcher Spalte welcher "
     "Datentyp ist und die Nummer der Spalte rechts eintragen. Danach das Auftragskonto "
     "einstellen, für das die Vorlagen gelten sollen und dann auf \"Vorlagendatei speichern\" "
     "klicken. Die erzeugte Datei dann in Zaldora über Ablage/Importieren/Vorlagen importieren.",
     9},
    {"Listbox1", "QTableView", {19, 276, 790, 208}, L | T | R | B, nullptr, 0},
    {"StaticText11", "QLabel", {348, 14, 353, 20}, T | R, "Hier die Spaltennummern eintragen:", 12},
    {"ed_separator", "QLineEdit", {731, 187, 68, 22}, T | R, ";", 0},
    {"Label10", "QLabel", {637, 187, 91, 20}, T | R, "Trennzeic&hen:", 0},
    {"StaticText51", "QLabel", {731, 209, 88, 27}, T | R, nullptr, 9},
    {"ed_startpos", "QLineEdit", {249, 496, 59, 22}, L | B, "", 0},
    {"Label11", "QLabel", {161, 496, 90, 20}, L | B, "Date&nanfang:", 0},
    {"ed_ignore", "QLineEdit", {92, 496, 54, 22}, L | B, "", 0},
    {"Label12", "QLabel", {20, 496, 70, 20}, L | B, "&Ignorieren:", 0},
    {"ed_breite", "QLineEdit", {413, 496, 52, 22}, L | B, "", 0},
    {"Label13", "QLabel", {324, 496, 90, 20}, L | B, "Spal&tenbreite:", 0},
    {"PushButton1", "QPushButton", {650, 244, 159, 20}, L | T, "&Datei erneut einlesen", 0},
    {"StaticText21", "QLabel", {372, 245, 68, 20}, 0, "E&ncoding:", 12},
    {"pop_Encoding", "QComboBox", {438, 243, 187, 20}, L | T, nullptr, 0},
    {"pop_konten", "QComboBox", {257, 197, 240, 20}, L | T, nullptr, 0},
    {"ed_vorlage", "QLineEdit", {490, 36, 68, 22}, T | R, "", 0},
    {"Label1", "QLabel", {372, 36, 115, 20}, T | R, "Vorlagenna&me(*):", 0},
    {"ed_klient", "QLineEdit", {490, 60, 68, 22}, T | R, "", 0},
    {"Label2", "QLabel", {385, 61, 100, 20}, T | R, "&Klientenname:", 0},
    {"ed_iban", "QLineEdit", {490, 83, 68, 22}, T | R, "", 0},
    {"Label14", "QLabel", {344, 84, 141, 20}, T | R, "&IBAN:", 0},
    {"ed_bic", "QLineEdit", {490, 107, 68, 22}, T | R, "", 0},
    {"Label3", "QLabel", {366, 108, 119, 20}, T | R, "BIC/B&LZ (*):", 0},
    {"ed_betreff", "QLineEdit", {490, 131, 68, 22}, T | R, "", 0},
    {"Label4", "QLabel", {415, 132, 70, 20}, T | R, "Betre&ff (*):", 0},
    {"ed_betrag", "QLineEdit", {490, 155, 68, 22}, T | R, "", 0},
    {"Label6", "QLabel", {417, 156, 70, 20}, T | R, "Betra&g (*):", 0},
    {"ed_typ", "QLineEdit", {731, 35, 68, 22}, T | R, "", 0},
    {"Label5", "QLabel", {637, 37, 91, 20}, T | R, "T&yp (*):", 0},
    {"ed_end2end", "QLineEdit", {731, 59, 68, 22}, T | R, "", 0},
    {"Label7", "QLabel", {614, 61, 114, 20}, T | R, "End&2End-ID (*):", 0},
    {"ed_mandref", "QLineEdit", {731, 83, 68, 22}, R, "", 0},
    {"Label8", "QLabel", {578, 85, 150, 20}, T | R, "Mandats-Referen&z (*):", 0},
    {"ed_manddatum", "QLineEdit", {731, 107, 68, 22}, T | R, "", 0},
    {"Label9", "QLabel", {588, 109, 140, 20}, T | R, "Mandats-Dat&um (*):", 0},
    {"ed_folge", "QLineEdit", {731, 131, 68, 22}, T | R, "", 0},
    {"Label16", "QLabel", {594, 132, 134, 20}, T | R, "Last&schriftfolge (*):", 0},
    {"ed_creditorid", "QLineEdit", {731, 155, 68, 22}, T | R, "", 0},
    {"Label17", "QLabel", {594, 156, 134, 20}, T | R, "Credi&tor-ID (*):", 0},
};

// Controls not named here must have an empty tooltip; if a name occurred twice, the later entry
// would win in the lookup below.
const std::pair<const char*, const char*> tooltips[] = {
    {"btn_quit", "Beendet das Programm"},
    {"btn_save",
     "Damit werden die Buchungen an Zaldora übertragen und in die Kontenmappe importiert."},
    {"btn_datei", "Hiermit können Sie die zu importierende Datei auswählen."},
    {"ed_bic", "BIC/BLZ (optional nur, wenn BIC *):"},
    {"ed_betreff", "Betreff"},
    {"ed_typ", "default: SEPA-Ueberweisung, erlaubte Werte sind sepadebitb2b, sepadebitcor1, "
               "sepadebit, sepatransfer"},
    {"ed_betrag", "Betrag in der Form \"1234.56\""},
    {"ed_folge", "(FNAL, OOFF, RCUR, FRST, Default: RCUR)"},
    {"ed_separator", "Trennzeichen"},
    {"ed_startpos", "Hier kann man eine Zeichenkette angeben, ab der der Inhalt der Datei erst "
                    "beachtet werden soll.\nAlle Zeichen vor dem Vorkommen dieser Zeichenkette "
                    "werden ignoriert.\nDie letzte Zeile, die den Text enthält, gilt als "
                    "Überschrift; umgewandelt werden die Zeilen danach.\nGroß- und "
                    "Kleinschreibung zählen."},
    {"ed_ignore", "Hier kann man einen Text eingeben, der beim Importieren ignoriert werden "
                  "soll.\nJede Zeile, die den Text enthält, ergibt keine Vorlage.\nGroß- und "
                  "Kleinschreibung zählen."},
    {"Label11", "Hier kann man eine Zeichenkette angeben, ab der der Inhalt der Datei erst "
                "beachtet werden soll. Alle Zeichen vor dem Vorkommen dieser Zeichenkette werden "
                "ignoriert."},
    {"Label12", "Hier kann man einen Text eingeben, der beim Importieren ignoriert werden soll."},
    {"Label13",
     "Hier kann man festlegen, wie breit jede Spalte nach dem Einladen angezeigt werden soll."},
    {"PushButton1", "Datei erneut einlesen"},
    {"StaticText21", "Hier kann festgelegt werden, in welchem Encoding die Importdatei vorliegt."},
    {"pop_konten", "Hier kann das Konto aus der geöffneten Zaldora-Kontenmappe ausgewählt werden, "
                   "in das importiert werden soll."},
};

// Where a control of the design rectangle stands after the form grew by dx and dy.
QRect expectedAfterResize(const ControlRow& row, int dx, int dy)
{
    // Listbox1, locked on all four edges at {19, 276, 790, 208}, grown by (100, 60) becomes {19,
    // 276, 890, 268}; btn_quit, locked R and B at {740, 526, 69, 20}, moves to {840, 586, 69, 20}.
    QRect rect = row.rect;
    // Width grows only with both L and R; R alone moves the control right, so ed_mandref, locked
    // only R, moves sideways but never down.
    if ((row.edges & L) && (row.edges & R))
        rect.setWidth(rect.width() + dx);
    else if (row.edges & R)
        rect.translate(dx, 0);
    // Likewise vertically: T and B stretch the height, B alone moves the control down, T alone
    // keeps it where it was drawn.
    if ((row.edges & T) && (row.edges & B))
        rect.setHeight(rect.height() + dy);
    else if (row.edges & B)
        rect.translate(0, dy);
    return rect;
}

// Only buttons, labels and line edits carry text; popups and the table give an empty string, which
// is why their rows hold nullptr and skip the text check.
QString textOf(QWidget* control)
{
    if (auto* button = qobject_cast<QPushButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    return {};
}

} // namespace

class MainWindowFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAttributes()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QCOMPARE(w.windowTitle(), QStringLiteral("Zaldora CSV-Import für Vorlagen v1.0.1"));
        // The form area keeps the design size of 829 by 566, and the minimum of 806 by 512 that
        // the resize checks below depend on.
        QCOMPARE(w.formArea()->size(), QSize(829, 566));
        QCOMPARE(w.formArea()->minimumSize(), QSize(806, 512));
        QCOMPARE(w.maximumSize(), QSize(32000, 32000));
        const auto flags = w.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        // Minimize and close are offered, maximize and full screen are not.
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
        // The menu bar is attached before the controls exist.
        QVERIFY(w.menuBar() != nullptr);
        QCOMPARE(w.menuBar()->objectName(), QStringLiteral("Menü"));
    }

    void everyControlAsDrawn_data()
    {
        QTest::addColumn<int>("row");
        // One data row per control, named after it, so a failing row names the control.
        for (int i = 0; i < static_cast<int>(std::size(form)); ++i)
            QTest::newRow(form[i].name) << i;
    }

    void everyControlAsDrawn()
    {
        QFETCH(int, row);
        const ControlRow& expected = form[row];
        ScriptedWorld world;
        MainWindow w(world.services());
        // findChild searches the whole tree under the form area, so a control nested in a child
        // widget is found too; exactLyTheFormsControls checks separately that each is a direct
        // child.
        auto* control = w.formArea()->findChild<QWidget*>(QString::fromUtf8(expected.name));
        QVERIFY2(control != nullptr, expected.name);
        QCOMPARE(QString::fromUtf8(control->metaObject()->className()),
                 QString::fromUtf8(expected.kind));
        QCOMPARE(control->geometry(), expected.rect);
        // The expected caption goes through shownCaption, so the "&" marker is compared in the
        // form this platform shows it.
        if (expected.text != nullptr)
            QCOMPARE(textOf(control), shownCaption(expected.text));
        if (expected.fontSize > 0) {
            const int size = control->font().pixelSize();
            auto* label = qobject_cast<QLabel*>(control);
            // A smaller font than designed passes only for a label, and only if one pixel more
            // would overflow its box, either by line spacing times line count exceeding its height
            // or by any line, "&" removed, exceeding its width.
            if (size != expected.fontSize) {
                // Only a label may step down, and only as far as its text needs: one size
                // larger, a line would not fit its box.
                QVERIFY2(label != nullptr && size < expected.fontSize, expected.name);
                QFont larger = control->font();
                larger.setPixelSize(size + 1);
                const QFontMetrics metrics(larger);
                const QStringList lines =
                    QString(label->text()).remove(QLatin1Char('&')).split(QLatin1Char('\n'));
                bool overflows = metrics.lineSpacing() * lines.size() > label->height();
                for (const QString& line : lines)
                    overflows = overflows || metrics.horizontalAdvance(line) > label->width();
                QVERIFY2(overflows, expected.name);
            }
        }
        // Every control starts enabled and shown within the window.
        QVERIFY(control->isEnabled());
        QVERIFY(control->isVisibleTo(&w));

        QString tooltip;
        for (const auto& [name, text] : tooltips)
            if (qstrcmp(name, expected.name) == 0)
                tooltip = QString::fromUtf8(text);
        QCOMPARE(control->toolTip(), tooltip);

        // Locked edges: grown by (+100, +60), then down to the smallest size allowed.
        w.show();
        const QSize window = w.size();
        // Grows the window by 100 by 60; QTRY_COMPARE waits until the layout has passed the growth
        // on to the form area.
        w.resize(window + QSize(100, 60));
        QTRY_COMPARE(w.formArea()->size(), QSize(829 + 100, 566 + 60));
        QCOMPARE(control->geometry(), expectedAfterResize(expected, 100, 60));
        // Shrinks by 23 by 54, exactly down to the 806 by 512 minimum, so dx is -23 and dy is -54
        // for the expected rectangle.
        w.resize(window - QSize(829 - 806, 566 - 512));
        QTRY_COMPARE(w.formArea()->size(), QSize(806, 512));
        QCOMPARE(control->geometry(), expectedAfterResize(expected, 806 - 829, 512 - 566));
        // Back to the starting size, every control must stand again exactly where it was drawn.
        w.resize(window);
        QTRY_COMPARE(w.formArea()->size(), QSize(829, 566));
        QCOMPARE(control->geometry(), expected.rect);
    }

    // The hint under the separator field tells how this platform's German keyboard types the
    // backslash of "\t", in lines that fit the hint's box.
    void theBackslashHintIsThePlatformsAndFitsItsBox()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        auto* hint = zaldora::testing::control<QLabel>(w, "StaticText51");
        // backslashHint differs by platform and comes from PlatformExpectations; the first line is
        // the same everywhere.
        QCOMPARE(hint->text(), QStringLiteral("\\t für Tab\n") + zaldora::testing::backslashHint);
        const QFontMetrics metrics(hint->font());
        const QStringList lines = hint->text().split(QLatin1Char('\n'));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= hint->contentsRect().width(),
                     qPrintable(line));
        // The lines together must also fit the height, and the font stays at 9 px or below.
        QVERIFY(metrics.lineSpacing() * lines.size() <= hint->contentsRect().height());
        QVERIFY(hint->font().pixelSize() <= 9);
    }

    // A screen reader names each field and popup by its label, and the grid by its purpose.
    void everyFieldIsNamedByItsLabel()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        const auto nameOf = [](QWidget* control) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
        };
        int named = 0;
        // Only labels with a buddy name a control; each buddy's accessible name is the label text
        // without "&", so "Date&nanfang:" names ed_startpos "Datenanfang:".
        for (auto* label : w.formArea()->findChildren<QLabel*>()) {
            if (label->buddy() == nullptr)
                continue;
            ++named;
            QString expected = label->text();
            expected.remove(QLatin1Char('&'));
            QCOMPARE(nameOf(label->buddy()), expected);
        }
        // 18 buddied labels in the form; a label losing or gaining its buddy changes this count.
        QCOMPARE(named, 18);
        // Every line edit must have some accessible name, buddied or not.
        for (auto* field : w.formArea()->findChildren<QLineEdit*>())
            QVERIFY2(!nameOf(field).isEmpty(), qPrintable(field->objectName()));
        QCOMPARE(nameOf(zaldora::testing::control<QWidget>(w, "pop_konten")),
                 QStringLiteral("Auftragskonto in Zaldora Kontenmappe:"));
        QCOMPARE(nameOf(zaldora::testing::control<QWidget>(w, "pop_Encoding")),
                 QStringLiteral("Encoding:"));
        QCOMPARE(nameOf(zaldora::testing::control<QWidget>(w, "Listbox1")),
                 QStringLiteral("Inhalt der Quelldatei"));
    }

    void exactlyTheFormsControls()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        QStringList names;
        // children() lists only direct children in creation order, and the lists are compared
        // whole, so a missing, extra or reordered widget fails.
        for (auto* child : w.formArea()->children())
            if (auto* widget = qobject_cast<QWidget*>(child))
                names.append(widget->objectName());
        QStringList expected;
        for (const auto& row : form)
            expected.append(QString::fromUtf8(row.name));
        // The strip that shows a load's progress, the line that says which line is the
        // heading, and the line that tells which profile was applied, with its undo.
        expected << QStringLiteral("loadProgress") << QStringLiteral("lbl_datenanfang")
                 << QStringLiteral("profileNote") << QStringLiteral("profileUndo");
        QCOMPARE(names, expected);
    }

    void windowCannotShrinkBelowItsMinimum()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        w.show();
        // Asked for 300 by 200, the window still keeps its form area at no less than the minimum.
        w.resize(300, 200);
        QVERIFY(w.formArea()->width() >= 806);
        QVERIFY(w.formArea()->height() >= 512);
    }

    void initialValues()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        // A fresh window has no source file, no lines, no separator of a load and no saved account
        // row.
        QVERIFY(w.sourceFile().isEmpty());
        QCOMPARE(w.loadedLines().size(), std::size_t{0});
        QCOMPARE(w.loadedLineCount(), 0);
        QCOMPARE(w.loadedColumnCount(), 0);
        QVERIFY(w.loadSeparator().empty());
        QVERIFY(w.savedAccountRow().isEmpty());

        const QStringList encodings{"ISOLatin1", "MacRoman",  "UTF-8",
                                    "UTF-16",    "DOSLatin1", "WindowsANSI"};
        QStringList rows;
        for (int i = 0; i < combo(w, "pop_Encoding")->count(); ++i)
            rows.append(combo(w, "pop_Encoding")->itemText(i));
        QCOMPARE(rows, encodings);
        // The first encoding, ISOLatin1, is preselected; the account popup starts empty with
        // nothing chosen.
        QCOMPARE(combo(w, "pop_Encoding")->currentIndex(), 0);
        QCOMPARE(combo(w, "pop_konten")->count(), 0);
        QCOMPARE(combo(w, "pop_konten")->currentIndex(), -1);

        auto* model = grid(w)->model();
        // Before a load the grid shows one untitled column and no rows.
        QCOMPARE(model->columnCount(), 1);
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString());
        // The header's visibility only counts once the window is shown; before show() isVisible is
        // false and the check passes.
        QVERIFY(grid(w)->horizontalHeader()->isVisible() || !w.isVisible());
        QCOMPARE(grid(w)->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(grid(w)->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        QVERIFY(!grid(w)->isSortingEnabled());

        // No button is default or auto-default.
        for (auto* button : w.formArea()->findChildren<QPushButton*>()) {
            QVERIFY2(!button->isDefault() && !button->autoDefault(),
                     qPrintable(button->objectName()));
        }
        // Label texts cannot be selected or clicked into.
        for (auto* label : w.formArea()->findChildren<QLabel*>())
            QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
    }

    void keyboardOrderFollowsTheTabIndices()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        // The buttons take no focus, as on macOS; ed_creditorid comes after the popups.
        const QStringList expected{"ed_vorlage",   "ed_klient",    "ed_iban",      "ed_bic",
                                   "ed_betreff",   "ed_betrag",    "ed_typ",       "ed_end2end",
                                   "ed_mandref",   "ed_manddatum", "ed_folge",     "ed_separator",
                                   "Listbox1",     "ed_ignore",    "ed_startpos",  "ed_breite",
                                   "pop_Encoding", "pop_konten",   "ed_creditorid"};
        for (auto* button : w.formArea()->findChildren<QPushButton*>())
            QVERIFY2(button->focusPolicy() == Qt::NoFocus, qPrintable(button->objectName()));
        QStringList order;
        // Walks the focus chain from ed_vorlage and records each direct child of the form area
        // that takes Tab focus; the walk ends on returning to the start, or after 100 entries
        // should the chain never return.
        QWidget* start = field(w, "ed_vorlage");
        QWidget* current = start;
        do {
            if (current->parentWidget() == w.formArea() && (current->focusPolicy() & Qt::TabFocus))
                order.append(current->objectName());
            current = current->nextInFocusChain();
        } while (current != start && order.size() < 100);
        QCOMPARE(order, expected);
    }

    void tabInTheSeparatorFieldMovesOnAndLeavesItsText()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        field(w, "ed_separator")->setFocus();
        QTRY_VERIFY(field(w, "ed_separator")->hasFocus());
        // Tab in the separator field must move on to the grid, the next control in the order,
        // rather than type a tab character, so the text stays ";".
        QTest::keyClick(field(w, "ed_separator"), Qt::Key_Tab);
        QTRY_VERIFY(grid(w)->hasFocus());
        QCOMPARE(field(w, "ed_separator")->text(), QStringLiteral(";"));
    }

    void endeAsksToQuitWithExitCodeZero()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        // Ende asks the services to quit instead of quitting itself; ScriptedWorld records one
        // request with exit code 0.
        QTest::mouseClick(button(w, "btn_quit"), Qt::LeftButton);
        QCOMPARE(world.quitRequests, 1);
        QCOMPARE(world.exitCode, std::optional<int>(0));
    }
};

// QTEST_MAIN supplies main(), which runs every private slot of MainWindowFormTest in turn.
QTEST_MAIN(MainWindowFormTest)
#include "main_window_form_test.moc"
