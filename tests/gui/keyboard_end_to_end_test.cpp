// The real program typed into as a user does right after it comes up: "1 Tab 2 Tab 3 Tab 4"
// at once, then Ctrl+Q. The four numbers land in the first four mapping fields and are
// saved on the way out. The keys go through a virtual X display (Xvfb, xdotool); without
// those tools the test is skipped.
#include "RealProgram.h"

#include <QtTest>

using zaldora::testing::RealProgram;

class KeyboardEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aMappingTypedWithTabIsSavedOnQuit()
    {
        if (const QString missing = RealProgram::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        RealProgram program;
        QVERIFY2(program.prepare("#!/bin/sh\nprintf 'Girokonto, Tagesgeld'\n"),
                 qPrintable(program.error()));
        QVERIFY2(program.start(), qPrintable(program.error()));
        QProcess& app = program.process();

        const QByteArray window =
            program.waitForWindow(QStringLiteral("^Zaldora CSV-Import f.*Vorlagen"));
        QVERIFY2(!window.isEmpty(), app.readAll().constData());
        // All keys in one go, as fast as the display takes them.
        program.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                         QString::fromLatin1(window), QStringLiteral("key"),
                         QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("1"),
                         QStringLiteral("Tab"), QStringLiteral("2"), QStringLiteral("Tab"),
                         QStringLiteral("3"), QStringLiteral("Tab"), QStringLiteral("4"),
                         QStringLiteral("ctrl+q")});
        QVERIFY2(app.waitForFinished(20000), "the program did not end on Ctrl+Q");
        const QByteArray output = app.readAll();
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
                 output.constData());

        const QList<QByteArray> lines = testfiles::readAll(program.settingsPath()).split('\n');
        for (const char* line : {"Vorlagenname:1", "Klientenname:2", "IBAN:3", "BIC:4"})
            QVERIFY2(lines.contains(line), line);
        // Nothing typed went elsewhere, and the first account stays chosen.
        QVERIFY(lines.contains("Betreff:"));
        QVERIFY(lines.contains("Kontoname:0"));
    }
};

QTEST_GUILESS_MAIN(KeyboardEndToEndTest)
#include "keyboard_end_to_end_test.moc"
