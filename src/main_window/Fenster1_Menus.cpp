// The main window's part of the menu bar: attaching it and the handlers of its items.
#include "main_window/Fenster1.h"
#include "main_window/Menue.h"
#include "main_window/UserDialogs.h"

#include <QAction>
#include <QMenu>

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
    for (const char* name : {"AblageÖffnen", "AblageVorschau", "FileQuit", "AboutMenue"}) {
        if (QAction* item = menuItem(menuBar(), QString::fromUtf8(name)))
            item->setEnabled(true);
    }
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
