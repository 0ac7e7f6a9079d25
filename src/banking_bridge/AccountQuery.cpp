#include "banking_bridge/AccountQuery.h"

#include "banking_bridge/ProcessGroup.h"
#include "banking_bridge/ScriptLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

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
    return queryAccountNames(params, options).names;
}

AccountQueryResult queryAccountNames(const QStringList& params, const AccountQueryOptions& options)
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
    // A group of its own, so that whatever the script starts can be ended with it.
    process.setChildProcessModifier(platform::startOwnProcessGroup);
    process.start(launch.program, launch.arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return {};
    const auto leader = static_cast<std::int64_t>(process.processId());

    bool cancelled = false;
    if (QCoreApplication::instance() == nullptr) {
        // No events to handle, and none to end the wait: a plain wait within the limit.
        process.waitForFinished(static_cast<int>(options.timeLimit.count()));
    } else {
        // Waiting in an event loop of its own keeps the window painted and its wait dialog
        // alive.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(options.timeLimit);
        if (options.wait != nullptr) {
            options.wait->begin([&cancelled, &loop] {
                cancelled = true;
                loop.quit();
            });
        }
        if (!cancelled && process.state() != QProcess::NotRunning)
            loop.exec();
        if (options.wait != nullptr)
            options.wait->end();
    }
    // Whatever the script started and left behind ends with it, also after an answer: the
    // group outlives its leader as long as one of them runs, so its number is still theirs.
    platform::endProcessGroup(leader);
    if (process.state() != QProcess::NotRunning) {
        // Not answered in time, or no longer wanted: the script and all it started end.
        process.kill();
        process.waitForFinished();
        return {QString(), cancelled};
    }
    if (cancelled)
        return {QString(), true};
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
