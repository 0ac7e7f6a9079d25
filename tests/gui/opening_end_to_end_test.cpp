// The real program, started from a copy of its build layout whose account script gives no
// names: it shows its message, and once that is answered it ends with exit code 0 and leaves
// the settings file as it was. The message box is a real modal window, so the program runs
// on a virtual X display (Xvfb) and the test presses Return in it (xdotool); without those
// tools the test is skipped.
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace testfiles;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

// Runs xdotool on `display` and gives its standard output, trimmed.
QByteArray xdotool(const QString& display, const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return {};
    return tool.readAllStandardOutput().trimmed();
}

} // namespace

class OpeningEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noAccountsEndsWithExitCodeZeroAndKeepsTheSettings()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("Xvfb and xdotool are needed to answer the program's message box");
        const QString built = QStringLiteral(ZALDORA_BIN_DIR "/zaldora-csv-import");
        QVERIFY2(QFile::exists(built), "build the target zaldora-csv-import first");

        // The layout: bin/ with the program, Resources/ with a script that prints nothing.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir layout(root.path());
        for (const char* folder : {"bin", "Resources", "home", "config"})
            QVERIFY(layout.mkpath(QString::fromLatin1(folder)));
        const QString program = layout.filePath(QStringLiteral("bin/zaldora-csv-import"));
        QVERIFY(QFile::copy(built, program));
        const auto runnable =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QVERIFY(QFile::setPermissions(program, runnable));
        QVERIFY(writeFile(layout.filePath(QStringLiteral("Resources/Kontennamen ermitteln.scpt")),
                          "#!/bin/sh\nexit 0\n", runnable));
        const QString settings = layout.filePath(QStringLiteral("config/csv-vorlagenimport.plist"));
        const QByteArray saved = "Vorlagenname:1\nIBAN:3\nEncoding:2\nKontoname:1\n";
        QVERIFY(writeFile(settings, saved, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        // A display of its own, which tells its number once it is ready.
        QProcess xvfb;
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
        QVERIFY2(xvfb.waitForStarted(10000), qPrintable(xvfb.errorString()));
        const auto stopXvfb = qScopeGuard([&xvfb] {
            xvfb.terminate();
            xvfb.waitForFinished(10000);
        });
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (!number.endsWith('\n') && waited.elapsed() < 20000 && xvfb.waitForReadyRead(1000))
            number += xvfb.readAllStandardOutput();
        QVERIFY2(!number.trimmed().isEmpty(), "Xvfb gave no display");
        const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        // No session bus: the program must not reach the desktop session that runs the test
        // (libdbus also leaks on the failed bus lookup, which LeakSanitizer would report).
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.insert(QStringLiteral("HOME"), layout.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           layout.filePath(QStringLiteral("config")));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(program, {});
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
        const auto stopApp = qScopeGuard([&app] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(10000);
            }
        });

        // The message box carries the application's name as its title.
        QByteArray box;
        waited.restart();
        while (box.isEmpty() && waited.elapsed() < 30000 && app.state() == QProcess::Running) {
            box =
                xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QStringLiteral("^Zaldora CSV-Import$")})
                    .split('\n')
                    .value(0);
            if (box.isEmpty())
                app.waitForFinished(200);
        }
        QVERIFY2(!box.isEmpty(), app.readAll().constData());
        // The program waits for the answer.
        QVERIFY(!app.waitForFinished(500));

        xdotool(display,
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(box),
                 QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY2(app.waitForFinished(20000), "the program did not end after the message");
        const QByteArray output = app.readAll();
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
                 output.constData());

        QCOMPARE(readAll(settings), saved);
        QCOMPARE(QDir(layout.filePath(QStringLiteral("config"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("csv-vorlagenimport.plist")});
    }
};

QTEST_GUILESS_MAIN(OpeningEndToEndTest)
#include "opening_end_to_end_test.moc"

#include "TestFiles.h"
