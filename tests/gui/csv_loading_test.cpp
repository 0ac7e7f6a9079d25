// Choosing the source file and loading it into the grid: the buttons, their messages, the
// grid's columns and widths, encodings, failures that keep the earlier load, and dropping a file.
#include "ScriptedServices.h"
#include "WindowDriver.h"

#include "app/App.h"
#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::click;
using zaldora::testing::combo;
using zaldora::testing::field;
using zaldora::testing::grid;
using zaldora::testing::gridRows;
using zaldora::testing::label;
using zaldora::testing::open;
using zaldora::testing::ScriptedWorld;
using zaldora::testing::writeFile;

namespace {

// The one message the window gives in every failed choice these tests make: a reload before any
// file, a cancelled dialog, a chosen or dropped file that is missing, and a missing file named on
// the command line.
const QString chooseFirst = QStringLiteral("Zuerst Datei auswählen");

// Turns the window's stored lines back into text by reading each one's bytes as UTF-8. The
// encoding test expects "Müller" from Latin 1 bytes through this helper, so the window keeps each
// line already decoded into UTF-8.
QStringList storedLines(const MainWindow& w)
{
    QStringList lines;
    for (std::size_t i = 0; i < w.loadedLines().size(); ++i) {
        const auto line = w.loadedLines()[i];
        lines.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    return lines;
}

// Reads the model's heading for every column, for example "Spalte 1" to "Spalte 3" after a
// three-column load.
QStringList headings(const MainWindow& w)
{
    const auto* model = grid(w)->model();
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts.append(model->headerData(c, Qt::Horizontal).toString());
    return texts;
}

// Reads the widths from the view's header, not from the model, so it sees only what the window
// actually applied to the grid.
QList<int> widths(const MainWindow& w)
{
    QList<int> sizes;
    for (int c = 0; c < grid(w)->model()->columnCount(); ++c)
        sizes.append(grid(w)->horizontalHeader()->sectionSize(c));
    return sizes;
}

} // namespace

// Each slot builds its own ScriptedWorld, window and temporary folder, so no file, answer or
// message carries over from one test to the next.
class CsvLoadingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt's test mode sends standard locations to test-only folders, so no run reads or writes the
    // user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void reloadWithoutAChosenFileAsksForOne()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        // "PushButton1" reloads the chosen file with the form as it is now; with nothing chosen it
        // only shows the message.
        click(w, "PushButton1");
        QCOMPARE(world.dialogs.messages, QStringList{chooseFirst});
        QCOMPARE(grid(w)->model()->rowCount(), 0);
        QCOMPARE(w.loadedLineCount(), 0);
    }

    void choosingAFileShowsItsNameAndFillsTheGrid()
    {
        QTemporaryDir dir;
        // A name with "Ü" covers a path beyond ASCII. The second line has two fields, so the grid
        // pads it to the widest line's three columns; gridRows joins cells with "|", which gives
        // "d|e|".
        const QString path = writeFile(dir, QStringLiteral("Überweisungen.csv"), "a;b;c\nd;e\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, path);

        QVERIFY(world.dialogs.messages.isEmpty());
        QCOMPARE(w.sourceFile(), path);
        QCOMPARE(label(w, "StaticText3")->text(), QStringLiteral("Überweisungen.csv"));
        QCOMPARE(label(w, "StaticText3")->toolTip(), QDir::toNativeSeparators(path));
        QCOMPARE(storedLines(w), (QStringList{"a;b;c", "d;e"}));
        QCOMPARE(w.loadedLineCount(), 2);
        QCOMPARE(w.loadedColumnCount(), 3);
        QCOMPARE(w.loadSeparator(), std::string(";"));
        QCOMPARE(headings(w), (QStringList{"Spalte 1", "Spalte 2", "Spalte 3"}));
        QCOMPARE(gridRows(w), (QStringList{"a|b|c", "d|e|"}));
        // With the width field left empty, each column gets 150.
        QCOMPARE(widths(w), (QList<int>{150, 150, 150}));
    }

    // Traced through the rule: "79.6" rounds to 80, and surrounding blanks are dropped. "25%" and
    // "50 %" are shares of the grid's width. Any other text, including units, a minus sign, a
    // decimal comma or a lone "%", falls back to 150.
    void columnWidthFollowsTheTypedWidth_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("points");  // a width in points, or -1
        QTest::addColumn<int>("percent"); // a share of the grid's width, or -1
        QTest::newRow("empty") << QString() << 150 << -1;
        QTest::newRow("plain number") << QStringLiteral("80") << 80 << -1;
        QTest::newRow("blanks around") << QStringLiteral(" 80 ") << 80 << -1;
        QTest::newRow("fraction") << QStringLiteral("79.6") << 80 << -1;
        QTest::newRow("percent") << QStringLiteral("25%") << -1 << 25;
        QTest::newRow("percent with blank") << QStringLiteral("50 %") << -1 << 50;
        QTest::newRow("letters") << QStringLiteral("breit") << 150 << -1;
        QTest::newRow("unit") << QStringLiteral("80px") << 150 << -1;
        QTest::newRow("negative") << QStringLiteral("-80") << 150 << -1;
        QTest::newRow("comma") << QStringLiteral("80,5") << 150 << -1;
        QTest::newRow("percent alone") << QStringLiteral("%") << 150 << -1;
    }

    void columnWidthFollowsTheTypedWidth()
    {
        QFETCH(QString, typed);
        QFETCH(int, points);
        QFETCH(int, percent);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("liste.csv"), "a;b;c\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        // The window is shown so the viewport has a real width for the percent rows.
        w.show();
        // A user's own width for a column lasts only until the next load.
        open(world, w, path);
        // A width dragged by hand, here 333, must be overwritten by the reload below, for every
        // column.
        grid(w)->horizontalHeader()->resizeSection(0, 333);
        field(w, "ed_breite")->setText(typed);
        click(w, "PushButton1");

        // A percent row scales the viewport's width. For example, 600 points at 25% gives
        // qRound(150.0) = 150.
        const int expected =
            points >= 0 ? points : qRound(grid(w)->viewport()->width() * percent / 100.0);
        QCOMPARE(widths(w), (QList<int>{expected, expected, expected}));
        QVERIFY(world.dialogs.messages.isEmpty());
        // The static rule alone, with a grid 400 wide, gives the same answers without a window:
        // "25%" becomes 100, "50 %" becomes 200, and "79.6" becomes 80.
        QCOMPARE(zaldora::GridModel::columnWidth(typed, 400),
                 points >= 0 ? points : qRound(400 * percent / 100.0));
    }

    // An empty answer stands for a cancelled dialog. The chosen file is forgotten, but the label,
    // its tooltip and the grid still show the last load. A reload then repeats the message and
    // leaves the stored lines alone.
    void cancellingTheDialogForgetsTheFileButKeepsTheGrid()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("liste.csv"), "a;b\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, path);
        open(world, w, QString());

        QCOMPARE(world.dialogs.messages, QStringList{chooseFirst});
        QVERIFY(w.sourceFile().isEmpty());
        QCOMPARE(label(w, "StaticText3")->text(), QStringLiteral("liste.csv"));
        QCOMPARE(label(w, "StaticText3")->toolTip(), QDir::toNativeSeparators(path));
        QCOMPARE(gridRows(w), QStringList{"a|b"});
        click(w, "PushButton1");
        QCOMPARE(world.dialogs.messages, (QStringList{chooseFirst, chooseFirst}));
        QCOMPARE(storedLines(w), QStringList{"a;b"});
    }

    // The open dialog starts in the folder of the last source file, however it came (the
    // dialog, a drop), also after a cancelled choice and after a save elsewhere.
    void theOpenDialogStartsInTheFolderOfTheLastSourceFile()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        QTemporaryDir templates;
        const QString a = writeFile(first, QStringLiteral("a.csv"), "h;k\nx;1\n");
        const QString b = writeFile(second, QStringLiteral("b.csv"), "h;k\ny;2\n");
        ScriptedWorld world;
        world.accountResult = QStringLiteral("Girokonto");
        MainWindow w(world.services());
        w.openWithSavedSettings();
        open(world, w, a);
        // Giving the template-name field a column lets the save below go through, which the single
        // confirmation checks.
        zaldora::testing::type(w, "ed_vorlage", QStringLiteral("1"));
        world.dialogs.saveAnswers.enqueue(templates.filePath(QStringLiteral("Vorlagen.txt")));
        zaldora::testing::click(w, "btn_save");
        QCOMPARE(world.dialogs.confirmations, 1);
        open(world, w, QString()); // cancelled
        open(world, w, b);
        open(world, w, QString());
        // One entry per open dialog. The first has no folder. The save into another folder does
        // not move the start, so the cancelled dialog and the one that picks b both start in
        // first. After b, the last dialog starts in second.
        QCOMPARE(world.dialogs.openFolders,
                 (QStringList{QString(), first.path(), first.path(), second.path()}));
    }

    // Rows a line of text high, like a list box's, at a fixed height that costs nothing per row.
    void gridRowsAreOneTextLineHigh()
    {
        QTemporaryDir dir;
        QByteArray lines;
        // Forty lines give rows well past the visible area, so rows 20 and 39 are sampled off
        // screen.
        for (int i = 0; i < 40; ++i)
            lines += "Zeile;" + QByteArray::number(i) + '\n';
        const QString path = writeFile(dir, QStringLiteral("zeilen.csv"), lines);
        ScriptedWorld world;
        MainWindow w(world.services());
        w.show();
        open(world, w, path);

        const int textHeight = grid(w)->fontMetrics().height();
        QHeaderView* rows = grid(w)->verticalHeader();
        // Fixed rows are not measured one by one, whatever their content.
        QCOMPARE(rows->sectionResizeMode(0), QHeaderView::Fixed);
        for (int row : {0, 20, 39}) {
            // Every sampled row is at least one text line high and at most six points more.
            QVERIFY2(grid(w)->rowHeight(row) >= textHeight, qPrintable(QString::number(row)));
            QVERIFY2(grid(w)->rowHeight(row) <= textHeight + 6,
                     qPrintable(QString::number(grid(w)->rowHeight(row))));
        }
        // The grid's 208 points less its heading show as many rows as those heights allow.
        const int shown = grid(w)->viewport()->height() / grid(w)->rowHeight(0);
        QVERIFY2(shown >= 9, qPrintable(QString::number(shown)));
        // With 9 rows of 20, the top of the last shown row is at 160 and must be row 8. This holds
        // only if rows sit back to back from the very top.
        QCOMPARE(grid(w)->rowAt(grid(w)->rowHeight(0) * (shown - 1)), shown - 1);
    }

    void aLongFileNameKeepsItsStartAndEndAndShowsThePathAsTooltip()
    {
        QTemporaryDir dir;
        const QString name = QStringLiteral("Kontoauszug Girokonto Verein Januar bis Dezember "
                                            "mit allen Lastschriften und Überweisungen 2026.csv");
        const QString path = writeFile(dir, name, "a;b\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, path);

        // The label shortens a long name in the middle. It keeps the start and the end, and the
        // text must still fit inside the label's contents.
        const QString shown = label(w, "StaticText3")->text();
        QVERIFY2(shown.startsWith(QStringLiteral("Kontoauszug")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("2026.csv")), qPrintable(shown));
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown)); // "…"
        QVERIFY(label(w, "StaticText3")->fontMetrics().horizontalAdvance(shown)
                <= label(w, "StaticText3")->contentsRect().width());
        QCOMPARE(label(w, "StaticText3")->toolTip(), QDir::toNativeSeparators(path));
        // The label keeps its fixed place and size however long the name is.
        QCOMPARE(label(w, "StaticText3")->geometry(), QRect(178, 179, 253, 20));
        QCOMPARE(gridRows(w), QStringList{"a|b"});
    }

    // A path the dialog returns but that does not exist is treated like a cancel. Because nothing
    // loaded before, the label stays blank too.
    void aChosenFileThatIsGoneIsNotLoaded()
    {
        QTemporaryDir dir;
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, dir.filePath(QStringLiteral("fehlt.csv")));
        QCOMPARE(world.dialogs.messages, QStringList{chooseFirst});
        // Nothing has loaded yet, so nothing is named.
        QVERIFY(w.sourceFile().isEmpty());
        QCOMPARE(label(w, "StaticText3")->text(), QString());
        QCOMPARE(label(w, "StaticText3")->toolTip(), QString());
        QCOMPARE(grid(w)->model()->rowCount(), 0);
    }

    // "\\t" and "\\T" both become a tab byte. No line contains ";;", and an empty separator splits
    // nothing, so in both cases each line is one field. With a tab separator, the trailing tabs
    // stay in the stored line and add empty fields, four in all. Otherwise they are stripped like
    // blanks.
    void reloadTakesTheNewSeparator_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<qint64>("columns");
        // Trailing tabs are white space, except where the tab is the separator.
        QTest::newRow("backslash t")
            << QStringLiteral("\\t") << QByteArray("\t") << QStringList{"a\tb;c\t\t", "d"}
            << QStringList{"a|b;c||", "d|||"} << qint64(4);
        QTest::newRow("backslash capital T")
            << QStringLiteral("\\T") << QByteArray("\t") << QStringList{"a\tb;c\t\t", "d"}
            << QStringList{"a|b;c||", "d|||"} << qint64(4);
        QTest::newRow("two semicolons: no line has them")
            << QStringLiteral(";;") << QByteArray(";;") << QStringList{"a\tb;c", "d"}
            << QStringList{"a\tb;c", "d"} << qint64(1);
        QTest::newRow("semicolon")
            << QStringLiteral(";") << QByteArray(";") << QStringList{"a\tb;c", "d"}
            << QStringList{"a\tb|c", "d|"} << qint64(2);
        QTest::newRow("empty: one field per line")
            << QString() << QByteArray() << QStringList{"a\tb;c", "d"} << QStringList{"a\tb;c", "d"}
            << qint64(1);
    }

    void reloadTakesTheNewSeparator()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, separator);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        QFETCH(qint64, columns);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("liste.txt"), "a\tb;c\t\t\nd\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        // The first load uses "x;x;x". loadSeparator reports the separator of the last load, so
        // typing into the field changes nothing until the reload.
        field(w, "ed_separator")->setText(QStringLiteral("x;x;x"));
        open(world, w, path);
        field(w, "ed_separator")->setText(typed);
        QCOMPARE(w.loadSeparator(), std::string("x;x;x"));
        click(w, "PushButton1");

        QCOMPARE(w.loadSeparator(), separator.toStdString());
        QCOMPARE(w.loadedColumnCount(), columns);
        QCOMPARE(storedLines(w), lines);
        QCOMPARE(gridRows(w), rows);
    }

    // The count comes from the new file alone, not from the larger of the two loads.
    void aNarrowerFileStartsTheColumnCountAfresh()
    {
        QTemporaryDir dir;
        const QString wide = writeFile(dir, QStringLiteral("breit.csv"), "a;b;c;d\n");
        const QString narrow = writeFile(dir, QStringLiteral("schmal.csv"), "a;b\nc\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, wide);
        QCOMPARE(w.loadedColumnCount(), 4);
        open(world, w, narrow);
        QCOMPARE(w.loadedColumnCount(), 2);
        QCOMPARE(w.loadedLineCount(), 2);
        QCOMPARE(gridRows(w), (QStringList{"a|b", "c|"}));
    }

    // The last line counts even without a line end after it.
    void aFileWithoutTheSeparatorShowsItsLinesInOneColumn()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("text.txt"), "abc\ndef");
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, path);
        QCOMPARE(w.loadedColumnCount(), 1);
        QCOMPARE(grid(w)->model()->columnCount(), 1);
        QCOMPARE(grid(w)->model()->rowCount(), 2);
        QCOMPARE(storedLines(w), (QStringList{"abc", "def"}));
    }

    // An empty file still gives one line, stored as empty text, and one grid row.
    void anEmptyFileIsOneEmptyRow()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("leer.csv"), "");
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, path);
        QCOMPARE(w.loadedLineCount(), 1);
        QCOMPARE(storedLines(w), QStringList{QString()});
        QCOMPARE(grid(w)->model()->rowCount(), 1);
    }

    // Rows of the encoding list in the window's order: 0 ISOLatin1, 1 MacRoman, 2 UTF-8, 3 UTF-16,
    // 4 DOSLatin1, 5 WindowsANSI. A byte that is not valid UTF-8 becomes U+FFFD.
    void theChosenEncodingDecidesTheCharacters_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        const QString text = QStringLiteral("Müller;Łukasz Dvořák;5 €");
        QTest::newRow("UTF-8") << 2 << text.toUtf8() << text;
        QTest::newRow("UTF-8 read as ISOLatin1")
            << 0 << text.toUtf8() << QString::fromLatin1(text.toUtf8());
        QTest::newRow("ISOLatin1") << 0
                                   << QByteArray("M\xFCller;Stra\xDF"
                                                 "e")
                                   << "Müller;Straße";
        QTest::newRow("MacRoman") << 1 << QByteArray("M\x9Fller;\xDB") << "Müller;€";
        // The UTF-16 literal holds a byte-order mark plus "Müller;€", which is nine 16-bit units,
        // so 18 bytes.
        QTest::newRow("UTF-16") << 3
                                << QByteArray(reinterpret_cast<const char*>(u"\uFEFFMüller;€"), 18)
                                << "Müller;€";
        QTest::newRow("DOSLatin1") << 4
                                   << QByteArray("M\x81ller;Stra\xE1"
                                                 "e")
                                   << "Müller;Straße";
        QTest::newRow("WindowsANSI") << 5 << QByteArray("M\xFCller;\x80") << "Müller;€";
        QTest::newRow("invalid byte") << 2 << QByteArray("M\xFCller;x") << "M\uFFFDller;x";
    }

    void theChosenEncodingDecidesTheCharacters()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("liste.csv"), bytes);
        ScriptedWorld world;
        MainWindow w(world.services());
        combo(w, "pop_Encoding")->setCurrentIndex(row);
        open(world, w, path);
        QCOMPARE(storedLines(w), QStringList{line});
        // The grid's first cell is the text before the first semicolon, decoded the same way as
        // the stored line.
        QCOMPARE(grid(w)->model()->index(0, 0).data().toString(), line.section(';', 0, 0));
    }

    void aFileThatCannotBeLoadedIsReportedAndTheEarlierLoadStays_data()
    {
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::addColumn<QString>("messageEnd");
        QTest::newRow("deleted") << false << QStringLiteral(" ist nicht vorhanden");
        // A folder in the file's place: it exists but cannot be read as a file.
        QTest::newRow("folder") << true
                                << QStringLiteral(" kann nicht gelesen werden. Das ist ein Ordner, "
                                                  "keine Datei. Die bisher geladenen Daten bleiben "
                                                  "unverändert.");
    }

    // The file loads, then is deleted or replaced by a folder of the same name before the reload.
    void aFileThatCannotBeLoadedIsReportedAndTheEarlierLoadStays()
    {
        QFETCH(bool, folderInItsPlace);
        QFETCH(QString, messageEnd);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("liste.csv"), "a;b;c\nd;e\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        open(world, w, path);
        QVERIFY(QFile::remove(path));
        if (folderInItsPlace)
            QVERIFY(QDir().mkdir(path));
        // The reload tries a new separator, which lets the test check what the failed attempt
        // keeps.
        field(w, "ed_separator")->setText(QStringLiteral(","));
        click(w, "PushButton1");

        // The message names the full path with native separators and adds the ending for the case.
        QCOMPARE(
            world.dialogs.messages,
            QStringList{QStringLiteral("Datei ") + QDir::toNativeSeparators(path) + messageEnd});
        // Only the separator of the attempt is taken over; the lines and the grid stay.
        QCOMPARE(w.loadSeparator(), std::string(","));
        QCOMPARE(storedLines(w), (QStringList{"a;b;c", "d;e"}));
        QCOMPARE(w.loadedLineCount(), 2);
        QCOMPARE(w.loadedColumnCount(), 3);
        QCOMPARE(gridRows(w), (QStringList{"a|b|c", "d|e|"}));
    }

    // A drop that carries a local file's URL chooses and loads it just as the open dialog does.
    void droppingAFileChoosesAndLoadsIt()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("gezogen.csv"), "x;y\n");
        ScriptedWorld world;
        MainWindow w(world.services());
        w.show();

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &drop);

        QVERIFY(world.dialogs.messages.isEmpty());
        QCOMPARE(w.sourceFile(), path);
        QCOMPARE(label(w, "StaticText3")->text(), QStringLiteral("gezogen.csv"));
        QCOMPARE(label(w, "StaticText3")->toolTip(), QDir::toNativeSeparators(path));
        QCOMPARE(gridRows(w), QStringList{"x|y"});
    }

    // Marking the event refused first means only the window's handler can accept it. Plain text
    // carries no file, so it stays refused.
    void droppingSomethingElseIsRefused()
    {
        ScriptedWorld world;
        MainWindow w(world.services());
        w.show();
        QMimeData text;
        text.setText(QStringLiteral("a;b"));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton,
                              Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(&w, &enter);
        QVERIFY(!enter.isAccepted());

        QTemporaryDir dir;
        QMimeData gone;
        // A URL to a missing file reaches the drop, which then behaves like choosing a missing
        // file: the message appears and the grid stays empty.
        gone.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("fehlt.csv")))});
        QDragEnterEvent enterGone(QPoint(10, 10), Qt::CopyAction, &gone, Qt::LeftButton,
                                  Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enterGone);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &gone, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &drop);
        QCOMPARE(world.dialogs.messages, QStringList{chooseFirst});
        QCOMPARE(grid(w)->model()->rowCount(), 0);
    }

    // The file named on the command line loads only when the event loop next runs. The working
    // folder is restored before that happens, yet the relative name still loads, so the name is
    // resolved when openFileFromCommandLine is called. With the program name alone, nothing is
    // chosen and nothing is said.
    void aFileOnTheCommandLineIsLoadedOnceTheEventLoopRuns()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("geöffnet mit.csv"), "x;y\n");
        const QString before = QDir::currentPath();
        struct {
            QStringList arguments;
            QString file;         // the chosen file afterwards
            QStringList messages; // what the window said
            QStringList rows;
        } const cases[] = {
            {{QStringLiteral("zaldora-csv-import")}, QString(), {}, {}},
            {{QStringLiteral("zaldora-csv-import"), path}, path, {}, {"x|y"}},
            // A name relative to the working folder at start-up.
            {{QStringLiteral("zaldora-csv-import"), QStringLiteral("geöffnet mit.csv")},
             path,
             {},
             {"x|y"}},
            // A missing file is not kept as the chosen one: nothing has loaded.
            {{QStringLiteral("zaldora-csv-import"), dir.filePath(QStringLiteral("fehlt.csv"))},
             QString(),
             {chooseFirst},
             {}},
        };
        // Each case gets a fresh world and window, so messages and the chosen file from one case
        // never reach the next.
        for (const auto& [arguments, file, messages, rows] : cases) {
            ScriptedWorld world;
            MainWindow w(world.services());
            QVERIFY(QDir::setCurrent(dir.path()));
            zaldora::openFileFromCommandLine(w, arguments);
            QVERIFY(QDir::setCurrent(before));
            QCOMPARE(w.sourceFile(), QString()); // not before the event loop runs
            QCoreApplication::processEvents();
            QCOMPARE(w.sourceFile(), file);
            QCOMPARE(world.dialogs.messages, messages);
            QCOMPARE(gridRows(w), rows);
        }
    }
};

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CsvLoadingTest)
#include "csv_loading_test.moc"
