// The account-name query: runs the script "Kontennamen ermitteln.scpt" kept in the folder
// "Resources" beside the executable's folder (or in the installed data folder), and returns the
// account names it gives as one text, joined by ", ". Every failure is the empty text.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace zaldora {

struct AccountQueryOptions {
    // The executable from which the script's place is found; empty: the running program's.
    QString executablePath;
    // A script that has not answered by then is ended and counts as a failure.
    std::chrono::milliseconds timeLimit{std::chrono::seconds(30)};
    // The program that runs the compiled script where the platform needs one; empty: the
    // platform's own (macOS: /usr/bin/osascript).
    QString scriptRunner;
};

// The script's path. First the application bundle's place, which the build tree shares: the
// executable's parent folder, its parent, then "Resources/Kontennamen ermitteln.scpt". Then
// the installed data folder, found from the executable the way the install lays it out
// (bin/ → share/zaldora-csv-import/). The first that exists; if none does, the first.
QString accountScriptPath(const QString& executablePath);

// Runs the script with `params` and waits for it; its standard output without the final
// line end, or the empty text when the script is missing, fails or does not answer in time.
QString Kontennamenermitteln(const QStringList& params, const AccountQueryOptions& options = {});

// The account names of a query result: cut at every ", ", pieces untrimmed, empty pieces
// kept. The empty text gives no names.
QStringList splitAccountNames(const QString& result);

// The no-accounts message, followed where the platform has one by a paragraph naming the file
// the names are read from.
QString withAccountListHint(const QString& message);

} // namespace zaldora
