// The real program, started offscreen: it comes up and keeps running until it is ended.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class AppSmokeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsAndKeepsRunningUntilEnded()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral(".config")));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(ZALDORA_BIN_DIR "/zaldora-csv-import"), {});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        // Still running after two seconds: the window is up and the event loop runs.
        QVERIFY2(!program.waitForFinished(2000), program.readAll().constData());
        QCOMPARE(program.state(), QProcess::Running);

        // Ended from outside, it goes at once.
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.state(), QProcess::NotRunning);
    }
};

QTEST_GUILESS_MAIN(AppSmokeTest)
#include "app_smoke_test.moc"
