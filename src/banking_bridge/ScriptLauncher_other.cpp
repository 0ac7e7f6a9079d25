// Elsewhere there is no AppleScript: the script file is a program of its own (the shipped
// stand-in is a shell script), started with the parameters as its arguments.
#include "banking_bridge/ScriptLauncher.h"

namespace zaldora {

ScriptLaunch scriptLaunch(const QString& scriptPath, const QStringList& params)
{
    return {scriptPath, params};
}

} // namespace zaldora
