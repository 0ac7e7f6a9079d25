// The main window's part of the menu bar: attaching it and the handlers of its items.
#include "main_window/Fenster1.h"
#include "main_window/LivePlan.h"
#include "main_window/Menue.h"
#include "main_window/UserDialogs.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace zaldora {

void Fenster1::AttachMenuBar() { setMenuBar(::Menü()); }

void Fenster1::AddMenuHandlers()
{
    // The items are looked up in this window's own bar, so the handlers run for this window.
    bindMenuHandler(menuBar(), QStringLiteral("AblageÖffnen"), this,
                    [this] { return _AblageÖffnen_Action(); });
    bindMenuHandler(menuBar(), QStringLiteral("AblageVorschau"), this,
                    [this] { return _AblageVorschau_Action(); });
    bindMenuHandler(menuBar(), QStringLiteral("FileQuit"), this,
                    [this] { return _FileQuit_Action(); });
    bindMenuHandler(menuBar(), QStringLiteral("OptionCsvQuotes"), this,
                    [this] { return OptionCsvQuotes_Action(); });
    bindMenuHandler(menuBar(), QStringLiteral("OptionConvertAmounts"), this,
                    [this] { return OptionConvertAmounts_Action(); });
    bindMenuHandler(menuBar(), QStringLiteral("OptionCheckSource"), this,
                    [this] { return OptionCheckSource_Action(); });
    bindMenuHandler(menuBar(), QStringLiteral("OptionNoHeading"), this,
                    [this] { return OptionNoHeading_Action(); });
    bindMenuHandler(menuBar(), QStringLiteral("ProfileSave"), this,
                    [this] { return ProfileSave_Action(); });
    bindMenuHandler(menuBar(), QStringLiteral("ProfileAuto"), this,
                    [this] { return ProfileAuto_Action(); });
    bindMenuHandler(menuBar(), QStringLiteral("EditProposeMapping"), this,
                    [this] { return EditProposeMapping_Action(); });

    for (QAction* menuAction : menuBar()->actions()) {
        if (QMenu* menu = menuAction->menu())
            connect(menu, &QMenu::aboutToShow, this, [this] { EnableMenuItems(); });
    }
    // Qt has no event ahead of a shortcut; the items are enabled now so that their
    // shortcuts act before any menu has been opened, and nothing disables them later.
    EnableMenuItems();
}

void Fenster1::EnableMenuItems()
{
    for (const char* name : {"AblageÖffnen", "AblageVorschau", "FileQuit", "AboutMenue",
                             "OptionCsvQuotes", "OptionConvertAmounts", "OptionCheckSource",
                             "OptionNoHeading", "ProfileSave", "ProfileAuto",
                             "EditProposeMapping"}) {
        if (QAction* item = menuItem(menuBar(), QString::fromUtf8(name)))
            item->setEnabled(true);
    }
    // The bar passes to a window opened later; the marks show this window's options.
    showReadingOptions();
}

void Fenster1::showReadingOptions()
{
    const std::pair<const char*, bool> marks[] = {
        {"OptionCsvQuotes", m_csvQuotes},
        {"OptionConvertAmounts", m_convertAmounts},
        {"OptionCheckSource", m_checkSource},
        {"OptionNoHeading", m_noHeading},
        {"ProfileAuto", m_autoProfile},
    };
    for (const auto& [name, on] : marks) {
        if (QAction* item = menuItem(menuBar(), QString::fromUtf8(name)))
            item->setChecked(on);
    }
}

namespace {

// The check mark of `name` after the user's choice toggled it.
bool markOf(const QMenuBar* bar, const char* name)
{
    const QAction* item = menuItem(bar, QString::fromUtf8(name));
    return item != nullptr && item->isChecked();
}

} // namespace

bool Fenster1::OptionCsvQuotes_Action()
{
    const bool on = markOf(menuBar(), "OptionCsvQuotes");
    if (on == m_csvQuotes)
        return true;
    m_csvQuotes = on;
    // The lines are split differently: the loaded file is read again.
    if (!m_loadedFile.isEmpty())
        Laden();
    return true;
}

bool Fenster1::OptionConvertAmounts_Action()
{
    // The lines stay as loaded; the plan that the grid and the export follow changes.
    m_convertAmounts = markOf(menuBar(), "OptionConvertAmounts");
    m_livePlan->update();
    return true;
}

bool Fenster1::OptionNoHeading_Action()
{
    // The lines stay as loaded; which of them yield templates changes.
    m_noHeading = markOf(menuBar(), "OptionNoHeading");
    m_livePlan->update();
    return true;
}

bool Fenster1::OptionCheckSource_Action()
{
    // Takes effect at the next load.
    m_checkSource = markOf(menuBar(), "OptionCheckSource");
    return true;
}

bool Fenster1::_AblageÖffnen_Action()
{
    if (f.isEmpty())
        dialogs().showMessage(QStringLiteral("Zuerst Datei auswählen"));
    else
        Laden();
    return true;
}

bool Fenster1::_AblageVorschau_Action()
{
    openPreview();
    return true;
}

bool Fenster1::_FileQuit_Action()
{
    Programmende();
    return true;
}

} // namespace zaldora
