#include "main_window/PlatformLook.h"

namespace zaldora {

bool hasMnemonics() { return false; }

bool usesNativeFileDialogs() { return true; }

} // namespace zaldora
