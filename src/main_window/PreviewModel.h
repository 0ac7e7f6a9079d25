// The preview's model: the templates a save would write, one row per record, with their
// findings. The records are found in slices on the event loop, so that a file of a million
// lines neither holds up the window nor waits for the whole file before the first rows show.
#pragma once

#include "conversion/ExportPlan.h"
#include "csv_input/PiecedLines.h"
#include "record_checks/RecordFindings.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zaldora {

class PreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PreviewModel(QObject* parent = nullptr);

    // The role that gives a row's source line index (0-based), as a qulonglong.
    static constexpr int sourceRowRole = Qt::UserRole;
    // The longest the records are sought in one go before the window gets its turn.
    static constexpr int sliceMs = 10;
    // How often at most the rows found by the slices are added to the view.
    static constexpr int rowsEveryMs = 100;

    // Shows the records of `lines` by `plan`, sought afresh; no plan shows none. The lines are
    // not copied: they must stay unchanged until the next call of show(). The plan is.
    void show(const PiecedLines* lines, const ExportPlan* plan);
    void show(const PiecedLines* lines, const ExportPlan& plan) { show(lines, &plan); }

    // Shows only the records with findings, or all.
    void setOnlyWithFindings(bool only);
    bool onlyWithFindings() const { return m_onlyWithFindings; }

    // Whether every line has been looked at; until then the rows and counts grow.
    bool complete() const { return !m_plan || m_nextLine >= m_lines->size(); }
    // The counts over the lines looked at so far.
    const checks::RecordTally& tally() const { return m_tally; }
    // Looks at the remaining lines now, as the slices would.
    void completeNow();

    // The source line index of a row.
    std::size_t sourceRow(int row) const { return shownRows()[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // More lines were looked at: the counts grew, and maybe the rows.
    void progressed();

private:
    const std::vector<std::size_t>& shownRows() const
    {
        return m_onlyWithFindings ? m_rowsWithFindings : m_recordRows;
    }
    // Looks at lines until `until` says stop or none are left; adds their rows.
    template <class Stop> void lookAtLines(Stop until);
    void lookAtSlice();
    void addFoundRows();
    // The row's record, looked at again for the cells shown.
    const checks::RecordFindings& recordOf(int row) const;

    const PiecedLines* m_lines = nullptr;
    // The account as written, the first column of every row; the plans below go without it.
    std::string m_accountName;
    // The sought lines' looker; none: no plan. It holds the values and findings of the line it
    // looked at last, m_nextLine - 1.
    std::optional<checks::RecordFindings> m_plan;
    std::size_t m_nextLine = 0;
    std::vector<std::size_t> m_recordRows;
    std::vector<std::size_t> m_rowsWithFindings;
    // Records found since rows were last added, and when that was.
    std::vector<std::size_t> m_foundRecords;
    std::vector<std::size_t> m_foundWithFindings;
    QElapsedTimer m_lastRowsAdded;
    checks::RecordTally m_tally;
    bool m_onlyWithFindings = false;
    QTimer m_slices;

    // The row whose record cells were asked last, since a view asks for one row's cells in turn.
    mutable std::optional<checks::RecordFindings> m_shown;
    mutable int m_shownRow = -1;
};

} // namespace zaldora
