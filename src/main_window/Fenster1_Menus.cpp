// The main window's part of the menu bar: attaching it and the handlers of its items.
#include "app/Menue.h"
#include "main_window/Fenster1.h"

namespace zaldora {

void Fenster1::AttachMenuBar() { setMenuBar(::Menü()); }

void Fenster1::AddMenuHandlers() {}

void Fenster1::EnableMenuItems() {}

bool Fenster1::_AblageÖffnen_Action() { return true; }

bool Fenster1::_FileQuit_Action()
{
    Programmende();
    return true;
}

} // namespace zaldora
