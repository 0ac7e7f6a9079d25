// The main window's side of the preview window: opening it, keeping it current, and going to
// a record's source line.
#include "main_window/Fenster1.h"

#include "main_window/PreviewWindow.h"

#include <QTableView>

namespace zaldora {

// With WA_DeleteOnClose the window is deleted when the user closes it; the next call then builds,
// connects and fills a new one, while an open one is only brought to the front.
void Fenster1::openPreview()
{
    if (m_preview.isNull()) {
        m_preview = new PreviewWindow(this);
        m_preview->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_preview, &PreviewWindow::saveRequested, this, &Fenster1::btn_save_Action);
        connect(m_preview, &PreviewWindow::recordChosen, this, &Fenster1::showSourceRow);
        refreshPreview();
    }
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
}

PreviewWindow* Fenster1::preview() const { return m_preview.data(); }

// With no lines the preview is emptied; otherwise the export is prepared afresh from the form, and
// if that yields an error no plan is passed, only the error.
void Fenster1::refreshPreview()
{
    if (m_preview.isNull())
        return;
    if (zeilen.empty()) {
        m_preview->showPlan(nullptr, nullptr, {});
        return;
    }
    const PreparedExport prepared =
        prepareExport(formSettings(), zeilen, trennzeichen, anz_spalten);
    m_preview->showPlan(&zeilen, prepared.error.isEmpty() ? &prepared.plan : nullptr,
                        prepared.error);
}

// A row the grid does not hold gives an invalid index and changes nothing; otherwise the row is
// selected, centred, and the main window brought forward.
void Fenster1::showSourceRow(std::size_t row)
{
    const QModelIndex cell = Listbox1->model()->index(static_cast<int>(row), 0);
    if (!cell.isValid())
        return;
    Listbox1->selectRow(cell.row());
    Listbox1->scrollTo(cell, QAbstractItemView::PositionAtCenter);
    raise();
    activateWindow();
}

} // namespace zaldora
