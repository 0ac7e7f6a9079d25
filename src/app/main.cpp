// Start-up: the file types, the application object with its menu bar, the About command,
// then the main window, opened, with the file named on the command line; then the event loop.
#include "app/App.h"
#include "conversion/UnexpectedFailure.h"
#include "csv_input/FileTypes.h"
#include "file_output/FileOutput.h"
#include "main_window/MainWindow.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Before anything is opened, so that no file of ours takes a closed standard descriptor.
    zaldora::noteInheritedDescriptors();
    // No failure ends the program unexplained: with the application object in place the user
    // sees a message box, before it a line on standard error.
    try {
        zaldora::FileTypes::initialise();
        zaldora::App app(argc, argv);
        try {
            zaldora::openFileFromCommandLine(*::mainWindow(), QCoreApplication::arguments());
            return app.run();
        } catch (...) {
            app.reportFailure(std::current_exception());
            return zaldora::App::brokenOffExitCode;
        }
    } catch (...) {
        std::fprintf(
            stderr, "%s\n",
            zaldora::unexpectedFailureMessage(std::current_exception()).toUtf8().constData());
        return zaldora::App::brokenOffExitCode;
    }
}
