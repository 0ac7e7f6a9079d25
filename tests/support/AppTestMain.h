// A Qt Test main for tests that need the program's own application object, so that the
// menu bar and the About command are set up as at start-up.
#pragma once

#include "app/App.h"
#include "csv_input/FileTypes.h"

#include <QStandardPaths>
#include <QtTest>

#define ZALDORA_APP_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QStandardPaths::setTestModeEnabled(true);                                                  \
        zaldora::FileTypes::initialise();                                                          \
        zaldora::App app(argc, argv);                                                              \
        /* Tests close windows one after another; that must not end the run. */                    \
        app.setQuitOnLastWindowClosed(false);                                                      \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
