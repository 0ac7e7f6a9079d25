// The save command and the export.
#include "main_window/Fenster1.h"

namespace zaldora {

void Fenster1::btn_save_Action() {}
QString Fenster1::buchung_erzeugen() { return {}; }

} // namespace zaldora
