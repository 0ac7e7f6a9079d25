// Where the platform keeps a program's own data files that a user may copy elsewhere: the
// profiles' folder lies below it. One file per platform, chosen by the build.
#pragma once

#include <QString>

namespace zaldora::settings {

// The folder below which "zaldora-csv-import/Profile" lies (macOS: Application Support,
// elsewhere the XDG configuration folder); the empty text when the platform gives none.
QString profileBaseFolder();

} // namespace zaldora::settings
