// The main window's accessor with the services of the running program.
#include "app/App.h"
#include "main_window/Fenster1.h"
#include "main_window/UserDialogs.h"

#include <QPointer>

zaldora::Fenster1* Fenster1()
{
    static QPointer<zaldora::Fenster1> instance;
    static zaldora::QtUserDialogs dialogs;
    if (instance.isNull()) {
        zaldora::Fenster1Services services;
        services.dialogs = &dialogs;
        services.quit = [](int exitCode) { App()->requestQuit(exitCode); };
        services.settingsFilePath = [] { return QString(); };
        services.accountNames = [](const QStringList&) { return QString(); };
        instance = new zaldora::Fenster1(std::move(services));
        dialogs.setParent(instance.data());
        instance->show();
        instance->Open();
    }
    return instance.data();
}
