#include "settings/ProfilePlace.h"

#include <QStandardPaths>

namespace zaldora::settings {

// $XDG_CONFIG_HOME (~/.config): beside the account list Konten.txt of the same program.
QString profileBaseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace zaldora::settings
