// The application object: the desktop application in German, plus the About command and a quit
// request that also holds when it comes before the event loop runs.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace zaldora {

class App : public QApplication {
public:
    App(int& argc, char** argv);

    bool aboutItemChosen();

    // Quit with `exitCode`: ends the event loop, or, asked before the loop runs, makes
    // run() return at once with that code.
    void requestQuit(int exitCode);
    // Runs the event loop unless a quit was asked for already; gives the exit code.
    int run();

    // The exit code when a failure nobody caught ends the program.
    static constexpr int brokenOffExitCode = 6;

    // An exception out of an event handler (a load or an export, say, that ran out of memory)
    // is told to the user and the event dropped; the program goes on with what it had.
    bool notify(QObject* receiver, QEvent* event) override;
    // Tells the user of `failure`: a message box, or the stand-in a test sets.
    void reportFailure(const std::exception_ptr& failure);
    void setFailureReport(std::function<void(const QString&)> report);

private:
    bool m_quitRequested = false;
    int m_exitCode = 0;
    std::function<void(const QString&)> m_failureReport;
};

class MainWindow;

// A file named on the command line (as "Öffnen mit" of a file manager does) is loaded in
// `window` once the event loop runs, as if it were chosen in the open dialog. Nothing is
// loaded when the program quits at opening.
void openFileFromCommandLine(MainWindow& window, const QStringList& arguments);

} // namespace zaldora

// The application object.
zaldora::App* App();

// The one main window with the running program's services: the open one, or a new one,
// created and opened, on first use.
zaldora::MainWindow* mainWindow();
