// A failure nobody caught in an event handler, memory running out included: the application
// tells the user in German and goes on, instead of ending without a word.
#include "AppTestMain.h"

#include "app/App.h"

#include <QEvent>
#include <QObject>
#include <QtTest>

#include <new>
#include <stdexcept>

namespace {

// Throws from its event handler, as a load or an export that runs out of memory would.
class Throwing : public QObject {
public:
    int kind = 0; // 0: memory ran out, 1: a standard exception, 2: anything else
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (kind == 0)
            throw std::bad_alloc();
        if (kind == 1)
            throw std::runtime_error("kaputt");
        throw 42;
    }
};

} // namespace

class FailureReportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aThrowingHandlerIsToldInGermanAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("memory") << 0
                                << "Der Arbeitsspeicher reicht für diese Aufgabe nicht aus; sie "
                                   "wurde abgebrochen. Eine vorhandene Vorlagendatei ist "
                                   "unverändert.";
        QTest::newRow("exception") << 1
                                   << "Ein unerwarteter Fehler hat die Aufgabe abgebrochen "
                                      "(kaputt). Eine vorhandene Vorlagendatei ist unverändert.";
        QTest::newRow("anything") << 2
                                  << "Ein unerwarteter Fehler hat die Aufgabe abgebrochen. Eine "
                                     "vorhandene Vorlagendatei ist unverändert.";
    }

    void aThrowingHandlerIsToldInGermanAndTheProgramGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QStringList told;
        App()->setFailureReport([&](const QString& text) { told.append(text); });
        Throwing target;
        target.kind = kind;

        QEvent direct(QEvent::User);
        QCoreApplication::sendEvent(&target, &direct);
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::processEvents();

        QCOMPARE(told, (QStringList{message, message}));
        App()->setFailureReport({});
    }
};

ZALDORA_APP_TEST_MAIN(FailureReportTest)
#include "failure_report_test.moc"
