// The grid's model over the loaded lines. A row is split into its cells only when the
// view asks for it, so a file of a million lines shows at once.
#pragma once

#include "csv_input/SourceLines.h"

#include <QAbstractTableModel>

#include <string>
#include <string_view>
#include <vector>

namespace zaldora {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    // Shows `lines` split at `separator` in `columns` columns headed "Spalte 1" and on.
    // The lines are not copied: they must stay unchanged until the next call of show().
    void show(const SourceLines* lines, std::string_view separator, int columns);

    // The width of every column from the text typed as the column width: empty gives 150,
    // a plain number is a width in points, a number followed by "%" that share of
    // `gridWidth`; anything else gives 150.
    static int columnWidth(const QString& typed, int gridWidth);

    // A cell shows at most this many UTF-16 units of its field, then "…": laying out a field
    // of megabytes would stall every repaint, or end the program. The export writes it whole.
    static constexpr qsizetype shownCharacters = 4000;
    // The text a cell shows for the UTF-8 field `cell`.
    static QString shownText(std::string_view cell);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const SourceLines* m_lines = nullptr;
    std::string m_separator;
    // Before the first load the grid has one column with an empty heading.
    int m_columns = 1;
    bool m_headed = false;
    // The last row split, since a view asks for the cells of one row one after another.
    mutable int m_cachedRow = -1;
    mutable std::vector<std::string_view> m_cachedFields;
};

} // namespace zaldora
