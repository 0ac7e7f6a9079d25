// The real program, started from a copy of its build layout (bin/ with the program,
// Resources/ with the account script, a home and a config folder of its own) on a virtual
// X display of its own (Xvfb), where xdotool types and answers as a user would.
#pragma once

#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace zaldora::testing {

class RealProgram {
public:
    // Why the program cannot be run here (Xvfb or xdotool missing), or the empty text.
    static QString missingTools()
    {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QString::fromLatin1(tool) + QStringLiteral(" is needed to run the program");
        }
        return {};
    }

    RealProgram() = default;
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;
    ~RealProgram()
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.kill();
            m_app.waitForFinished(10000);
        }
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            m_xvfb.waitForFinished(10000);
        }
    }

    // Builds the layout with an account script of this text; false with error() on failure.
    bool prepare(const QByteArray& accountScript)
    {
        if (!m_root.isValid())
            return fail(QStringLiteral("no temporary folder"));
        const QDir layout(m_root.path());
        for (const char* folder : {"bin", "Resources", "home", "config"}) {
            if (!layout.mkpath(QString::fromLatin1(folder)))
                return fail(QStringLiteral("cannot make ") + QString::fromLatin1(folder));
        }
        const QString built = QStringLiteral(ZALDORA_BIN_DIR "/zaldora-csv-import");
        if (!QFile::exists(built))
            return fail(QStringLiteral("build the target zaldora-csv-import first"));
        if (!QFile::copy(built, programPath()) || !QFile::setPermissions(programPath(), runnable))
            return fail(QStringLiteral("cannot copy the program"));
        if (!writeFile(layout.filePath(QStringLiteral("Resources/Kontennamen ermitteln.scpt")),
                       accountScript, runnable))
            return fail(QStringLiteral("cannot write the account script"));
        return true;
    }

    QString settingsPath() const
    {
        return QDir(m_root.path()).filePath(QStringLiteral("config/csv-vorlagenimport.plist"));
    }
    QString configFolder() const { return QDir(m_root.path()).filePath(QStringLiteral("config")); }

    // Starts the display and then the program on it.
    bool start()
    {
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1024x768x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      // Without it the server resets when its last client leaves, and a
                      // client connecting then finds no server.
                      QStringLiteral("-noreset")});
        if (!m_xvfb.waitForStarted(10000))
            return fail(m_xvfb.errorString());
        // The display tells its number once it is ready.
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        // On a busy machine the number can take seconds: a quiet second is no end.
        while (!number.endsWith('\n') && waited.elapsed() < 20000
               && m_xvfb.state() == QProcess::Running) {
            if (m_xvfb.waitForReadyRead(1000))
                number += m_xvfb.readAllStandardOutput();
        }
        if (number.trimmed().isEmpty())
            return fail(QStringLiteral("Xvfb gave no display: ")
                        + QString::fromLocal8Bit(m_xvfb.readAllStandardError()));
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

        const QDir layout(m_root.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        // No session bus: the program must not reach the desktop session that runs the test
        // (libdbus also leaks on the failed bus lookup, which LeakSanitizer would report).
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.insert(QStringLiteral("HOME"), layout.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        m_app.start(programPath(), {});
        if (!m_app.waitForStarted(10000))
            return fail(m_app.errorString());
        return true;
    }

    // The program's first visible window whose title matches `titlePattern` (a regular
    // expression for xdotool), waited for while the program runs; the empty text when none
    // came. The pattern must be ASCII: xdotool matches it in the locale of the test, and
    // without a UTF-8 locale (a fresh system, an empty environment) "ü" matches nothing.
    QByteArray waitForWindow(const QString& titlePattern, int milliseconds = 30000)
    {
        if (!std::all_of(titlePattern.cbegin(), titlePattern.cend(),
                         [](QChar c) { return c.unicode() < 0x80; })) {
            m_error = QStringLiteral("the title pattern must be ASCII: ") + titlePattern;
            return {};
        }
        const QString pid = QString::number(m_app.processId());
        QByteArray window;
        QElapsedTimer waited;
        waited.start();
        while (window.isEmpty() && waited.elapsed() < milliseconds
               && m_app.state() == QProcess::Running) {
            window = xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                              QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                              QStringLiteral("--name"), titlePattern})
                         .split('\n')
                         .value(0);
            if (window.isEmpty())
                m_app.waitForFinished(200);
        }
        return window;
    }

    // Runs xdotool on the program's display and gives its standard output, trimmed.
    QByteArray xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(10000))
            return {};
        return tool.readAllStandardOutput().trimmed();
    }

    QProcess& process() { return m_app; }
    const QString& error() const { return m_error; }

    static bool writeFile(const QString& path, const QByteArray& bytes,
                          QFileDevice::Permissions permissions = QFileDevice::ReadOwner
                                                                 | QFileDevice::WriteOwner)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        return file.setPermissions(permissions);
    }

private:
    static constexpr QFileDevice::Permissions runnable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

    QString programPath() const
    {
        return QDir(m_root.path()).filePath(QStringLiteral("bin/zaldora-csv-import"));
    }
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    QTemporaryDir m_root;
    QProcess m_xvfb;
    QProcess m_app;
    QString m_display;
    QString m_error;
};

} // namespace zaldora::testing
