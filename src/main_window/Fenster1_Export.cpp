// The save command and the export: the form's values go to the core export, the dialogs
// stay here.
#include "main_window/Fenster1.h"

#include "main_window/LivePlan.h"
#include "main_window/LoadProgressStrip.h"
#include "main_window/PreviewWindow.h"
#include "main_window/UserDialogs.h"
#include "record_checks/CheckOutcome.h"
#include "template_export/TemplateExport.h"

#include <QComboBox>
#include <QFileInfo>

namespace zaldora {

namespace {

const QString fehler = QStringLiteral("Fehler");

} // namespace

void Fenster1::btn_save_Action()
{
    if (const QString refused = checkAccount(pop_konten->currentText()); !refused.isEmpty()) {
        dialogs().showMessage(refused);
        return;
    }
    if (f.isEmpty() || !QFileInfo::exists(f)) {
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
    if (!buchung_erzeugen().isEmpty())
        return;
    dialogs().showConfirmation(m_writtenTemplates, m_writtenWithErrors,
                               QFileInfo(m_writtenFile).fileName());
}

// The empty text after the templates file was written; "Fehler" when nothing was written:
// a column check failed or the file could not be saved (its message has been shown), the
// user chose not to save templates with errors, or cancelled the save dialog.
QString Fenster1::buchung_erzeugen()
{
    // The lines are split again at the separator they were loaded with. `trennzeichen` holds
    // the one of the last load attempt, which differs after a failed load with a new separator
    // typed; splitting the loaded lines there would write other records than the grid shows.
    const PreparedExport prepared =
        prepareExport(m_livePlan->forLoadedLines(formSettings()), *zeilen,
                      m_loadedFrom.request.spec.storedSeparator(), anz_spalten);
    if (!prepared.error.isEmpty()) {
        dialogs().showMessage(prepared.error);
        return fehler;
    }
    // Templates with errors are saved only when the user says so; without errors nothing is
    // asked, and the save goes on as ever.
    const checks::CheckOutcome outcome =
        checks::checkLines(prepared.plan, *zeilen, prepared.heading, formSettings().startMarker);
    if (outcome.hasErrors()) {
        switch (dialogs().askAboutErrors(checks::saveQuestion(outcome))) {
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
    std::size_t written = 0;
    QString failure = checkOutputIsNotSource(target, f);
    if (failure.isEmpty())
        // The window's descriptors are its own connections (the display's among them):
        // /dev/fd/N names no file a user chose.
        failure = saveTemplatesFile(prepared.plan, *zeilen, target, &written,
                                    OtherTargets::WriteInPlaceExceptDescriptors);
    if (!failure.isEmpty()) {
        dialogs().showMessage(failure);
        return fehler;
    }
    m_writtenTemplates = written;
    m_writtenWithErrors = outcome.tally.records.withErrors;
    m_writtenFile = target;
    return {};
}

} // namespace zaldora
