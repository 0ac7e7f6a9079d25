// Opening the main window and ending the program.
#include "main_window/Fenster1.h"

namespace zaldora {

void Fenster1::Open() {}

void Fenster1::Programmende()
{
    // The quit is the last step.
    m_services.quit(0);
}

} // namespace zaldora
