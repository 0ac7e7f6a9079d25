// Start-up: the file types, the application object with its menu bar, the About command,
// then the main window, opened, with the file named on the command line; then the event loop.
#include "app/App.h"
#include "csv_input/FileTypes.h"
#include "main_window/Fenster1.h"

int main(int argc, char** argv)
{
    zaldora::FileTypes::initialise();
    zaldora::App app(argc, argv);
    zaldora::openFileFromCommandLine(*::Fenster1(), QCoreApplication::arguments());
    return app.run();
}
