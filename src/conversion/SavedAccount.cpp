/*
 * Picks the account row to select on opening: a saved name wins wherever a row bears it, with the
 * saved position preferred among equal names, and otherwise the saved position stands, with a
 * German message saying the named account is gone.
 */
#include "conversion/SavedAccount.h"

#include "text/TextRules.h"

namespace zaldora {

AccountChoice chooseSavedAccount(const QStringList& accounts, const QString& savedRow,
                                 const std::optional<QString>& savedName)
{
    const std::int64_t position = text::textToInteger(savedRow.toStdString());
    // Only 0 to size-1 counts as a row; with three accounts, a saved 3 or -1 becomes -1, so at()
    // below never gets a bad index.
    const int byPosition =
        position >= 0 && position < accounts.size() ? static_cast<int>(position) : -1;
    if (!savedName)
        return {byPosition, {}};
    // Equal names make equal rows; the saved position tells which of them it was.
    if (byPosition >= 0 && accounts.at(byPosition) == *savedName)
        return {byPosition, {}};
    if (const qsizetype named = accounts.indexOf(*savedName); named >= 0)
        return {static_cast<int>(named), {}};

    const QString gone =
        QStringLiteral("Das zuletzt gewählte Auftragskonto „%1“ ist nicht mehr in der Liste der "
                       "Konten.")
            .arg(*savedName);
    // With no usable position either, nothing is selected and the user is asked to choose.
    if (byPosition < 0)
        return {-1, gone + QStringLiteral(" Bitte wählen Sie das Auftragskonto aus.")};
    return {byPosition,
            gone
                + QStringLiteral(" Gewählt ist jetzt „%1“; bitte prüfen Sie das Auftragskonto, "
                                 "bevor Sie speichern.")
                      .arg(accounts.at(byPosition))};
}

} // namespace zaldora
