// Drives the main window as a user would, finding its controls by their object names (the
// form's names: "ed_iban", "btn_datei", "Listbox1", "pop_konten" …) rather than through the
// window's members, so tests do not depend on how the window keeps its widgets.
#pragma once

#include "ScriptedServices.h"

#include "main_window/MainWindow.h"
#include "main_window/MenuBar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace zaldora::testing {

// The window's control called `objectName`; a test failure (and nullptr) when there is none
// of that type.
template <typename Control>
Control* control(const QWidget& window, const char* objectName)
{
    auto* found = window.findChild<Control*>(QString::fromLatin1(objectName));
    if (found == nullptr)
        QTest::qFail(qPrintable(QStringLiteral("no control named %1").arg(
                         QString::fromLatin1(objectName))),
                     __FILE__, __LINE__);
    return found;
}

// The text field called `objectName`.
inline QLineEdit* field(const QWidget& window, const char* objectName)
{
    return control<QLineEdit>(window, objectName);
}

// The popup called `objectName`, e.g. "pop_konten".
inline QComboBox* combo(const QWidget& window, const char* objectName)
{
    return control<QComboBox>(window, objectName);
}

// The label called `objectName`, e.g. "StaticText3".
inline QLabel* label(const QWidget& window, const char* objectName)
{
    return control<QLabel>(window, objectName);
}

// The button called `objectName`, e.g. "btn_quit".
inline QPushButton* button(const QWidget& window, const char* objectName)
{
    return control<QPushButton>(window, objectName);
}

// The grid that shows the source file's lines.
inline QTableView* grid(const QWidget& window)
{
    return control<QTableView>(window, "Listbox1");
}

// Sets a text field as typing would, with its signals.
inline void type(const QWidget& window, const char* objectName, const QString& text)
{
    if (QLineEdit* edit = field(window, objectName)) {
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
    }
}

// Clicks the button called `objectName`.
inline void click(const QWidget& window, const char* objectName)
{
    if (auto* button = control<QAbstractButton>(window, objectName))
        button->click();
}

// The menu item with the object name `name` (e.g. "OptionCsvQuotes"), in any menu of the
// window's menu bar; nullptr when there is none.
inline QAction* menuItem(const MainWindow& window, const QString& name)
{
    return zaldora::menuItem(window.menuBar(), name);
}

// Chooses the menu item `name`: its check mark toggles, then its handler runs.
inline void choose(const MainWindow& window, const QString& name)
{
    QAction* action = menuItem(window, name);
    QVERIFY2(action != nullptr, qPrintable(name));
    action->trigger();
}

// Chooses and loads `path` through the open dialog, as a user does with "CSV-Datei auswählen".
inline void open(ScriptedWorld& world, const MainWindow& window, const QString& path)
{
    world.dialogs.openAnswers.enqueue(path);
    click(window, "btn_datei");
}

// The grid as the user sees it: every cell of every row, cells of a row joined by "|".
inline QStringList gridRows(const QWidget& window)
{
    QStringList rows;
    const QTableView* view = grid(window);
    if (view == nullptr)
        return rows;
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

// Writes `bytes` to `name` in `dir` and gives the file's full path.
inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(path)), __FILE__, __LINE__);
    return path;
}

} // namespace zaldora::testing
