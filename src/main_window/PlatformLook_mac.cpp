/*
 * Answers the platform questions for macOS: no mnemonics, native file dialogs, no popup names, Mac
 * backslash hint.
 */
#include "main_window/PlatformLook.h"

namespace zaldora {

bool hasMnemonics() { return false; }

bool usesNativeFileDialogs() { return true; }

bool popupsNeedAccessibleNames() { return false; }

QString backslashKeyHint() { return QStringLiteral("Shift-alt-7 ergibt \\"); }

} // namespace zaldora
