// Mapping by the grid's column headings: a heading opens the menu of the twelve fields, and a
// choice there writes the column number into the field's text field, as typing it would.
#include "main_window/Fenster1.h"

#include "main_window/LivePlan.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

namespace zaldora {

void Fenster1::connectGridHeadings()
{
    QHeaderView* headings = Listbox1->horizontalHeader();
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

void Fenster1::showHeadingMenu(int column, const QPoint& globalPosition)
{
    // Before a load the one column stands for no column of a file.
    if (column < 0 || !m_livePlan->hasLoad())
        return;
    QMenu* menu = makeHeadingMenu(column);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

QMenu* Fenster1::makeHeadingMenu(int column)
{
    auto* menu = new QMenu(Listbox1);
    menu->setObjectName(QStringLiteral("headingMenu"));
    const QString number = QString::number(column + 1);
    // The fields as typed this moment, not as of the live plan's last pause.
    const auto columns = columnNumbers(formSettings());
    const auto fields = mappingFields();
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::string_view name = fieldTable[i].messageName;
        QAction* item =
            menu->addAction(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        item->setObjectName(QStringLiteral("headingMenu_") + fields[i]->objectName());
        item->setCheckable(true);
        item->setChecked(columns[i] == column + 1);
        QLineEdit* field = fields[i];
        connect(item, &QAction::toggled, this, [field, number](bool mapped) {
            if (mapped)
                field->setText(number);
            else
                field->clear();
        });
    }
    return menu;
}

} // namespace zaldora
