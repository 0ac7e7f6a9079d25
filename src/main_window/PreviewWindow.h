// The preview window: the templates exactly as a save would write them, with their findings
// marked as in the grid, a summary above them, a filter for the records with findings, and
// the save command. It shows what it is given; the main window keeps it current.
#pragma once

#include "conversion/ExportPlan.h"
#include "csv_input/PiecedLines.h"

#include <QWidget>

#include <cstddef>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace zaldora {

class PreviewModel;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // Shows the records of `lines` by `plan`; without a plan none, and `problem` (a column
    // check's message) in place of the summary when it is not empty. The lines are not
    // copied: they must stay unchanged until the next call.
    void showPlan(const PiecedLines* lines, const ExportPlan* plan, const QString& problem);

    PreviewModel* model() const { return m_model; }

    // Which line is the heading and why, with its findings, shown above the summary.
    void setHeading(const QString& text);
    // Shows only the records with findings (the filter ticked).
    void showOnlyFindings();

    QLabel* lbl_summary = nullptr;
    QCheckBox* chk_findingsOnly = nullptr;
    QPushButton* btn_save = nullptr;
    QTableView* tbl_records = nullptr;

Q_SIGNALS:
    // The user asked for the templates file to be saved.
    void saveRequested();
    // The user double-clicked the record of this source line (0-based).
    void recordChosen(std::size_t sourceRow);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSummary();
    // Fits the columns to the first records once they are on screen.
    void fitColumns();

    PreviewModel* m_model = nullptr;
    QString m_problem;
    QLabel* m_heading = nullptr;
    bool m_sized = false; // the columns have been fitted to the first records
};

} // namespace zaldora
