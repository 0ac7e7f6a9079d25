// Which account the opening selects: the one chosen last time, found by its name when the
// settings file keeps it, else by its position as older files keep it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zaldora {

struct AccountChoice {
    int row = -1;    // the row of `accounts` to select; -1: none
    QString message; // for the user when the saved account is gone; else empty
};

// The row to select among `accounts` for the saved position `savedRow` (the value of
// "Kontoname:" as text; its leading number, 0 when empty) and the saved name `savedName`.
// With a name: the row at the saved position when it bears that name, else the first row
// that does. When no row bears it the position decides, and the message names the account
// that was selected instead (or says that none is). Without a name the position decides in
// silence, as it always did. A position that is not a row selects none.
AccountChoice chooseSavedAccount(const QStringList& accounts, const QString& savedRow,
                                 const std::optional<QString>& savedName);

} // namespace zaldora
