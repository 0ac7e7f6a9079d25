// The grid's model over the loaded lines. A row is split into its cells only when the
// view asks for it, so a file of a million lines shows at once. With a live plan it also shows
// what a save would make of each line: the fields a column feeds, the heading, the lines
// that give no template and why, and the findings of the record checks, for the rows shown.
#pragma once

#include "csv_input/PiecedLines.h"
#include "record_checks/RecordChecks.h"
#include "record_checks/RecordFindings.h"
#include "template_export/TemplateRecord.h"

#include <QAbstractTableModel>

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora {

class LivePlan;

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    // Shows `lines` split at `separator` in `columns` columns headed "Spalte 1" and on.
    // The lines are not copied: they may only grow at their end, each time followed by
    // linesAdded(), until the next call of show(). No lines show the grid before any load.
    void show(const PiecedLines* lines, std::string_view separator, int columns);
    // The lines shown; none before any load.
    const PiecedLines* shownLines() const { return m_lines; }
    // Shows the lines appended since show() or the last call, and the columns up to
    // `columns` (a column once shown stays).
    void linesAdded(int columns);

    // Shows each line's role and findings by this plan whenever it changes.
    void followPlan(const LivePlan* live);

    // The width of every column from the text typed as the column width: empty gives 150,
    // a plain number is a width in points, a number followed by "%" that share of
    // `gridWidth`; anything else gives 150.
    static int columnWidth(const QString& typed, int gridWidth);

    // A cell shows at most this many UTF-16 units of its field, then "…": laying out a field
    // of megabytes would stall every repaint, or end the program. The export writes it whole.
    static constexpr qsizetype shownCharacters = 4000;
    // The text a cell shows for the UTF-8 field `cell`.
    static QString shownText(std::string_view cell);

    // What line `row` becomes by the live plan; a Record when there is no plan to go by.
    LineRole roleOfRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // What one row becomes, worked out when it is first shown after a change of the plan.
    struct RowState {
        int row = -1; // -1: nothing worked out in this slot
        LineRole role = LineRole::Record;
        std::vector<checks::Finding> findings;
        std::string iban; // as written, for the bank in the tooltip
    };
    // A column that feeds fields, and which.
    struct FedColumn {
        int column; // 0-based
        checks::MappedFields fields;
    };

    void planChanged();
    const RowState& rowState(int row) const;
    checks::MappedFields fieldsOf(int column) const;
    QVariant cellText(const QModelIndex& index) const;
    QVariant cellToolTip(const QModelIndex& index) const;
    QVariant cellBackground(const QModelIndex& index) const;

    const PiecedLines* m_lines = nullptr;
    int m_rows = 0; // the lines shown so far
    std::string m_separator;
    // Before the first load the grid has one column with an empty heading.
    int m_columns = 1;
    bool m_headed = false;
    // The rows split for their cells, each in the slot of its number modulo the slot count:
    // a view asks for one row's cells one after another, and a repaint of the same screenful
    // splits nothing again (a line of megabytes took tens of milliseconds a paint).
    struct SplitRow {
        int row = -1;
        std::vector<std::string_view> fields;
    };
    static constexpr std::size_t splitSlots = 128;
    mutable std::array<SplitRow, splitSlots> m_splitRows;

    const LivePlan* m_live = nullptr;
    std::vector<FedColumn> m_fedColumns;
    // The rows worked out since the plan last changed, each in the slot of its number modulo
    // the slot count; more slots than rows fit on a screen, so a screenful stays put.
    static constexpr std::size_t rowSlots = 512;
    mutable std::array<RowState, rowSlots> m_rowStates;
    // Looks at the rows by the live plan; it learns the templates above a row in file order,
    // so that it can tell a repeated one.
    mutable std::optional<checks::RecordFindings> m_looker;
};

} // namespace zaldora
