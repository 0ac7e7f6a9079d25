// macOS: the compiled AppleScript runs through osascript, the parameters handed to its run
// handler; osascript prints the script's result on standard output.
#include "banking_bridge/ScriptLauncher.h"

namespace zaldora {

ScriptLaunch scriptLaunch(const QString& scriptPath, const QStringList& params,
                          const QString& runner)
{
    QStringList arguments{scriptPath};
    arguments.append(params);
    return {runner.isEmpty() ? QStringLiteral("/usr/bin/osascript") : runner, arguments};
}

// The names come from Zaldora's open account book; the message already says so.
QString accountListHint() { return {}; }

} // namespace zaldora
