#include "app/App.h"

#include "app/About.h"
#include "main_window/Menue.h"

#include <QAction>

namespace zaldora {

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Zaldora CSV-Import"));
    setApplicationVersion(QStringLiteral(ZALDORA_VERSION));
    setOrganizationName(QStringLiteral("Zaldora CSV-Import"));
    setQuitOnLastWindowClosed(true);
    // The menu bar exists before any window and is the application's menu bar.
    ::Menü();
    Menü::bindApplicationHandler(QStringLiteral("AboutMenue"), this,
                                 [this] { return _AboutMenue_Action(); });
}

bool App::_AboutMenue_Action()
{
    auto* window = ::About();
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void App::requestQuit(int exitCode)
{
    m_quitRequested = true;
    m_exitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

int App::run()
{
    if (m_quitRequested)
        return m_exitCode;
    return exec();
}

} // namespace zaldora

zaldora::App* App() { return static_cast<zaldora::App*>(QCoreApplication::instance()); }
