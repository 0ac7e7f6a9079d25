#include "banking_bridge/AccountQuery.h"

#include "banking_bridge/ScriptLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace zaldora {

QString accountScriptPath(const QString& executablePath)
{
    const QString name = QStringLiteral("Kontennamen ermitteln.scpt");
    const QDir executableFolder = QFileInfo(executablePath).absoluteDir();
    const QDir contents = QFileInfo(executableFolder.absolutePath()).dir();
    const QString besideExecutable =
        QDir(contents.filePath(QStringLiteral("Resources"))).filePath(name);
    const QString installed = QDir::cleanPath(
        executableFolder.filePath(QStringLiteral(ZALDORA_DATA_FROM_BIN "/") + name));
    for (const QString& candidate : {besideExecutable, installed}) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return besideExecutable;
}

QString Kontennamenermitteln(const QStringList& params, const AccountQueryOptions& options)
{
    const QString executable = options.executablePath.isEmpty()
                                   ? QCoreApplication::applicationFilePath()
                                   : options.executablePath;
    if (executable.isEmpty())
        return {};
    const ScriptLaunch launch =
        scriptLaunch(accountScriptPath(executable), params, options.scriptRunner);

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(launch.program, launch.arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return {};
    const auto limit = static_cast<int>(options.timeLimit.count());
    if (!process.waitForFinished(limit)) {
        // Not answered in time: end it so the window is not left frozen.
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};

    QByteArray out = process.readAllStandardOutput();
    if (out.endsWith("\r\n"))
        out.chop(2);
    else if (out.endsWith('\n'))
        out.chop(1);
    return QString::fromUtf8(out);
}

QStringList splitAccountNames(const QString& result)
{
    if (result.isEmpty())
        return {};
    // Cut on the text itself, so that every piece comes back exactly as it stood, even one
    // that no round through UTF-8 would keep.
    return result.split(QStringLiteral(", "), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString withAccountListHint(const QString& message)
{
    const QString hint = accountListHint();
    return hint.isEmpty() ? message : message + QStringLiteral("\n\n") + hint;
}

} // namespace zaldora
