#include "main_window/PlatformLook.h"

namespace zaldora {

bool hasMnemonics() { return true; }

// A desktop's own dialog (GTK, a portal) would speak the desktop's language, not the
// program's, and ask its replace question its own way.
bool usesNativeFileDialogs() { return false; }

bool popupsNeedAccessibleNames() { return true; }

QString backslashKeyHint() { return QStringLiteral("AltGr+ß ergibt \\"); }

} // namespace zaldora
