// Opening the main window (the saved form, then the account list) and ending the program
// (the settings written, then the quit).
#include "main_window/Fenster1.h"

#include "banking_bridge/AccountQuery.h"
#include "main_window/UserDialogs.h"
#include "text/TextRules.h"

#include <QComboBox>

namespace zaldora {

namespace {

// A row index outside the popup's rows selects no row, like -1.
void selectRow(QComboBox* popup, std::int64_t row)
{
    popup->setCurrentIndex(row >= 0 && row < popup->count() ? static_cast<int>(row) : -1);
}

} // namespace

void Fenster1::Open()
{
    const QString settingsPath = m_services.settingsFilePath();
    if (!settingsPath.isEmpty()) {
        const StoredSettings stored = readStoredSettings(settingsPath);
        ConversionSettings settings = formSettings();
        applyStoredSettings(stored, settings);
        showSettings(settings);
        if (stored.kontoname)
            kontoname = *stored.kontoname;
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
        m_services.quit(0);
        return;
    }
    pop_konten->addItems(splitAccountNames(accounts));
    const QByteArray savedRow = kontoname.toUtf8();
    selectRow(pop_konten, text::textToInteger(std::string_view(
                              savedRow.constData(), static_cast<std::size_t>(savedRow.size()))));
}

void Fenster1::Programmende()
{
    const QString settingsPath = m_services.settingsFilePath();
    if (!settingsPath.isEmpty()) {
        const QString failure =
            writeStoredSettings(settingsPath, formSettings(), pop_konten->currentIndex());
        if (!failure.isEmpty())
            dialogs().showMessage(failure);
    }
    // The quit is the last step.
    m_services.quit(0);
}

} // namespace zaldora
