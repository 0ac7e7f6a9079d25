// A main window for the benchmarks: its open dialog answers with a given file at once, other
// dialogs answer as cancelled, and messages go to standard error.
#pragma once

#include "main_window/MainWindow.h"
#include "main_window/UserDialogs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace zaldora::bench {

class NoDialogs final : public UserDialogs {
public:
    QString file;
    void showMessage(const QString& text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    QString chooseFileToOpen(const QString&) override { return file; }
    QString chooseFileToSave(const QString&, const QString&) override { return {}; }
    void showConfirmation(std::size_t, std::size_t, const QString&) override {}
    ErrorsAnswer askAboutErrors(const QString&) override { return ErrorsAnswer::SaveAnyway; }
    bool askQuestion(const QString&, const QString&, const QString&) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<std::vector<bool>>
    confirmMappingProposal(const std::vector<ProposalRow>&) override
    {
        return std::nullopt;
    }
    AccountQueryWait& accountQueryWait() override { return wait; }

private:
    struct NoWait final : AccountQueryWait {
        void begin(std::function<void()>) override {}
        void end() override {}
    } wait;
};

// The window's control called `name` (its form name, e.g. "ed_startpos"); with none of that
// name and type the benchmark ends here.
template <typename Control>
Control& control(const MainWindow& window, const char* name)
{
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (found == nullptr) {
        std::fprintf(stderr, "no control named %s\n", name);
        std::abort();
    }
    return *found;
}

// Lets the window take its background load's news until the load has ended.
inline void waitForLoad(MainWindow& window)
{
    while (window.loadRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline MainWindowServices quietServices(NoDialogs& dialogs)
{
    MainWindowServices services;
    services.dialogs = &dialogs;
    services.quit = [](int) {};
    services.settingsFilePath = [] { return QString(); };
    services.accountNames = [](const QStringList&) { return QString(); };
    return services;
}

} // namespace zaldora::bench
