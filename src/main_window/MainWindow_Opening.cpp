// Opening the main window (the saved form, then the account list) and ending the program
// (the settings written, then the quit).
#include "main_window/MainWindow.h"

#include "banking_bridge/AccountQuery.h"
#include "conversion/SavedAccount.h"
#include "main_window/UserDialogs.h"
#include "settings/StoredSettings.h"

#include <QComboBox>

namespace zaldora {

// Fills the form from the settings file when there is a path to one, then asks for the account
// names. With no names it explains why and quits; otherwise it fills the account list and selects
// the saved account.
void MainWindow::openWithSavedSettings()
{
    std::optional<QString> savedAccountName;
    const QString settingsPath = m_services.settingsFilePath();
    if (!settingsPath.isEmpty()) {
        const StoredSettings stored = readStoredSettings(settingsPath);
        // The stored values are applied to a copy of the form's current settings, and that copy is
        // then shown in the form.
        ConversionSettings settings = formSettings();
        applyStoredSettings(stored, settings);
        showSettings(settings);
        // Only a stored row replaces the remembered one; without one, m_savedAccountRow keeps its
        // value.
        if (stored.accountRow)
            m_savedAccountRow = *stored.accountRow;
        savedAccountName = stored.accountName;
    }

    const AccountQueryResult query = m_services.accountNames({});
    const QString& accounts = query.names;
    if (accounts.isEmpty()) {
        // A user who cancelled the wait learns that first; what the program needs follows.
        const QString cancelled =
            query.cancelled ? QStringLiteral("Die Abfrage der Kontennamen wurde abgebrochen. Ohne "
                                             "Auftragskonto kann das Programm keine Vorlagen "
                                             "schreiben und wird beendet.\n\n")
                            : QString();
        dialogs().showMessage(cancelled + withAccountListHint(QStringLiteral(
            "Zuerst bitte Zaldora Plus starten und eine Kontenmappe öffnen. Da das Programm über "
            "AppleScript die Daten sendet, geht dies leider nicht mit der Basis-Version von "
            "Zaldora. Man kann für den Import aber auch die Demoversion der Plus verwenden. Die "
            "Daten stehen dann danach auch in der Basis-Version zur Verfügung.")));
        // Nothing after the quit runs in this method, so the account list is never filled when
        // there are no names.
        m_services.quit(0);
        return;
    }
    const QStringList names = splitAccountNames(accounts);
    m_accountChoice->addItems(names);
    // Both the saved row and the saved name are passed on; the choice gives the row to select and
    // may carry a message to show.
    const AccountChoice choice = chooseSavedAccount(names, m_savedAccountRow, savedAccountName);
    m_accountChoice->setCurrentIndex(choice.row);
    if (!choice.message.isEmpty())
        dialogs().showMessage(choice.message);
}

// Writes the form's settings and the chosen account row when there is a settings path, and shows
// any failure text. A failed write still ends the program.
void MainWindow::endProgram()
{
    const QString settingsPath = m_services.settingsFilePath();
    if (!settingsPath.isEmpty()) {
        const QString failure =
            writeStoredSettings(settingsPath, formSettings(), m_accountChoice->currentIndex());
        if (!failure.isEmpty())
            dialogs().showMessage(failure);
    }
    // The quit is the last step.
    m_services.quit(0);
}

} // namespace zaldora
