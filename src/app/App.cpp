#include "app/App.h"

#include "app/AboutWindow.h"
#include "conversion/UnexpectedFailure.h"
#include "main_window/MainWindow.h"
#include "main_window/MenuBar.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

namespace zaldora {

namespace {

// Qt's own dialogs and buttons (the file dialogs, the replace question, "Abbrechen") speak
// German like the rest of the program, and show dates and sizes the German way. Without the
// translations installed the texts stay English.
void speakGerman(QCoreApplication& app)
{
    if (QLocale::system().language() != QLocale::German)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    auto* translation = new QTranslator(&app);
    if (translation->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translation);
    else
        delete translation;
}

} // namespace

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Zaldora CSV-Import"));
    setApplicationVersion(QStringLiteral(ZALDORA_VERSION));
    setOrganizationName(QStringLiteral("Zaldora CSV-Import"));
    // Ties the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral(ZALDORA_APP_ID));
    setWindowIcon(QIcon::fromTheme(QStringLiteral(ZALDORA_APP_ID)));
    setQuitOnLastWindowClosed(true);
    speakGerman(*this);
    // The menu bar exists before any window and is the application's menu bar.
    ::sharedMenuBar();
    MenuBar::bindApplicationHandler(MenuCommand::About, this, [this] { return aboutItemChosen(); });
}

bool App::aboutItemChosen()
{
    auto* window = ::aboutWindow();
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

bool App::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportFailure(std::current_exception());
        return false;
    }
}

void App::reportFailure(const std::exception_ptr& failure)
{
    const QString message = unexpectedFailureMessage(failure);
    if (m_failureReport) {
        m_failureReport(message);
        return;
    }
    QMessageBox::critical(activeWindow(), applicationName(), message);
}

void App::setFailureReport(std::function<void(const QString&)> report)
{
    m_failureReport = std::move(report);
}

int App::run()
{
    if (m_quitRequested)
        return m_exitCode;
    return exec();
}

void openFileFromCommandLine(MainWindow& window, const QStringList& arguments)
{
    if (arguments.size() < 2)
        return;
    // Absolute now, while the working folder is the one the name was given in.
    const QString file = QFileInfo(arguments.at(1)).absoluteFilePath();
    QTimer::singleShot(0, &window, [&window, file] { window.openFile(file); });
}

} // namespace zaldora

zaldora::App* App() { return static_cast<zaldora::App*>(QCoreApplication::instance()); }
