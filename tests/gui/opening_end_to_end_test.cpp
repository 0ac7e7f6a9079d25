// The real program, started from a copy of its build layout whose account script gives no
// names: it shows its message, and once that is answered it ends with exit code 0 and leaves
// the settings file as it was. The message box is a real modal window, so the program runs
// on a virtual X display (Xvfb) and the test presses Return in it (xdotool); without those
// tools the test is skipped.
#include "RealProgram.h"

#include <QDir>
#include <QtTest>

using zaldora::testing::RealProgram;

class OpeningEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noAccountsEndsWithExitCodeZeroAndKeepsTheSettings()
    {
        if (const QString missing = RealProgram::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        RealProgram program;
        QVERIFY2(program.prepare("#!/bin/sh\nexit 0\n"), qPrintable(program.error()));
        const QByteArray saved = "Vorlagenname:1\nIBAN:3\nEncoding:2\nKontoname:1\n";
        QVERIFY(RealProgram::writeFile(program.settingsPath(), saved));
        QVERIFY2(program.start(), qPrintable(program.error()));
        QProcess& app = program.process();

        // The message box carries the application's name as its title.
        const QByteArray box = program.waitForWindow(QStringLiteral("^Zaldora CSV-Import$"));
        QVERIFY2(!box.isEmpty(), app.readAll().constData());
        // The program waits for the answer.
        QVERIFY(!app.waitForFinished(500));

        program.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                         QString::fromLatin1(box), QStringLiteral("key"),
                         QStringLiteral("Return")});
        QVERIFY2(app.waitForFinished(20000), "the program did not end after the message");
        const QByteArray output = app.readAll();
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
                 output.constData());

        QCOMPARE(testfiles::readAll(program.settingsPath()), saved);
        QCOMPARE(QDir(program.configFolder()).entryList(QDir::Files),
                 QStringList{QStringLiteral("csv-vorlagenimport.plist")});
    }
};

QTEST_GUILESS_MAIN(OpeningEndToEndTest)
#include "opening_end_to_end_test.moc"
