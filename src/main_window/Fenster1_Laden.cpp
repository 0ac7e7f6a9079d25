// Choosing and loading the source file.
#include "main_window/Fenster1.h"

#include <QDragEnterEvent>
#include <QDropEvent>

namespace zaldora {

void Fenster1::Dateiauswahl() {}
void Fenster1::Laden() {}
void Fenster1::btn_datei_Action() {}
void Fenster1::PushButton1_Action() {}
void Fenster1::dragEnterEvent(QDragEnterEvent* event) { QMainWindow::dragEnterEvent(event); }
void Fenster1::dropEvent(QDropEvent* event) { QMainWindow::dropEvent(event); }

} // namespace zaldora
