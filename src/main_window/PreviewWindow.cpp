#include "main_window/PreviewWindow.h"

#include "main_window/PlatformLook.h"
#include "main_window/PreviewModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace zaldora {

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Vorschau"));
    setWindowTitle(QStringLiteral("Vorschau"));
    resize(980, 520);

    m_model = new PreviewModel(this);

    // Above the counts: which line is the heading and why, with its findings.
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("lbl_heading"));
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_heading->hide();

    lbl_summary = new QLabel(this);
    lbl_summary->setObjectName(QStringLiteral("lbl_summary"));
    lbl_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    chk_findingsOnly = new QCheckBox(
        platformCaption(QStringLiteral("&Nur Vorlagen mit Fehlern oder Hinweisen")), this);
    chk_findingsOnly->setObjectName(QStringLiteral("chk_findingsOnly"));

    // The same letter as the main window's save button.
    btn_save = new QPushButton(platformCaption(QStringLiteral("&Vorlagendatei speichern …")), this);
    btn_save->setObjectName(QStringLiteral("btn_save"));

    tbl_records = new QTableView(this);
    tbl_records->setObjectName(QStringLiteral("tbl_records"));
    tbl_records->setAccessibleName(QStringLiteral("Vorlagen"));
    lbl_summary->setAccessibleName(QStringLiteral("Zusammenfassung"));
    tbl_records->setModel(m_model);
    tbl_records->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_records->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbl_records->setSelectionMode(QAbstractItemView::SingleSelection);
    tbl_records->setWordWrap(false);
    tbl_records->verticalHeader()->setDefaultSectionSize(
        tbl_records->verticalHeader()->minimumSectionSize());
    // Fitting a column looks at the rows on screen only, not at a million records.
    tbl_records->horizontalHeader()->setResizeContentsPrecision(0);

    auto* controls = new QHBoxLayout;
    controls->addWidget(chk_findingsOnly);
    controls->addStretch(1);
    controls->addWidget(btn_save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(lbl_summary);
    layout->addLayout(controls);
    layout->addWidget(tbl_records, 1);

    // Esc closes it, as it closes a dialog; it holds nothing that could be lost.
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    connect(m_model, &PreviewModel::progressed, this, [this] {
        showSummary();
        fitColumns();
    });
    connect(chk_findingsOnly, &QCheckBox::toggled, m_model, &PreviewModel::setOnlyWithFindings);
    connect(btn_save, &QPushButton::clicked, this, &PreviewWindow::saveRequested);
    connect(tbl_records, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT recordChosen(m_model->sourceRow(index.row()));
    });
    showSummary();
}

void PreviewWindow::showPlan(const PiecedLines* lines, const ExportPlan* plan,
                             const QString& problem)
{
    m_problem = problem;
    m_model->show(lines, plan);
    showSummary();
    fitColumns();
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitColumns();
}

void PreviewWindow::fitColumns()
{
    // Fitted to the rows on screen only: a table not shown yet measures every row it has, the
    // cells of tens of thousands of records, which held the window for a second and more.
    if (m_sized || !tbl_records->isVisible() || m_model->rowCount() == 0)
        return;
    tbl_records->resizeColumnsToContents();
    // A long value would make its column thousands of points wide: fitted columns stay
    // readable at a glance, and the user can still widen one.
    const int widest = tbl_records->fontMetrics().averageCharWidth() * 60;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (tbl_records->columnWidth(column) > widest)
            tbl_records->setColumnWidth(column, widest);
    }
    m_sized = true;
}

void PreviewWindow::setHeading(const QString& text)
{
    m_heading->setText(text);
    m_heading->setVisible(!text.isEmpty());
}

void PreviewWindow::showOnlyFindings() { chk_findingsOnly->setChecked(true); }

void PreviewWindow::showSummary()
{
    QString text = m_problem;
    if (text.isEmpty()) {
        text = checks::summarySentence(m_model->tally());
        // The counts still grow while the records of a large file are sought.
        if (!m_model->complete())
            text += QStringLiteral(" …");
    }
    lbl_summary->setText(text);
}

} // namespace zaldora
