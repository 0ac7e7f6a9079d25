// The platform's way of running the account script: which program to start, with which
// arguments, and what the user is told about where the names come from. One file per
// platform, chosen by the build.
#pragma once

#include <QString>
#include <QStringList>

namespace zaldora {

struct ScriptLaunch {
    QString program;
    QStringList arguments;
};

// `runner` is the program that runs a compiled script where the platform needs one (macOS:
// osascript); empty: the platform's own. Where the script is a program itself it is unused.
ScriptLaunch scriptLaunch(const QString& scriptPath, const QStringList& params,
                          const QString& runner = {});

// A paragraph for the no-accounts message that names the file the names are read from, with
// its full path; the empty text where the names come from the banking program itself.
QString accountListHint();

} // namespace zaldora
