// The main window's accessor with the services of the running program.
#include "app/App.h"
#include "banking_bridge/AccountQuery.h"
#include "main_window/Fenster1.h"
#include "main_window/UserDialogs.h"
#include "settings/ProfileFiles.h"
#include "settings/SettingsFile.h"

#include <QPointer>

zaldora::Fenster1* Fenster1()
{
    static QPointer<zaldora::Fenster1> instance;
    static zaldora::QtUserDialogs dialogs;
    if (instance.isNull()) {
        zaldora::Fenster1Services services;
        services.dialogs = &dialogs;
        services.quit = [](int exitCode) { App()->requestQuit(exitCode); };
        services.settingsFilePath = [] { return zaldora::settings::settingsFilePath(); };
        services.profileFolder = [] { return zaldora::settings::profileFolder(); };
        services.accountNames = [](const QStringList& params) {
            zaldora::AccountQueryOptions options;
            options.wait = &dialogs.accountQueryWait();
            return zaldora::queryAccountNames(params, options);
        };
        instance = new zaldora::Fenster1(std::move(services));
        dialogs.setParent(instance.data());
        instance->show();
        instance->Open();
    }
    return instance.data();
}
