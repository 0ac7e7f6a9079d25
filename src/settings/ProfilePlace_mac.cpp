#include "settings/ProfilePlace.h"

#include <QStandardPaths>

namespace zaldora::settings {

// ~/Library/Application Support: the Preferences folder is kept by the system's preferences
// daemon and is no place for files a user copies to another Mac.
QString profileBaseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace zaldora::settings
