// macOS: the compiled AppleScript runs through osascript, the parameters handed to its run
// handler; osascript prints the script's result on standard output.
#include "banking_bridge/ScriptLauncher.h"

namespace zaldora {

ScriptLaunch scriptLaunch(const QString& scriptPath, const QStringList& params)
{
    QStringList arguments{scriptPath};
    arguments.append(params);
    return {QStringLiteral("/usr/bin/osascript"), arguments};
}

} // namespace zaldora
