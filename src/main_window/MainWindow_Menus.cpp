// The main window's part of the menu bar: attaching it and the handlers of its items.
#include "main_window/MainWindow.h"

#include "conversion/ReadingOptions.h"
#include "main_window/LivePlan.h"
#include "main_window/MenuBar.h"
#include "main_window/UserDialogs.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace zaldora {

namespace {

QString itemName(const ReadingOption& option)
{
    return QString::fromUtf8(option.menuItem.data(),
                             static_cast<qsizetype>(option.menuItem.size()));
}

} // namespace

void MainWindow::attachMenuBar() { setMenuBar(::sharedMenuBar()); }

void MainWindow::bindMenuHandlers()
{
    const std::pair<MenuCommand, bool (MainWindow::*)()> handlers[] = {
        {MenuCommand::Open, &MainWindow::openItemChosen},
        {MenuCommand::Preview, &MainWindow::previewItemChosen},
        {MenuCommand::Quit, &MainWindow::quitItemChosen},
        {MenuCommand::SaveProfile, &MainWindow::saveProfileChosen},
        {MenuCommand::AutoProfile, &MainWindow::autoProfileChosen},
        {MenuCommand::ProposeMapping, &MainWindow::proposeMappingChosen},
    };
    // The items are looked up in this window's own bar, so the handlers run for this window.
    for (const auto& [command, method] : handlers) {
        // A lambda cannot capture a structured binding in every compiler of C++20.
        bool (MainWindow::*const handler)() = method;
        bindMenuHandler(menuBar(), command, this, [this, handler] { return (this->*handler)(); });
    }
    for (std::size_t row = 0; row < readingOptions.size(); ++row) {
        bindMenuHandler(menuBar(), itemName(readingOptions[row]), this,
                        [this, row] { return readingOptionChosen(row); });
    }

    for (QAction* menuAction : menuBar()->actions()) {
        if (QMenu* menu = menuAction->menu())
            connect(menu, &QMenu::aboutToShow, this, [this] { enableMenuItems(); });
    }
    // Qt has no event ahead of a shortcut; the items are enabled now so that their
    // shortcuts act before any menu has been opened, and nothing disables them later.
    enableMenuItems();
}

void MainWindow::enableMenuItems()
{
    enableAutoEnabledItems(menuBar());
    // The bar passes to a window opened later; the marks show this window's options.
    showReadingOptions();
}

void MainWindow::showReadingOptions()
{
    for (const ReadingOption& option : readingOptions) {
        if (QAction* item = menuItem(menuBar(), itemName(option)))
            item->setChecked(m_options.*option.member);
    }
    if (QAction* item = menuItem(menuBar(), MenuCommand::AutoProfile))
        item->setChecked(m_autoProfile);
}

namespace {

// The check mark of `name` after the user's choice toggled it.
bool markOf(const QMenuBar* bar, const QString& name)
{
    const QAction* item = menuItem(bar, name);
    return item != nullptr && item->isChecked();
}

} // namespace

bool MainWindow::readingOptionChosen(std::size_t row)
{
    const ReadingOption& option = readingOptions[row];
    const bool on = markOf(menuBar(), itemName(option));
    if (on == m_options.*option.member)
        return true;
    m_options.*option.member = on;
    switch (option.effect) {
    case OptionEffect::Reading:
        // The lines are split differently: the loaded file is read again.
        if (!m_loadedFrom.chosen.isEmpty())
            loadFile();
        break;
    case OptionEffect::Plan:
        // The lines stay as loaded; the plan that the grid and the export follow changes.
        m_livePlan->update();
        break;
    case OptionEffect::NextLoad:
        break;
    }
    return true;
}

bool MainWindow::openItemChosen()
{
    if (m_sourceFile.isEmpty())
        dialogs().showMessage(QStringLiteral("Zuerst Datei auswählen"));
    else
        loadFile();
    return true;
}

bool MainWindow::previewItemChosen()
{
    openPreview();
    return true;
}

bool MainWindow::quitItemChosen()
{
    endProgram();
    return true;
}

} // namespace zaldora
