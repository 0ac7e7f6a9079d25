// The main window's accessor with the services of the running program.
#include "app/App.h"
#include "banking_bridge/AccountQuery.h"
#include "main_window/MainWindow.h"
#include "main_window/UserDialogs.h"
#include "settings/ProfileFiles.h"
#include "settings/SettingsFile.h"

#include <QPointer>

zaldora::MainWindow* mainWindow()
{
    static QPointer<zaldora::MainWindow> instance;
    // There is one dialogs object for the whole run, and because it is static the lambdas below
    // can use it without capturing it.
    static zaldora::QtUserDialogs dialogs;
    // A closed and deleted window leaves the pointer null, so the next call builds a fresh window
    // with fresh services.
    if (instance.isNull()) {
        zaldora::MainWindowServices services;
        services.dialogs = &dialogs;
        services.quit = [](int exitCode) { App()->requestQuit(exitCode); };
        services.settingsFilePath = [] { return zaldora::settings::settingsFilePath(); };
        services.profileFolder = [] { return zaldora::settings::profileFolder(); };
        services.accountNames = [](const QStringList& params) {
            zaldora::AccountQueryOptions options;
            options.wait = &dialogs.accountQueryWait();
            return zaldora::queryAccountNames(params, options);
        };
        instance = new zaldora::MainWindow(std::move(services));
        // The dialogs can take the window as parent only after it exists, although they were
        // handed over in the services before.
        dialogs.setParent(instance.data());
        instance->show();
        // Saved settings are applied only after show(), once the window is on screen.
        instance->openWithSavedSettings();
    }
    return instance.data();
}
