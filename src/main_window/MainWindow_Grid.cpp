// Mapping by the grid's column headings: a heading opens the menu of the twelve fields, and a
// choice there writes the column number into the field's text field, as typing it would.
#include "main_window/MainWindow.h"

#include "conversion/FieldSource.h"
#include "main_window/LivePlan.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <algorithm>
#include <array>

namespace zaldora {

void MainWindow::connectGridHeadings()
{
    QHeaderView* headings = m_grid->horizontalHeader();
    headings->setSectionsClickable(true);
    headings->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(headings, &QHeaderView::sectionClicked, this, [this, headings](int column) {
        showHeadingMenu(column,
                        headings->mapToGlobal(
                            QPoint(headings->sectionViewportPosition(column), headings->height())));
    });
    connect(headings, &QHeaderView::customContextMenuRequested, this,
            [this, headings](const QPoint& at) {
                showHeadingMenu(headings->logicalIndexAt(at), headings->mapToGlobal(at));
            });
}

void MainWindow::showHeadingMenu(int column, const QPoint& globalPosition)
{
    // Before a load the one column stands for no column of a file.
    if (column < 0 || !m_session.hasLinesOnShow())
        return;
    QMenu* menu = makeHeadingMenu(column);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

QMenu* MainWindow::makeHeadingMenu(int column)
{
    auto* menu = new QMenu(m_grid);
    menu->setObjectName(QStringLiteral("headingMenu"));
    const QString number = QString::number(column + 1);
    const auto fields = mappingFields();
    // The fields as typed this moment, not as of the live plan's last pause.
    std::array<FieldSource, fieldCount> sources;
    for (std::size_t i = 0; i < fieldCount; ++i)
        sources[i] = parseFieldSource(fields[i]->text());
    const auto takesColumn = [column](const FieldSource& source) {
        return !source.isFixed()
               && std::find(source.columns.begin(), source.columns.end(), column + 1)
                      != source.columns.end();
    };
    const auto nameOf = [](std::size_t i) {
        const std::string_view name = fieldTable[i].messageName;
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    };
    for (std::size_t i = 0; i < fieldCount; ++i) {
        QAction* item = menu->addAction(nameOf(i));
        item->setObjectName(QStringLiteral("headingMenu_") + fields[i]->objectName());
        item->setCheckable(true);
        item->setChecked(takesColumn(sources[i]));
        QLineEdit* field = fields[i];
        connect(item, &QAction::toggled, this, [field, number, column](bool mapped) {
            if (mapped)
                field->setText(number);
            else
                field->setText(withColumnRemoved(field->text(), column + 1));
        });
    }
    // A field that takes other columns already can take this one as well: debit and credit,
    // first and last name, purpose lines.
    QMenu* adding = menu->addMenu(QStringLiteral("Spalte hinzufügen (+)"));
    adding->setObjectName(QStringLiteral("headingMenuAdd"));
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const FieldSource& source = sources[i];
        if (source.isFixed() || source.firstColumn() < 1 || takesColumn(source))
            continue;
        QLineEdit* field = fields[i];
        const QString joined = withColumnAdded(field->text(), column + 1);
        QAction* item = adding->addAction(nameOf(i) + QStringLiteral(": ") + joined);
        item->setObjectName(QStringLiteral("headingMenuAdd_") + field->objectName());
        connect(item, &QAction::triggered, this, [field, joined] { field->setText(joined); });
    }
    adding->setEnabled(!adding->isEmpty());
    return menu;
}

} // namespace zaldora
