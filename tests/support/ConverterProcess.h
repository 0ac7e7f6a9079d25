// Runs the built converter as a script would: in a folder of its own, with a configuration
// folder of its own, so that no test sees the real settings or profiles.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zaldora::testing {

struct ConverterOutcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class ConverterFolder {
public:
    ConverterFolder() { QDir(m_folder.path()).mkpath(QStringLiteral("config")); }

    bool isValid() const { return m_folder.isValid(); }
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString configFolder() const { return path(QStringLiteral("config")); }

    ConverterOutcome run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_folder.path());
        process.start(QStringLiteral(ZALDORA_BIN_DIR "/zaldora-vorlagen"), arguments);
        process.write(input);
        process.closeWriteChannel();
        ConverterOutcome outcome;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return outcome;
        }
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = process.readAllStandardOutput();
        outcome.err = process.readAllStandardError();
        return outcome;
    }

private:
    QTemporaryDir m_folder;
};

} // namespace zaldora::testing
