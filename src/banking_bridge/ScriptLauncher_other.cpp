// Elsewhere there is no AppleScript: the script file is a program of its own (the shipped
// stand-in is a shell script), started with the parameters as its arguments. It reads the
// names from the user's own list when there is one, so that no root is needed to change them.
#include "banking_bridge/ScriptLauncher.h"

#include <QDir>
#include <QStandardPaths>

namespace zaldora {

ScriptLaunch scriptLaunch(const QString& scriptPath, const QStringList& params,
                          const QString& runner)
{
    Q_UNUSED(runner);
    return {scriptPath, params};
}

QString accountListHint()
{
    // The stand-in script looks in the same place: $XDG_CONFIG_HOME, else ~/.config.
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    const QString list =
        QDir::toNativeSeparators(config.filePath(QStringLiteral("zaldora-csv-import/Konten.txt")));
    return QStringLiteral("Auf diesem System liest das Programm die Kontennamen aus der Datei\n%1\n"
                          "– ein Name je Zeile. Legen Sie die Datei an, falls es sie noch nicht "
                          "gibt.")
        .arg(list);
}

} // namespace zaldora
