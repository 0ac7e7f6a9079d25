// The main window's side of the preview window: opening it, keeping it current, and going to
// a record's source line.
#include "main_window/MainWindow.h"

#include "main_window/LivePlan.h"
#include "main_window/PreviewWindow.h"
#include "record_checks/HeadingFindings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QTableView>

namespace zaldora {

void MainWindow::openPreview()
{
    if (m_preview.isNull()) {
        m_preview = new PreviewWindow(this);
        m_preview->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_preview, &PreviewWindow::saveRequested, this, &MainWindow::saveClicked);
        connect(m_preview, &PreviewWindow::recordChosen, this, &MainWindow::showSourceRow);
        // While it is open it follows every change the plan goes through.
        connect(m_livePlan, &LivePlan::changed, m_preview, [this] { refreshPreview(); });
        // It opens with the form as it is now, not as it was before the last keystroke. A plan
        // made again shows itself; with no lines yet there is none to make.
        if (m_livePlan->updatePending() && m_session.hasLinesOnShow())
            m_livePlan->update();
        else
            refreshPreview();
    }
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
}

PreviewWindow* MainWindow::preview() const { return m_preview.data(); }

QString MainWindow::headingText() const
{
    return checks::headingDescription(m_session.prepared().heading, m_session.typedMarker());
}

void MainWindow::showHeadingLine()
{
    if (!m_session.hasLinesOnShow()) {
        m_headingLine->clear();
        return;
    }
    const HeadingReport& heading = m_session.prepared().heading;
    const auto findings = checks::headingFindings(heading, m_session.typedMarker());
    // The line says which line is the heading; a finding takes its place, worst first, and
    // the tooltip has them all.
    m_headingLine->setText(findings.empty() ? checks::headingExplanation(heading, m_session.typedMarker())
                                            : findings.front().text);
    m_headingLine->setToolTip(headingText());
    QPalette palette = m_headingLine->palette();
    palette.setColor(QPalette::WindowText,
                     !findings.empty() && findings.front().severity == checks::Severity::Error
                         ? QColor(190, 20, 20)
                         : QGuiApplication::palette().color(QPalette::WindowText));
    m_headingLine->setPalette(palette);
}

void MainWindow::refreshPreview()
{
    if (m_preview.isNull())
        return;
    // The templates come from the whole file.
    if (loadRunning()) {
        m_preview->showPlan(
            nullptr, nullptr,
            QStringLiteral("Die Vorschau folgt, sobald die Datei ganz eingelesen ist."));
        return;
    }
    if (!m_session.hasLinesOnShow()) {
        m_preview->setHeading({});
        m_preview->showPlan(nullptr, nullptr, {});
        return;
    }
    m_preview->setHeading(headingText());
    m_preview->showPlan(&m_session.linesOnShow(), m_session.currentPlan(), m_session.prepared().error);
}

void MainWindow::showSourceRow(std::size_t row)
{
    const QModelIndex cell = m_grid->model()->index(static_cast<int>(row), 0);
    if (!cell.isValid())
        return;
    m_grid->selectRow(cell.row());
    m_grid->scrollTo(cell, QAbstractItemView::PositionAtCenter);
    // The line shows in the main window, but the preview the user came from stays above it
    // and keeps the keyboard, also over a maximised main window, so that the next record is
    // one double click away.
    if (isMinimized())
        showNormal();
    raise();
    if (!m_preview.isNull() && m_preview->isVisible()) {
        m_preview->raise();
        m_preview->activateWindow();
    } else {
        activateWindow();
    }
}

} // namespace zaldora
