// The account-name query: runs the script "Kontennamen ermitteln.scpt" kept in the folder
// "Resources" beside the executable's folder (or in the installed data folder), and returns the
// account names it gives as one text, joined by ", ". Every failure is the empty text.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <utility>

namespace zaldora {

// What a front end shows while the query runs. begin() comes once the script has started;
// calling `cancel` (from the event loop, at any time until end()) ends the query at once, and
// it counts as giving no names. end() comes when the query is over, however it ended.
class AccountQueryWait {
public:
    virtual ~AccountQueryWait() = default;
    virtual void begin(std::function<void()> cancel) = 0;
    virtual void end() = 0;
};

struct AccountQueryOptions {
    // The executable from which the script's place is found; empty: the running program's.
    QString executablePath;
    // A script that has not answered by then is ended and counts as a failure. On macOS the
    // first query may wait on the system's prompt to allow automation, which a user must have
    // time to read and answer.
    std::chrono::milliseconds timeLimit{std::chrono::seconds(120)};
    // The program that runs the compiled script where the platform needs one; empty: the
    // platform's own (macOS: /usr/bin/osascript).
    QString scriptRunner;
    // Told of the wait; without one, the query just waits. Events are handled meanwhile.
    AccountQueryWait* wait = nullptr;
};

// The script's path. First the application bundle's place, which the build tree shares: the
// executable's parent folder, its parent, then "Resources/Kontennamen ermitteln.scpt". Then
// the installed data folder, found from the executable the way the install lays it out
// (bin/ → share/zaldora-csv-import/). The first that exists; if none does, the first.
QString accountScriptPath(const QString& executablePath);

// What a query gave: the names as one text (empty on any failure), and whether the user
// cancelled it, which a front end tells apart from a query that found no names. A bare text
// converts to a query that was not cancelled.
struct AccountQueryResult {
    AccountQueryResult(QString result = {}, bool wasCancelled = false) // NOLINT: a plain text is a result
        : names(std::move(result)), cancelled(wasCancelled)
    {
    }
    QString names;
    bool cancelled = false;
};

// Runs the script with `params` in a process group of its own and waits for it, handling
// events meanwhile; its standard output without the final line end, or the empty text when
// the script is missing, fails, does not answer in time or is cancelled. A script ended early
// is ended with everything it started.
AccountQueryResult queryAccountNames(const QStringList& params,
                                     const AccountQueryOptions& options = {});

// The names alone, as the query of the described program gives them.
QString Kontennamenermitteln(const QStringList& params, const AccountQueryOptions& options = {});

// The account names of a query result: cut at every ", ", pieces untrimmed, empty pieces
// kept. The empty text gives no names.
QStringList splitAccountNames(const QString& result);

// The no-accounts message, followed where the platform has one by a paragraph naming the file
// the names are read from.
QString withAccountListHint(const QString& message);

} // namespace zaldora
