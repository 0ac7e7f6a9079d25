// The save command and the export: the form's values go to the core export, the dialogs
// stay here.
#include "main_window/MainWindow.h"

#include "main_window/LivePlan.h"
#include "main_window/LoadProgressStrip.h"
#include "main_window/PreviewWindow.h"
#include "main_window/UserDialogs.h"

#include <QComboBox>
#include <QFileInfo>

namespace zaldora {

namespace {

const QString fehler = QStringLiteral("Fehler");

} // namespace

void MainWindow::saveClicked()
{
    if (const QString refused = checkAccount(m_accountChoice->currentText()); !refused.isEmpty()) {
        dialogs().showMessage(refused);
        return;
    }
    if (m_sourceFile.isEmpty() || !QFileInfo::exists(m_sourceFile)) {
        dialogs().showMessage(QStringLiteral("Zuerst Datei auswählen"));
        return;
    }
    // The templates come from the whole file: the save runs when the load has ended.
    if (loadRunning()) {
        m_saveAfterLoad = true;
        m_loadStrip->showProgress(m_loadDone, m_loadTotal, waitingForLoad());
        return;
    }
    // Only a written file is confirmed; every other outcome has said what it had to say.
    if (!writeTemplates().isEmpty())
        return;
    dialogs().showConfirmation(m_writtenTemplates, m_writtenWithErrors,
                               QFileInfo(m_writtenFile).fileName());
}

// The empty text after the templates file was written; "Fehler" when nothing was written:
// a column check failed or the file could not be saved (its message has been shown), the
// user chose not to save templates with errors, or cancelled the save dialog.
QString MainWindow::writeTemplates()
{
    // Templates with errors are saved only when the user says so; without errors nothing is
    // asked, and the save goes on as ever.
    const Outcome checked = m_session.checkForSave(formSettings());
    if (checked.status == Status::ColumnCheckFailed) {
        dialogs().showMessage(checked.message);
        return fehler;
    }
    if (checked.status == Status::RecordsWithErrors) {
        switch (dialogs().askAboutErrors(checked.message)) {
        case ErrorsAnswer::ShowPreview:
            openPreview();
            m_preview->showOnlyFindings();
            return fehler;
        case ErrorsAnswer::Cancel:
            return fehler;
        case ErrorsAnswer::SaveAnyway:
            break;
        }
    }
    const QString target =
        dialogs().chooseFileToSave(QStringLiteral("Vorlagen.txt"), QStringLiteral("text/plain"));
    if (target.isEmpty())
        return fehler;
    if (const Outcome saved = m_session.save(target, m_sourceFile); !saved.done()) {
        dialogs().showMessage(saved.message);
        return fehler;
    }
    m_writtenTemplates = m_session.savedRecords();
    m_writtenWithErrors = m_session.checkedForSave().tally.records.withErrors;
    m_writtenFile = target;
    return {};
}

} // namespace zaldora
